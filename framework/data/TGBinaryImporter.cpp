/*
 * Loads a whole twin into data_, from an archive name, a stream or memory, and serves a loader's
 * reads from it in order. Each typed read first takes a unit of the current run through TakeUnit,
 * then copies its record at position_ through ReadBytes, which marks the twin damaged on any
 * overrun. Texts are handed out as pointers into data_ or as TGMalloc copies; ReadString's copies
 * wait in strings_ until Close. Enum values are stored as plain 32-bit ints, so the table is never
 * looked at.
 */
#include "framework/data/TGBinaryImporter.h"

#include <cstring>
#include <string>

#include "framework/data/TGImporter.h"
#include "framework/files/TGStream.h"
#include "framework/memory/TGMemory.h"
#include "framework/resources/TGArchiveManager.h"
#include "framework/text/TextUtil.h"
#include "framework/trace/TGTrace.h"

TGBinaryImporter::~TGBinaryImporter() { Close(); }

bool TGBinaryImporter::Open(const char* name, bool makeTwinName) {
    Close();
    std::string twin = name != nullptr ? name : "";
    // `twin` starts as the name itself and is replaced by the derived twin name only when one is
    // asked for.
    if (makeTwinName && !TGImporter::MakeTwinName(name, twin)) {
        return false;
    }
    TGArchiveManager& archives = TGArchiveManager::Instance();
    TGStream* stream = archives.OpenStream(twin.c_str(), TGArchiveManager::MODE_READ);
    if (stream == nullptr) {
        return false;
    }
    const bool opened = OpenStream(*stream);
    // OpenStream has already copied the bytes, so the stream is closed whatever the outcome.
    archives.CloseStream(stream);
    return opened;
}

