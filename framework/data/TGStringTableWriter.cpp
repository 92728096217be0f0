/*
 * Collects localized entries and audio-group names, checking each as it arrives, and lays them out
 * in Build as one little-endian byte image. AddEntry stores each key's hash, so a later key with
 * an equal hash is refused. Build turns the entries, in the order they were added, into fixed-size
 * records. Each record holds offsets into zero-terminated key, text and audio blocks. Group data
 * is added only when the format is 1.
 */
#include "framework/data/TGStringTableWriter.h"

#include "framework/data/TGStringTable.h"

namespace {

// Writes the low byte first: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void PutBytes(std::vector<std::uint8_t>& out, const std::string& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

bool TGStringTableWriter::AddEntry(const std::string& key, const std::u16string& text, const std::string& audioName,
                                   std::uint8_t group, std::string* reason) {
    // Sets the optional message and gives false, so each refusal below is a single return
    // statement.
    auto refuse = [reason](const char* why) {
        if (reason != nullptr) {
            *reason = why;
        }
        return false;
    };
    if (key.empty() || key.find('\0') != std::string::npos) {
        return refuse("a key must be a non-empty text");
    }
    if (text.find(u'\0') != std::u16string::npos || audioName.find('\0') != std::string::npos) {
        return refuse("texts and audio names cannot hold a zero character");
    }
    if (entries_.size() >= 0xFFFF) {
        return refuse("a table holds at most 65535 entries");
    }
    const std::uint32_t hash = TGStringTable::HashKey(key.c_str());
    // A repeated key is refused here too, since equal keys give equal hashes. Each add scans every
    // entry already held.
    for (const Entry& entry : entries_) {
        if (entry.hash == hash) {
            // The temporary string lives to the end of this statement, and refuse copies it into
            // `*reason` before then.
            return refuse((std::string("the key has the hash of \"") + entry.key + "\"").c_str());
        }
    }
    entries_.push_back({key, text, audioName, group, hash});
    return true;
}

bool TGStringTableWriter::AddAudioGroup(const std::string& name) {
    if (groups_.size() >= 0xFFFF || name.find('\0') != std::string::npos) {
        return false;
    }
    groups_.push_back(name);
    return true;
}

std::vector<std::uint8_t> TGStringTableWriter::Build() const {
    std::string keys;
    std::u16string texts;
    std::string audio;
    std::string groupBytes;
    std::string groupNames;
    std::vector<std::uint8_t> records;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        // Text offsets count char16_t units, not bytes. For key offsets, keys "a" then "bc" give
        // offsets 0 and 2 and a key block of 5 bytes.
        PutU32(records, static_cast<std::uint32_t>(keys.size()));
        PutU32(records, static_cast<std::uint32_t>(texts.size()));
        PutU32(records, static_cast<std::uint32_t>(audio.size()));
        // Format 1 records grow from 12 to 16 bytes because the entry's index follows. The entry's
        // group byte goes to a separate block, kept in entry order.
        if (format_ == 1) {
            PutU32(records, static_cast<std::uint32_t>(i));
            groupBytes.push_back(static_cast<char>(entry.group));
        }
        keys += entry.key + '\0';
        texts += entry.text + u'\0';
        audio += entry.audioName + '\0';
    }
    std::vector<std::uint8_t> groupOffsets;
    // Only offsets are written here. The group count sits in the header, which is where a reader
    // learns how many offsets follow.
    for (const std::string& name : groups_) {
        PutU32(groupOffsets, static_cast<std::uint32_t>(groupNames.size()));
        groupNames += name + '\0';
    }

    std::vector<std::uint8_t> out;
    PutU32(out, TGStringTable::kMagic);
    PutU32(out, 1);
    PutU32(out, format_);
    PutU32(out, static_cast<std::uint32_t>(entries_.size()));
    if (format_ == 1) {
        PutU32(out, static_cast<std::uint32_t>(groups_.size()));
    }
    out.insert(out.end(), records.begin(), records.end());
    PutU32(out, static_cast<std::uint32_t>(keys.size()));
    PutBytes(out, keys);
    // The size is in char16_t units. The block that follows takes twice as many bytes, each unit
    // written low byte first.
    PutU32(out, static_cast<std::uint32_t>(texts.size()));
    for (const char16_t c : texts) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    PutU32(out, static_cast<std::uint32_t>(audio.size()));
    PutBytes(out, audio);
    if (format_ == 1) {
        // This equals the entry count, one group byte per entry.
        PutU32(out, static_cast<std::uint32_t>(groupBytes.size()));
        PutBytes(out, groupBytes);
        out.insert(out.end(), groupOffsets.begin(), groupOffsets.end());
        PutU32(out, static_cast<std::uint32_t>(groupNames.size()));
        PutBytes(out, groupNames);
    }
    return out;
}
