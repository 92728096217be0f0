/*
 * Keeps one file-wide contact count, which RecordContact raises up to kContactLimit and Reset
 * zeroes before each proxy test.
 */
#include "game/world/mission/ContactRecorder.h"

namespace {

std::int32_t contacts = 0;

}  // namespace

std::uint32_t ContactRecorder::RecordContact(SgCollisionRecord&) {
    if (contacts < kContactLimit) {
        ++contacts;
    }
    return contacts >= kContactLimit ? 1u : 0u;
}

void ContactRecorder::Reset() { contacts = 0; }

std::int32_t ContactRecorder::GetCount() { return contacts; }
