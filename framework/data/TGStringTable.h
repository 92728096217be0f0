#pragma once
// TGStringTable: a localized text table, looked up by key; each entry holds the text, an audio
// name (a voice line) and an audio group.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/text/TGString.h"

// File form (all integers little-endian, unsigned 32-bit): magic kMagic, version 1, format 0 or 1,
// entry count (low 16 bits used), in format 1 the audio-group count (low 16 bits used); one record
// per entry (key offset, text offset in characters, audio-name offset, in format 1 an index into
// the group bytes); the key block (size, then zero-ended 8-bit keys); the text block (length in
// characters, then zero-ended UTF-16 texts); the audio-name block (size, bytes); in format 1 the
// group-byte block (size, bytes), one offset per audio group into the group-name block, and the
// group-name block (size, bytes). Every offset must point at a zero-ended text inside its block;
// an empty audio-name (or group-name) block gives every entry (or group) the empty name.
class TGStringTable {
public:
    static constexpr std::uint32_t kMagic = 0x1701;
    // Largest table file read.
    static constexpr std::int32_t kMaxFileSize = 16 << 20;
    // Most characters the texts of all entries may hold together, and the keys together (records
    // may point at one text or key, which would multiply the work of a small file).
    static constexpr std::size_t kMaxTextCharacters = 16u << 20;

    struct Entry {
        std::uint32_t keyHash = 0;
        TGString text;
        std::uint8_t audioGroup = 1;
        const char* audioName = nullptr;  // inside the table's audio-name block
    };

    // The hash under which a key is stored: HashString of the key with 'A' to 'Z' lowered, so
    // keys match without regard to case.
    static std::uint32_t HashKey(const char* key);
    // The entry that unknown keys find: empty text, no audio name. Never freed.
    static const Entry& EmptyEntry();

    TGStringTable() = default;
    TGStringTable(const TGStringTable&) = delete;
    TGStringTable& operator=(const TGStringTable&) = delete;

    // Loads the file through the archive manager. A missing file or a malformed table (a header
    // other than magic, version 1 and format 0 or 1, data that end early, offsets out of their
    // block, missing terminators, two keys of one hash, texts or keys of more than
    // kMaxTextCharacters in total) is refused with a logged reason; the table is then empty.
    bool Load(const char* fileName);
    // The same over the bytes of a table file; `name` names it in messages and GetFileName.
    bool LoadBytes(std::span<const std::uint8_t> bytes, const char* name);

    // The entry of the key, or EmptyEntry for a null or unknown key.
    const Entry& Lookup(const char* key) const;
    // The entry's audio name; null for a null or unknown key.
    const char* GetAudioName(const char* key) const;
    // The name of an audio group (format 1); null out of range.
    const char* GetAudioGroupName(std::uint16_t group) const;

    const std::string& GetFileName() const { return fileName_; }
    std::uint32_t GetVersion() const { return version_; }
    std::uint32_t GetFormat() const { return format_; }
    std::uint16_t GetEntryCount() const { return static_cast<std::uint16_t>(entries_.size()); }
    std::uint16_t GetAudioGroupCount() const { return static_cast<std::uint16_t>(groupNames_.size()); }

private:
    bool Fail(const char* reason);
    void Reset();

    std::string fileName_;
    std::uint32_t version_ = 0;
    std::uint32_t format_ = 0;
    std::vector<Entry> entries_;  // ascending by key hash
    std::vector<const char*> groupNames_;
    std::vector<char> audioNames_;
    std::vector<char> groupNameBlock_;
};