bool TGBinaryImporter::OpenStream(TGStream& stream) {
    Close();
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (;;) {
        const std::int32_t read = stream.Read(chunk, sizeof chunk);
        if (read <= 0) {
            break;
        }
        // The check runs before appending, so the buffer never grows past kMaxTwinSize (64 MiB); a
        // file of exactly that size is still accepted.
        if (bytes.size() + static_cast<std::size_t>(read) > static_cast<std::size_t>(kMaxTwinSize)) {
            TGTRACE(TGASSETMANAGER, "TGBinaryImporter: %s is too large\n", stream.GetName());
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    // A file error short of the end is a read that failed (a damaged archive entry among them).
    if (stream.GetError() == TGStream::STATE_FILE_ERROR && !stream.IsAtEnd()) {
        TGTRACE(TGASSETMANAGER, "TGBinaryImporter: %s could not be read\n", stream.GetName());
        return false;
    }
    // A stream that ended cleanly, even an empty one, reaches here, and OpenBytes then refuses
    // anything shorter than the first 2-byte count.
    return OpenBytes(bytes);
}

bool TGBinaryImporter::OpenBytes(std::span<const std::uint8_t> bytes) {
    Close();
    data_.assign(bytes.begin(), bytes.end());
    position_ = 0;
    // The first run count is loaded here. A twin whose first count is 0 still opens, but its first
    // read fails.
    if (!ReadBytes(&runCounter_, sizeof runCounter_)) {
        data_.clear();
        return false;
    }
    open_ = true;
    return true;
}

void TGBinaryImporter::Close() {
    for (char* text : strings_) {
        TGFree(text);
    }
    strings_.clear();
    data_.clear();
    data_.shrink_to_fit();
    position_ = 0;
    runCounter_ = 0;
    open_ = false;
    damaged_ = false;
}

bool TGBinaryImporter::ReadBytes(void* out, std::size_t size) {
    // position_ never passes data_.size(), so this subtraction cannot wrap.
    if (data_.size() - position_ < size) {
        damaged_ = true;
        return false;
    }
    std::memcpy(out, data_.data() + position_, size);
    position_ += size;
    return true;
}

// Example: a twin holding 2, rec, rec, 1, rec gives two successful reads. The third read loads the
// count 1 and fails, and the fourth takes that unit and succeeds.
bool TGBinaryImporter::TakeUnit() {
    if (!open_) {
        return false;
    }
    if (runCounter_ > 0) {
        --runCounter_;
        return true;
    }
    std::uint16_t next = 0;
    // At the end of the data the load fails and marks the twin damaged; runCounter_ stays 0, so
    // every later read fails too.
    if (ReadBytes(&next, sizeof next)) {
        runCounter_ = next;
    }
    return false;
}

bool TGBinaryImporter::EnterElement(const char*) { return TakeUnit(); }

bool TGBinaryImporter::LeaveElement() { return true; }

bool TGBinaryImporter::ReadEnum(const char* name, std::int32_t& value, const TGEnumEntry*) {
    // The table is ignored, because the value was recorded as a 32-bit int.
    return ReadInt(name, value);
}

bool TGBinaryImporter::ReadBool(const char*, bool& value) {
    std::uint8_t byte = 0;
    if (!TakeUnit() || !ReadBytes(&byte, 1)) {
        return false;
    }
    // The record is one byte, and any nonzero byte reads as true.
    value = byte != 0;
    return true;
}

bool TGBinaryImporter::ReadShort(const char*, std::uint16_t& value) {
    std::uint16_t read = 0;
    if (!TakeUnit() || !ReadBytes(&read, sizeof read)) {
        return false;
    }
    value = read;
    return true;
}

bool TGBinaryImporter::ReadInt(const char*, std::int32_t& value) {
    std::int32_t read = 0;
    if (!TakeUnit() || !ReadBytes(&read, sizeof read)) {
        return false;
    }
    value = read;
    return true;
}

bool TGBinaryImporter::ReadUInt(const char*, std::uint32_t& value) {
    std::uint32_t read = 0;
    if (!TakeUnit() || !ReadBytes(&read, sizeof read)) {
        return false;
    }
    value = read;
    return true;
}

bool TGBinaryImporter::ReadFloat(const char*, float& value) {
    float read = 0.0f;
    if (!TakeUnit() || !ReadBytes(&read, sizeof read)) {
        return false;
    }
    value = read;
    return true;
}

bool TGBinaryImporter::ReadText(const char*& text, bool& hasText) {
    std::int32_t length = 0;
    if (!TakeUnit() || !ReadBytes(&length, sizeof length)) {
        return false;
    }
    if (length < 0) {
        damaged_ = true;
        return false;
    }
    hasText = length > 0;
    if (!hasText) {
        text = nullptr;
        return true;
    }
    const auto size = static_cast<std::size_t>(length);
    // Example: a length of 4 needs 4 bytes left, such as "abc" and its zero. The zero byte must be
    // last, so the pointer handed out is terminated inside data_.
    if (data_.size() - position_ < size || data_[position_ + size - 1] != 0) {
        damaged_ = true;
        return false;
    }
    // The pointer points into data_ and stays valid until Close clears it.
    text = reinterpret_cast<const char*>(data_.data() + position_);
    position_ += size;
    return true;
}

bool TGBinaryImporter::ReadString(const char*, const char*& value) {
    const char* text = nullptr;
    bool hasText = false;
    if (!ReadText(text, hasText)) {
        return false;
    }
    char* copy = nullptr;
    if (hasText) {
        // A failed copy returns false without marking the twin damaged, although the record has
        // already been consumed.
        copy = StringDuplicate(text);
        if (copy == nullptr) {
            return false;
        }
        strings_.push_back(copy);
    }
    value = copy;
    return true;
}

bool TGBinaryImporter::ReadStringCopy(const char*, char*& value) {
    const char* text = nullptr;
    bool hasText = false;
    if (!ReadText(text, hasText)) {
        return false;
    }
    char* copy = hasText ? StringDuplicate(text) : nullptr;
    if (hasText && copy == nullptr) {
        return false;
    }
    // The caller's previous copy is freed only after the new one exists, so a failed copy leaves
    // it in place.
    TGFree(value);
    value = copy;
    return true;
}

// An attribute is recorded as a string value, always with a text: a record without one comes
// only from an altered twin.
bool TGBinaryImporter::ReadStringAttribute(const char* name, const char*& value) {
    const char* text = nullptr;
    if (!ReadString(name, text)) {
        return false;
    }
    // ReadString gives null for a record of length 0.
    if (text == nullptr) {
        damaged_ = true;
        return false;
    }
    value = text;
    return true;
}
