// Typed reads of a buffer stream over hostile bytes: every read must stay inside the data, short
// reads must fail cleanly (zero or ReadFailed), and no length may make it allocate without limit.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/files/TGBufferStream.h"
#include "framework/memory/TGMemory.h"
#include "fuzz/support/FuzzTarget.h"

namespace stream_read_fuzz {

namespace {

// One operation on the stream, chosen by the fuzzer.
void RunOperation(TGStream& stream, uint8_t operation, FuzzedDataProvider& script) {
    // 20 residues: 0 to 18 pick their own case and 19 falls to default, which flips strictness.
    switch (operation % 20) {
        case 0:
            stream.ReadInt();
            break;
        case 1:
            stream.ReadUInt();
            break;
        case 2:
            stream.ReadShort();
            break;
        case 3:
            stream.ReadWord();
            break;
        case 4:
            stream.ReadChar();
            break;
        case 5:
            stream.ReadBool();
            break;
        case 6:
            stream.ReadFloat();
            break;
        case 7:
            stream.ReadDouble();
            break;
        case 8:
            stream.ReadLong();
            break;
        case 9:
            stream.ReadLongNoThrow();
            break;
        // Capacity runs from -2 to 300. A capacity of zero or less passes nullptr with that
        // capacity, while the vector still holds one char.
        case 10: {
            const auto capacity = script.ConsumeIntegralInRange<int32_t>(-2, 300);
            std::vector<char> buffer(static_cast<size_t>(capacity > 0 ? capacity : 1));
            stream.ReadString(capacity > 0 ? buffer.data() : nullptr, capacity);
            break;
        }
        case 11:
            TGFree(stream.ReadNewString());
            break;
        case 12: {
            // A capacity of 0 still allocates one element so that data() is usable. The third
            // argument is any char16_t the script picks.
            const auto capacity = script.ConsumeIntegralInRange<int32_t>(0, 300);
            std::vector<char16_t> buffer(static_cast<size_t>(capacity > 0 ? capacity : 1));
            stream.ReadWideLine(buffer.data(), capacity, script.ConsumeIntegral<char16_t>());
            break;
        }
        case 13: {
            const auto capacity = script.ConsumeIntegralInRange<int32_t>(0, 300);
            std::vector<char> buffer(static_cast<size_t>(capacity > 0 ? capacity : 1));
            stream.ReadLine(buffer.data(), capacity, script.ConsumeIntegral<char>());
            break;
        }
        case 14:
            stream.ReadNumber(script.ConsumeIntegral<int32_t>());
            break;
        case 15:
            // Any offset, with an origin from -1 to 3.
            stream.Seek(script.ConsumeIntegral<int32_t>(), script.ConsumeIntegralInRange<int32_t>(-1, 3));
            break;
        case 16: {
            char buffer[64];
            // The count stays at 64 or less, within the 64-byte buffer; negative counts are passed
            // as they are.
            stream.Read(buffer, script.ConsumeIntegralInRange<int32_t>(-4, 64));
            break;
        }
        case 17:
            stream.Tell();
            stream.GetSize();
            stream.IsAtEnd();
            break;
        case 18:
            stream.ClearError();
            break;
        default:
            stream.SetStrict(!stream.IsStrict());
            break;
    }
}

// Runs at most 64 operations and stops when the script is spent; an operation may consume more
// script bytes for its arguments.
void RunScript(TGStream& stream, FuzzedDataProvider& script) {
    for (int step = 0; step < 64 && script.remaining_bytes() > 0; ++step) {
        const uint8_t operation = script.ConsumeIntegral<uint8_t>();
        // ReadFailed is caught per operation, so a failed strict read does not end the script.
        try {
            RunOperation(stream, operation, script);
        } catch (const TGStream::ReadFailed& failed) {
            // Strict reads report how much arrived; never more than was asked.
            if (failed.read < 0 || failed.read >= failed.asked) {
                // A failure whose read count is negative, or has reached the count it asked for,
                // contradicts itself.
                __builtin_trap();
            }
        }
    }
}

}  // namespace

HALVORN_FUZZ_TARGET(StreamReadFuzz)(const uint8_t* data, size_t size) {
    // The script supplies, in order: the strict flag, the layered flag, the inner capacity, the
    // payload length and payload, then the operations.
    FuzzedDataProvider script(data, size);
    const bool strict = script.ConsumeBool();
    const bool layered = script.ConsumeBool();
    const auto innerCapacity = script.ConsumeIntegralInRange<int32_t>(1, 64);
    // The stream's bytes are the fuzzer's: an exact-size copy, so that any overrun is seen.
    const std::vector<uint8_t> bytes = script.ConsumeBytes<uint8_t>(script.ConsumeIntegralInRange<size_t>(0, 4096));
    // One byte more than the payload is requested, so an empty payload still makes a nonzero
    // request.
    auto* copy = static_cast<uint8_t*>(TGMalloc(bytes.size() + 1));
    if (copy == nullptr) {
        // An allocation failure skips the input.
        return 0;
    }
    // An empty vector's data() may be null, so the copy is skipped.
    if (!bytes.empty()) {
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    // The payload is at most 4096 bytes, so the cast cannot overflow.
    const auto length = static_cast<int32_t>(bytes.size());
    if (layered) {
        // A small read buffer refilled from a memory stream, so that reads cross refills.
        auto* inner = new TGBufferStream(length, copy, TGBufferStream::DIRECTION_READ, false);
        // innerCapacity is 1 to 64, so with 1 every byte read crosses a refill.
        TGBufferStream outer(inner, innerCapacity, TGBufferStream::DIRECTION_READ);
        outer.SetStrict(strict);
        RunScript(outer, script);
    } else {
        TGBufferStream stream(length, copy, TGBufferStream::DIRECTION_READ, false);
        stream.SetStrict(strict);
        RunScript(stream, script);
    }
    // Both streams live inside the if branches, so they are gone before their buffer is freed.
    TGFree(copy);
    return 0;
}

}  // namespace stream_read_fuzz
