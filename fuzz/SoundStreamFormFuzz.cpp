// Feeds arbitrary bytes to the stream forms of the music player (type id 770) and the sound region
// (771), read by type id as a file's objects are. Whatever reads must write, and what it writes
// must read again and write the same bytes (a region's rotation up to rounding, since it travels
// as a quaternion and lives as a matrix).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "audio/sound/TGMusic.h"
#include "audio/sound/TGSoundModule.h"
#include "audio/sound/TGSoundRegion.h"
#include "framework/core/TGLoadedObjectMap.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/files/TGBufferStream.h"
#include "fuzz/support/FuzzTarget.h"
#include "platform/DebugOutput.h"

namespace sound_stream_form_fuzz {

namespace {

// Objects per input: more add nothing but time.
constexpr int kMaxObjects = 16;
// A region's quaternion, the last 16 bytes of its form.
constexpr std::size_t kQuaternionBytes = 16;

bool Init() {
    platform::SetDebugOutputSink([](std::string_view) {});
    TGSoundModule::RegisterSoundTypes();
    return true;
}

std::vector<std::uint8_t> Write(const TGObject& object) {
    // One scratch buffer for every write: a fresh megabyte per object would cost more than the
    // reading being tested.
    static std::vector<std::uint8_t> scratch(1 << 20);
    TGBufferStream out(static_cast<std::int32_t>(scratch.size()), scratch.data(), TGBufferStream::DIRECTION_WRITE,
                       false);
    if (!object.SaveToStream(out)) {
        std::abort();
    }
    return {scratch.begin(), scratch.begin() + out.Tell()};
}

TGObject* Read(std::vector<std::uint8_t>& bytes) {
    bytes.reserve(bytes.size() + 1);  // a stream needs a buffer, even an empty one
    TGBufferStream in(static_cast<std::int32_t>(bytes.size()), bytes.data(), TGBufferStream::DIRECTION_READ, false);
    return TGObjectFactory::ReadObject(in);
}

float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[at]) | (std::uint32_t{bytes[at + 1]} << 8) |
                               (std::uint32_t{bytes[at + 2]} << 16) | (std::uint32_t{bytes[at + 3]} << 24);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Two written quaternions name the same rotation when they are parallel (or opposite).
bool SameRotation(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double dot = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        dot += static_cast<double>(FloatAt(a, a.size() - kQuaternionBytes + 4 * i)) *
               FloatAt(b, b.size() - kQuaternionBytes + 4 * i);
    }
    return std::abs(dot) > 0.999;
}

// The object is written, deleted (a region of the same name would be replaced by the copy), read
// back and written again.
void CheckRoundTrip(TGObject* object, bool region) {
    std::vector<std::uint8_t> first = Write(*object);
    delete object;
    std::vector<std::uint8_t> copy = first;
    TGObject* back = Read(copy);
    if (back == nullptr) {
        std::abort();
    }
    const std::vector<std::uint8_t> second = Write(*back);
    delete back;
    if (second.size() != first.size()) {
        std::abort();
    }
    const std::size_t exact = region ? first.size() - kQuaternionBytes : first.size();
    if (std::memcmp(first.data(), second.data(), exact) != 0 || (region && !SameRotation(first, second))) {
        std::abort();
    }
}

}  // namespace

HALVORN_FUZZ_TARGET(SoundStreamFormFuzz)(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Init();
    (void)ready;
    if (size > 65536) {
        return 0;
    }
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes.reserve(bytes.size() + 1);
    TGBufferStream in(static_cast<std::int32_t>(bytes.size()), bytes.data(), TGBufferStream::DIRECTION_READ, false);
    for (int i = 0; i < kMaxObjects; ++i) {
        // Only the two sound classes: the stream's next type id decides.
        if (in.GetSize() < 4) {
            break;
        }
        const std::uint8_t* at = bytes.data() + in.Tell();
        const auto typeId = static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | (std::uint32_t{at[1]} << 8) |
                                                      (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[3]} << 24));
        if (typeId != TGMusic::TYPE_ID && typeId != TGSoundRegion::TYPE_ID) {
            break;
        }
        TGObject* object = TGObjectFactory::ReadObject(in);
        if (object == nullptr) {
            break;
        }
        CheckRoundTrip(object, typeId == TGSoundRegion::TYPE_ID);
    }
    TGSoundRegion::DeleteAllRegions();
    TGLoadedObjectMap::RemoveAll();
    return 0;
}

}  // namespace sound_stream_form_fuzz
