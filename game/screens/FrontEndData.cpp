/*
 * Reads the front end's data lists through TGDataReader. Each list reader enters its root element,
 * walks the repeated child elements, reads their fields and leaves each child. It then keeps the
 * record only when its required texts were read and the list is below its cap. The file variants
 * open a TGImporter, run the list reader and close it, and a failure to open gives an empty
 * result. The version and promo readers follow the same enter, read and leave pattern for a single
 * root.
 */
#include "game/screens/FrontEndData.h"

#include <algorithm>
#include <cmath>

#include "framework/data/TGImporter.h"

namespace {

// Longer texts are rejected, not cut: ReadText returns false and the element that needs it is
// dropped.
constexpr std::size_t kMaxText = 260;
constexpr int kMaxPromoScreens = 64;

// A required text: present, not empty and of a sane length.
bool ReadText(TGDataReader& reader, const char* name, std::string& out) {
    const char* text = nullptr;
    // A missing key, a null pointer and an empty string all count as absent; `out` is left
    // unchanged in each case.
    if (!reader.ReadString(name, text) || text == nullptr || *text == '\0') {
        return false;
    }
    const std::string_view view(text);
    if (view.size() > kMaxText) {
        return false;
    }
    out.assign(view);
    return true;
}

// Shared by the three list files, with the lambda choosing which list is read; a null name is
// refused before Open is tried.
template <typename Entry, typename ReadList>
std::vector<Entry> ReadFile(const char* fileName, ReadList read) {
    TGImporter reader;
    if (fileName == nullptr || !reader.Open(fileName)) {
        return {};
    }
    std::vector<Entry> entries = read(reader);
    reader.Close();
    return entries;
}

// Maps NaN or infinity to the fallback: a Beat read as infinity becomes 0.5.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

std::vector<MusicEntry> ReadMusicList(TGDataReader& reader) {
    std::vector<MusicEntry> entries;
    if (!reader.EnterElement("Musics")) {
        return entries;
    }
    while (reader.EnterElement("Music")) {
        MusicEntry entry;
        const bool named = ReadText(reader, "Name", entry.name);
        const bool filed = ReadText(reader, "Filename", entry.fileName);
        // Beat and Streamed are optional: their read results are ignored, and Finite still guards
        // Beat against a non-finite value.
        reader.ReadFloat("Beat", entry.beat);
        entry.beat = Finite(entry.beat, 0.5f);
        reader.ReadBool("Streamed", entry.streamed);
        // Every entered Music is left, kept or not, so the next EnterElement starts at the right
        // depth.
        reader.LeaveElement();
        // A Music without Name or Filename is skipped; past kMaxListEntries (1024), further
        // elements are still read and left but dropped.
        if (named && filed && entries.size() < kMaxListEntries) {
            entries.push_back(std::move(entry));
        }
    }
    reader.LeaveElement();
    return entries;
}

std::vector<SoundEntry> ReadSoundList(TGDataReader& reader) {
    std::vector<SoundEntry> entries;
    if (!reader.EnterElement("Sounds")) {
        return entries;
    }
    while (reader.EnterElement("Sound")) {
        SoundEntry entry;
        const bool named = ReadText(reader, "Name", entry.name);
        const bool filed = ReadText(reader, "Filename", entry.fileName);
        reader.ReadBool("InterfaceSound", entry.interfaceSound);
        reader.ReadFloat("MinDistance", entry.minDistance);
        reader.ReadFloat("MaxDistance", entry.maxDistance);
        // -1 means "no distance": FrontEndModule sets distances only when both differ from -1, so
        // one non-finite value disables both.
        entry.minDistance = Finite(entry.minDistance, -1.0f);
        entry.maxDistance = Finite(entry.maxDistance, -1.0f);
        reader.LeaveElement();
        if (named && filed && entries.size() < kMaxListEntries) {
            entries.push_back(std::move(entry));
        }
    }
    reader.LeaveElement();
    return entries;
}

std::vector<PlayGroupEntry> ReadPlayGroupList(TGDataReader& reader) {
    std::vector<PlayGroupEntry> groups;
    if (!reader.EnterElement("PlayGroups")) {
        return groups;
    }
    while (reader.EnterElement("PlayGroup")) {
        PlayGroupEntry group;
        const bool named = ReadText(reader, "Name", group.name);
        while (reader.EnterElement("Sound")) {
            PlayGroupEntry::Member member;
            const bool hasName = ReadText(reader, "Name", member.sound);
            // Unlike the other lists' floats, Chance is required: a member whose Chance is missing
            // or non-finite is skipped.
            const bool hasChance = reader.ReadFloat("Chance", member.chance) && std::isfinite(member.chance);
            reader.LeaveElement();
            if (hasName && hasChance && group.sounds.size() < kMaxListEntries) {
                group.sounds.push_back(std::move(member));
            }
        }
        reader.LeaveElement();
        // A named group is kept even when none of its members survived; each group holds at most
        // 1024 members.
        if (named && groups.size() < kMaxListEntries) {
            groups.push_back(std::move(group));
        }
    }
    // Leaves the root entered above; reached only when EnterElement("PlayGroups") succeeded.
    reader.LeaveElement();
    return groups;
}

std::vector<MusicEntry> ReadMusicFile(const char* fileName) {
    return ReadFile<MusicEntry>(fileName, [](TGDataReader& reader) { return ReadMusicList(reader); });
}

std::vector<SoundEntry> ReadSoundFile(const char* fileName) {
    return ReadFile<SoundEntry>(fileName, [](TGDataReader& reader) { return ReadSoundList(reader); });
}

std::vector<PlayGroupEntry> ReadPlayGroupFile(const char* fileName) {
    return ReadFile<PlayGroupEntry>(fileName, [](TGDataReader& reader) { return ReadPlayGroupList(reader); });
}

std::string ReadVersionText(TGDataReader& reader) {
    std::string version;
    if (reader.EnterElement("Build")) {
        // A missing or over-long Version leaves the result empty.
        ReadText(reader, "Version", version);
        reader.LeaveElement();
    }
    return version;
}

// Opened directly rather than through ReadFile because the result is one text, not a list.
std::string ReadVersionFile(const char* fileName) {
    TGImporter reader;
    if (fileName == nullptr || !reader.Open(fileName)) {
        return {};
    }
    std::string version = ReadVersionText(reader);
    reader.Close();
    return version;
}

int ReadPromoCount(TGDataReader& reader) {
    std::int32_t count = 0;
    if (reader.EnterElement("QuitPromo")) {
        reader.ReadInt("NumScreens", count);
        reader.LeaveElement();
    }
    // Held to 0..64: NumScreens 100 gives 64, -3 gives 0, and a missing element or key gives 0.
    return std::clamp(count, 0, kMaxPromoScreens);
}

int ReadPromoFile(const char* fileName) {
    TGImporter reader;
    if (fileName == nullptr || !reader.Open(fileName)) {
        return 0;
    }
    const int count = ReadPromoCount(reader);
    reader.Close();
    return count;
}
