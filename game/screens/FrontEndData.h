#pragma once
// The front end's data lists: music tracks ("data/music.xml"), sounds ("data/sounds.xml") and
// play groups ("Data/PlayGroups.xml"), read into plain records that the front-end module hands
// to the sound library. Elements missing a required value are skipped; counts are capped.

#include <cstddef>
#include <string>
#include <vector>

class TGDataReader;

struct MusicEntry {
    std::string name;
    std::string fileName;
    float beat = 0.5f;
    bool streamed = true;
};

struct SoundEntry {
    std::string name;
    std::string fileName;
    bool interfaceSound = false;
    float minDistance = -1.0f;
    float maxDistance = -1.0f;
};

struct PlayGroupEntry {
    struct Member {
        std::string sound;
        float chance = 0.0f;
    };
    std::string name;
    std::vector<Member> sounds;
};

// Most elements of each list kept.
inline constexpr std::size_t kMaxListEntries = 1024;

// Each reads from a reader positioned before the list's root ("Musics", "Sounds", "PlayGroups").
std::vector<MusicEntry> ReadMusicList(TGDataReader& reader);
std::vector<SoundEntry> ReadSoundList(TGDataReader& reader);
std::vector<PlayGroupEntry> ReadPlayGroupList(TGDataReader& reader);

// The same from a data file; a file that cannot be opened gives an empty list.
std::vector<MusicEntry> ReadMusicFile(const char* fileName);
std::vector<SoundEntry> ReadSoundFile(const char* fileName);
std::vector<PlayGroupEntry> ReadPlayGroupFile(const char* fileName);

// "version.xml": the root "Build"'s "Version" text; empty when missing.
std::string ReadVersionText(TGDataReader& reader);
std::string ReadVersionFile(const char* fileName = "version.xml");
// "QuitPromo.xml": the root "QuitPromo"'s "NumScreens" (0 when missing, held to 0..64).
int ReadPromoCount(TGDataReader& reader);
int ReadPromoFile(const char* fileName = "QuitPromo.xml");
