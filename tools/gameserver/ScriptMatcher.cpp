/*
 * Decides whether received event bytes fit a rule's pattern by building the pattern's own bytes
 * and comparing the payloads split from both.
 */
#include "tools/gameserver/ScriptMatcher.h"

#include <algorithm>
#include <vector>

#include "tools/gameserver/ScriptEventBytes.h"

namespace gameserver {

bool MatchesPattern(const ScriptEvent& pattern, std::span<const std::uint8_t> eventBytes) {
    EventForm received;
    if (!SplitEventBytes(eventBytes, &received) || received.eventId != pattern.eventId) {
        return false;
    }
    // With "any" only the id counts, so the class may differ as well.
    if (pattern.anyPayload) {
        return true;
    }
    if (received.eventClass != pattern.eventClass) {
        return false;
    }
    std::vector<std::uint8_t> expectedBytes;
    EventForm expected;
    // An empty context is enough because patterns hold literals only. Splitting the built bytes
    // frames both payloads the same way, so for a buffer the content is compared without its
    // count, and a Rest pattern can match a longer received buffer.
    if (!BuildEventBytes(pattern, BuildContext{}, &expectedBytes) || !SplitEventBytes(expectedBytes, &expected)) {
        return false;
    }
    // The parser places Rest only as the last item, so checking the back item suffices.
    const bool prefixOnly = !pattern.items.empty() && pattern.items.back().kind == BufferItem::Rest;
    if (prefixOnly) {
        return received.payload.size() >= expected.payload.size() &&
               std::equal(expected.payload.begin(), expected.payload.end(), received.payload.begin());
    }
    // A full match needs equal lengths as well as equal bytes.
    return std::equal(expected.payload.begin(), expected.payload.end(), received.payload.begin(),
                      received.payload.end());
}

}  // namespace gameserver
