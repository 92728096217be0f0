#pragma once
// TGStringTableWriter: builds the bytes of a localized text table file (see TGStringTable) from
// keys, texts, audio names and audio groups.

#include <cstdint>
#include <string>
#include <vector>

class TGStringTableWriter {
public:
    // Format 0 (no audio groups) or 1.
    explicit TGStringTableWriter(std::uint32_t format) : format_(format) {}

    // Adds an entry; `group` is its audio-group byte (format 1). False, nothing added, when the
    // key is empty, holds a zero byte, or hashes like a key already added (keys differing only in
    // letter case do), when the text holds a zero character, or past 65535 entries.
    bool AddEntry(const std::string& key, const std::u16string& text, const std::string& audioName, std::uint8_t group,
                  std::string* reason = nullptr);
    // Adds an audio-group name (format 1); false past 65535 groups or for a name with a zero byte.
    bool AddAudioGroup(const std::string& name);

    // The table file: entries in the order they were added.
    std::vector<std::uint8_t> Build() const;

    std::size_t GetEntryCount() const { return entries_.size(); }

private:
    struct Entry {
        std::string key;
        std::u16string text;
        std::string audioName;
        std::uint8_t group;
        std::uint32_t hash;
    };

    std::uint32_t format_;
    std::vector<Entry> entries_;
    std::vector<std::string> groups_;
};
