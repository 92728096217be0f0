/*
 * Parses a localized text table file into entries sorted by the case-insensitive hash of their
 * key, and finds entries by binary search. Load reads the whole file through the archive manager
 * and hands the bytes to LoadBytes. LoadBytes uses Reader to split the header and blocks, checks
 * every record's offsets with TextBlock and HoldsWideText, builds one entry per record, then
 * sorts. Audio and group names point into the table's own copies of their blocks, so they live
 * until the next Reset. Any failure passes through Fail, which traces the reason and leaves the
 * table empty.
 */
#include "framework/data/TGStringTable.h"

#include <algorithm>
#include <cstring>

#include "framework/containers/HashString.h"
#include "framework/files/TGStream.h"
#include "framework/resources/TGArchiveManager.h"
#include "framework/trace/TGTrace.h"
#include "platform/AsciiCase.h"

namespace {

// Reads the fields of a table file in order; every read checks that the data hold it.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Little-endian; the bytes 01 17 00 00 give 0x1701. On too few bytes nothing is read and the
    // position stays.
    bool U32(std::uint32_t& value) {
        if (Left() < 4) {
            return false;
        }
        value = static_cast<std::uint32_t>(bytes_[at_]) | static_cast<std::uint32_t>(bytes_[at_ + 1]) << 8 |
                static_cast<std::uint32_t>(bytes_[at_ + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    // A block of `size` bytes; false when the data end first (nothing is allocated then).
    bool Block(std::uint64_t size, std::span<const std::uint8_t>& block) {
        // The size is 64-bit so that products such as entryCount * 16 are compared whole rather
        // than wrapped; every advance is checked here, so at_ never passes the end and Left cannot
        // underflow.
        if (size > Left()) {
            return false;
        }
        block = bytes_.subspan(at_, static_cast<std::size_t>(size));
        at_ += static_cast<std::size_t>(size);
        return true;
    }
    // A block preceded by its size.
    bool SizedBlock(std::uint64_t unit, std::span<const std::uint8_t>& block) {
        std::uint32_t count = 0;
        // unit is 64-bit, so count * unit cannot wrap; a text block with a length of 3 asks for 6
        // bytes.
        return U32(count) && Block(count * unit, block);
    }

private:
    std::size_t Left() const { return bytes_.size() - at_; }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Tells in constant time whether a zero byte ends a text that starts at an offset inside a block:
// that holds for every offset up to the block's last zero byte. Scanning from each offset instead
// would cost the block's size for every record that points near its start.
class TextBlock {
public:
    explicit TextBlock(std::span<const std::uint8_t> block) : block_(block) {
        // Searching from the end finds the last zero: for "ab\0c", end_ becomes 3, so offsets 0 to
        // 2 hold and offset 3 does not. Every offset below end_ has that zero at or after it.
        for (std::size_t i = block.size(); i > 0; --i) {
            if (block[i - 1] == 0) {
                end_ = i;
                break;
            }
        }
    }
    bool Holds(std::uint32_t offset) const { return offset < end_; }
    bool empty() const { return block_.empty(); }

private:
    std::span<const std::uint8_t> block_;
    std::size_t end_ = 0;  // one past the last zero byte; 0 without any
};

// True when a zero character ends a text that starts at character `offset` inside the block.
bool HoldsWideText(std::span<const std::uint8_t> block, std::uint32_t offset, std::u16string& text) {
    // A trailing odd byte is not part of any character. Unlike TextBlock this scans from the
    // offset, since it copies the text anyway; the caller caps the total copied.
    const std::size_t characters = block.size() / 2;
    auto at = [&block](std::size_t i) { return static_cast<char16_t>(block[2 * i] | block[2 * i + 1] << 8); };
    std::size_t end = offset;
    while (end < characters && at(end) != 0) {
        ++end;
    }
    // Also taken when the offset itself is at or past the last character. For the characters 'H',
    // 'i', 0 and offset 0, end stops at 2 and the text is "Hi".
    if (end >= characters) {
        return false;
    }
    text.resize(end - offset);
    for (std::size_t i = offset; i < end; ++i) {
        text[i - offset] = at(i);
    }
    return true;
}

// Pointed at by every entry or group when its name block is empty.
const char kEmptyName[] = "";

}  // namespace

// A null key hashes to 0; Lookup never hashes one. Lowering first makes "Menu" and "MENU" give one
// hash.
std::uint32_t TGStringTable::HashKey(const char* key) {
    if (key == nullptr) {
        return 0;
    }
    std::string lowered(key);
    platform::LowerAsciiInPlace(lowered);
    return HashString(lowered.c_str());
}

// GetAudioName recognises a miss by the address of this entry, so every call must return the one
// same object.
const TGStringTable::Entry& TGStringTable::EmptyEntry() {
    // Built on first use and deliberately never destroyed: tables may be looked up during exit.
    static const Entry* const kEmpty = new Entry{0, TGString(), 1, nullptr};
    return *kEmpty;
}

// Always false, so that callers return it directly. fileName_ is kept, so the message and
// GetFileName still name the refused file.
bool TGStringTable::Fail(const char* reason) {
    TGTRACE(TGLOCALIZATION, "TGStringTable: %s is refused: %s\n", fileName_.c_str(), reason);
    Reset();
    return false;
}

void TGStringTable::Reset() {
    version_ = 0;
    format_ = 0;
    entries_.clear();
    groupNames_.clear();
    audioNames_.clear();
    groupNameBlock_.clear();
}

bool TGStringTable::Load(const char* fileName) {
    Reset();
    fileName_ = fileName != nullptr ? fileName : "";
    TGArchiveManager& archives = TGArchiveManager::Instance();
    TGStream* stream = archives.OpenStream(fileName, TGArchiveManager::MODE_READ);
    if (stream == nullptr) {
        return Fail("the file is missing");
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    bool tooLarge = false;
    for (;;) {
        const std::int32_t read = stream->Read(chunk, sizeof chunk);
        // A read of zero or less ends the loop, whether the stream ended or failed.
        if (read <= 0) {
            break;
        }
        // Checked before appending, so the buffer never grows past kMaxFileSize; a file of exactly
        // that size is read.
        if (bytes.size() + static_cast<std::size_t>(read) > static_cast<std::size_t>(kMaxFileSize)) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    // Closed before either outcome is decided, so no path leaves the stream open.
    archives.CloseStream(stream);
    if (tooLarge) {
        return Fail("the file is too large");
    }
    return LoadBytes(bytes, fileName);
}

bool TGStringTable::LoadBytes(std::span<const std::uint8_t> bytes, const char* name) {
    Reset();
    fileName_ = name != nullptr ? name : "";
    Reader in(bytes);
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    std::uint32_t format = 0;
    std::uint32_t entryCount = 0;
    std::uint32_t groupCount = 0;
    if (!in.U32(magic) || !in.U32(version) || !in.U32(format) || !in.U32(entryCount)) {
        return Fail("the header is cut short");
    }
    if (magic != kMagic || version != 1 || format > 1) {
        return Fail("the header is not that of a version 1 table");
    }
    // Only format 1 has the audio-group count in its header.
    if (format == 1 && !in.U32(groupCount)) {
        return Fail("the header is cut short");
    }
    // Only the low 16 bits count: a stored 0x00010003 gives 3 entries, which also keeps
    // GetEntryCount within its 16-bit result.
    entryCount &= 0xFFFF;
    groupCount = format == 1 ? (groupCount & 0xFFFF) : 0;

    // The format 1 record adds the group index to the three offsets.
    const std::uint32_t recordSize = format == 1 ? 16 : 12;
    std::span<const std::uint8_t> records;
    std::span<const std::uint8_t> keys;
    std::span<const std::uint8_t> texts;
    std::span<const std::uint8_t> audio;
    std::span<const std::uint8_t> groupBytes;
    std::span<const std::uint8_t> groupOffsets;
    std::span<const std::uint8_t> groupNames;
    // The blocks follow in this fixed order; the records block has no size field of its own, its
    // size coming from the entry count.
    if (!in.Block(std::uint64_t{entryCount} * recordSize, records) || !in.SizedBlock(1, keys) ||
        !in.SizedBlock(2, texts) || !in.SizedBlock(1, audio)) {
        return Fail("the data end early");
    }
    if (format == 1 && (!in.SizedBlock(1, groupBytes) || !in.Block(std::uint64_t{groupCount} * 4, groupOffsets) ||
                        !in.SizedBlock(1, groupNames))) {
        return Fail("the data end early");
    }
    // The entries keep pointers into these names, so they are copied into the table and the input
    // bytes need not outlive the call.
    audioNames_.assign(audio.begin(), audio.end());
    groupNameBlock_.assign(groupNames.begin(), groupNames.end());

    // Built over the input bytes; the key pointer is used only for hashing during this call.
    const TextBlock keyBlock(keys);
    const TextBlock audioBlock(audio);
    const TextBlock groupNameBlock(groupNames);
    Reader recordReader(records);
    entries_.reserve(entryCount);
    std::size_t hashedBytes = 0;
    std::size_t copiedCharacters = 0;
    for (std::uint32_t i = 0; i < entryCount; ++i) {
        std::uint32_t keyOffset = 0;
        std::uint32_t textOffset = 0;
        std::uint32_t audioOffset = 0;
        std::uint32_t groupIndex = 0;
        // These reads cannot fail: the records block holds exactly entryCount records.
        recordReader.U32(keyOffset);
        recordReader.U32(textOffset);
        recordReader.U32(audioOffset);
        if (format == 1) {
            recordReader.U32(groupIndex);
        }
        std::u16string text;
        // Checked before strlen, so strlen stops at a zero inside the key block.
        if (!keyBlock.Holds(keyOffset)) {
            return Fail("a key offset is out of range or its key has no terminator");
        }
        const char* key = reinterpret_cast<const char*>(keys.data() + keyOffset);
        // Many records may point at one long key; the running total caps the hashing work.
        hashedBytes += std::strlen(key);
        if (hashedBytes > kMaxTextCharacters) {
            return Fail("the keys are too long in total");
        }
        if (!HoldsWideText(texts, textOffset, text)) {
            return Fail("a text offset is out of range or its text has no terminator");
        }
        // With an empty audio block any offset is accepted, since the name is not taken from it.
        if (!audioBlock.empty() && !audioBlock.Holds(audioOffset)) {
            return Fail("an audio-name offset is out of range or its name has no terminator");
        }
        // In format 1 the group index picks a byte of the group-byte block, which becomes the
        // entry's audio group; format 0 entries get group 1.
        if (format == 1 && groupIndex >= groupBytes.size()) {
            return Fail("an audio-group index is out of range");
        }
        // Records may share a text; each entry holds its own copy, so a small file of many
        // records on one long text would otherwise ask for memory far beyond its size.
        copiedCharacters += text.size();
        if (copiedCharacters > kMaxTextCharacters) {
            return Fail("the texts are too long in total");
        }
        Entry entry;
        entry.keyHash = HashKey(key);
        entry.text = text.c_str();
        entry.audioGroup = format == 1 ? groupBytes[groupIndex] : 1;
        // Safe to point into audioNames_: the offset was checked against the same bytes, and the
        // vector is not resized afterwards.
        entry.audioName = audio.empty() ? kEmptyName : audioNames_.data() + audioOffset;
        entries_.push_back(std::move(entry));
    }
    // Sorted once at the end: inserting each entry in its place costs quadratic time on a table
    // stored in descending order.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.keyHash < b.keyHash; });
    // After sorting, equal hashes sit side by side. Keys differing only in case, or two keys whose
    // hashes collide, refuse the file, so Lookup's binary search has at most one match.
    const auto twin = std::adjacent_find(entries_.begin(), entries_.end(),
                                         [](const Entry& a, const Entry& b) { return a.keyHash == b.keyHash; });
    if (twin != entries_.end()) {
        return Fail("two keys have the same hash");
    }

    Reader offsetReader(groupOffsets);
    for (std::uint32_t i = 0; i < groupCount; ++i) {
        std::uint32_t offset = 0;
        // Cannot fail: groupOffsets holds exactly groupCount offsets.
        offsetReader.U32(offset);
        if (!groupNameBlock.empty() && !groupNameBlock.Holds(offset)) {
            return Fail("an audio-group name offset is out of range or its name has no terminator");
        }
        groupNames_.push_back(groupNames.empty() ? kEmptyName : groupNameBlock_.data() + offset);
    }
    // Set only on success; a refused table reports version and format 0.
    version_ = version;
    format_ = format;
    return true;
}

const TGStringTable::Entry& TGStringTable::Lookup(const char* key) const {
    if (key == nullptr) {
        return EmptyEntry();
    }
    const std::uint32_t hash = HashKey(key);
    // Only hashes are compared, so any key whose lowered form has a stored hash finds that entry.
    const auto place = std::lower_bound(entries_.begin(), entries_.end(), hash,
                                        [](const Entry& e, std::uint32_t h) { return e.keyHash < h; });
    return place != entries_.end() && place->keyHash == hash ? *place : EmptyEntry();
}

const char* TGStringTable::GetAudioName(const char* key) const {
    const Entry& entry = Lookup(key);
    // A found entry's audio name is never null: it is either kEmptyName or a name inside
    // audioNames_.
    return &entry == &EmptyEntry() ? nullptr : entry.audioName;
}

const char* TGStringTable::GetAudioGroupName(std::uint16_t group) const {
    return group < groupNames_.size() ? groupNames_[group] : nullptr;
}
