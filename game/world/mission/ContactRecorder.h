#pragma once
// The collision callback of every proxy volume: it counts the contacts reported during one proxy
// test and asks the collision code to stop once enough have been seen.

#include <cstdint>

struct SgCollisionRecord;

class ContactRecorder {
public:
    // Contacts after which a proxy test stops.
    static constexpr std::int32_t kContactLimit = 10;

    // Counts one contact; non-zero (stop) once kContactLimit have been counted since Reset.
    static std::uint32_t RecordContact(SgCollisionRecord& record);
    // Starts a new proxy test. Main thread only, as all collision queries.
    static void Reset();
    static std::int32_t GetCount();
};
