#include "audio/sound/SoundStreamForm.h"

#include <algorithm>
#include <limits>

#include "framework/core/TGStreamValues.h"
#include "framework/files/TGBufferStream.h"
#include "framework/files/TGStream.h"

namespace {

// Characters are taken in pieces of this size, so a stored length larger than the data costs no
// more memory than the data holds.
constexpr std::int32_t kNamePiece = 4096;

}  // namespace

bool WriteSoundName(TGStream& stream, const std::string& name) {
    if (name.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    const auto length = static_cast<std::int32_t>(name.size() + 1);
    return TGStreamValues::WriteI32(stream, length) && TGStreamValues::WriteBytes(stream, name.c_str(), length);
}

bool ReadSoundName(TGStream& stream, std::string& name) {
    std::int32_t length = 0;
    if (!TGStreamValues::ReadI32(stream, length) || length < 1 || !StreamCountFits(stream, 1, length)) {
        return false;
    }
    std::string read;
    char piece[kNamePiece];
    for (std::int32_t left = length; left > 0;) {
        const std::int32_t take = std::min(left, kNamePiece);
        if (!TGStreamValues::ReadBytes(stream, piece, take)) {
            return false;
        }
        read.append(piece, static_cast<std::size_t>(take));
        left -= take;
    }
    // The terminator ends the text and nothing before it may: such a name would not read back
    // as the bytes it came from.
    if (read.back() != '\0' || read.find('\0') != read.size() - 1) {
        return false;
    }
    read.pop_back();
    name = std::move(read);
    return true;
}

std::int64_t StreamBytesLeft(TGStream& stream) {
    if (auto* buffer = dynamic_cast<TGBufferStream*>(&stream); buffer != nullptr && buffer->GetInner() == nullptr) {
        return buffer->GetSize();
    }
    const std::int32_t size = stream.GetSize();
    const std::int32_t position = stream.Tell();
    if (size < 0 || position < 0 || position > size) {
        return -1;
    }
    return static_cast<std::int64_t>(size) - position;
}

bool StreamCountFits(TGStream& stream, std::uint32_t count, std::uint32_t recordBytes) {
    const std::int64_t left = StreamBytesLeft(stream);
    return left < 0 || static_cast<std::int64_t>(count) * recordBytes <= left;
}
