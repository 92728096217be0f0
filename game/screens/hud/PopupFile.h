#pragma once
// PopupFile: the talking-head sets of "data/Popup.xml": root "Popups", one "Popup" element per
// set with the attributes "Name", "Filename" (the head's scene), "MouthName" (the mouth mesh),
// "UOffset" and "VOffset" (a mouth cell's size in texels), its "MouthShapes" with one
// "MouthShape" each ("ChinRot", degrees) and its "PhonemeMapping" elements ("MouthShape"), the
// k-th mapping for phoneme k.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TGDataReader;

struct PopupDesc {
    std::string name;
    std::string fileName;
    std::string mouthName;
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    std::vector<float> chinDegrees;
    std::vector<std::int32_t> mappings;
};

class PopupFile {
public:
    static constexpr std::size_t kMaxSets = 64;
    static constexpr std::size_t kMaxMouthShapes = 32;
    static constexpr std::size_t kMaxMappings = 256;

    // Reads the sets from a reader positioned before "Popups"; false without that root. A set
    // without a name is skipped; shapes past 32 and mappings past 256 are not read.
    static bool Read(TGDataReader& reader, std::vector<PopupDesc>& sets);
    // The same over the bytes of a file.
    static bool ReadBytes(std::span<const std::uint8_t> bytes, std::vector<PopupDesc>& sets);
    // The same from a file through the data files.
    static bool ReadFile(const char* fileName, std::vector<PopupDesc>& sets);
};
