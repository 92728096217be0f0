/*
 * Reads popup descriptions from an XML tree. A Popups root holds Popup elements, and each gives
 * names, a cell size, optional MouthShapes with chin angles, and PhonemeMapping children.
 * ReadBytes and ReadFile each open an importer, over memory or a file, run Read and close it
 * again. Results are appended to the caller's vector.
 */
#include "game/screens/hud/PopupFile.h"

#include <cmath>
#include <cstdlib>

#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"

namespace {

// A missing attribute or a null value gives an empty string.
std::string AttributeText(TGDataReader& reader, const char* name) {
    const char* value = nullptr;
    return reader.ReadStringAttribute(name, value) && value != nullptr ? std::string(value) : std::string();
}

// Text that does not parse reads as 0, and an infinite or NaN value also becomes 0.
float AttributeFloat(TGDataReader& reader, const char* name) {
    const std::string text = AttributeText(reader, name);
    const float value = std::strtof(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0f;
}

void ReadPopupShapes(TGDataReader& reader, PopupDesc& set) {
    if (!reader.EnterElement("MouthShapes")) {
        return;
    }
    // Once the limit is reached, further MouthShape elements are left unread, and the matching
    // LeaveElement below still closes MouthShapes.
    while (set.chinDegrees.size() < PopupFile::kMaxMouthShapes && reader.EnterElement("MouthShape")) {
        set.chinDegrees.push_back(AttributeFloat(reader, "ChinRot"));
        reader.LeaveElement();
    }
    reader.LeaveElement();
}

void ReadPopupMappings(TGDataReader& reader, PopupDesc& set) {
    while (set.mappings.size() < PopupFile::kMaxMappings && reader.EnterElement("PhonemeMapping")) {
        set.mappings.push_back(
            static_cast<std::int32_t>(std::strtol(AttributeText(reader, "MouthShape").c_str(), nullptr, 10)));
        reader.LeaveElement();
    }
}

}  // namespace

bool PopupFile::Read(TGDataReader& reader, std::vector<PopupDesc>& sets) {
    if (!reader.EnterElement("Popups")) {
        return false;
    }
    // The limit counts sets already in the caller's vector, since it is never cleared.
    while (sets.size() < kMaxSets && reader.EnterElement("Popup")) {
        PopupDesc set;
        set.name = AttributeText(reader, "Name");
        set.fileName = AttributeText(reader, "Filename");
        set.mouthName = AttributeText(reader, "MouthName");
        set.cellWidth = AttributeFloat(reader, "UOffset");
        set.cellHeight = AttributeFloat(reader, "VOffset");
        ReadPopupShapes(reader, set);
        ReadPopupMappings(reader, set);
        reader.LeaveElement();
        // A Popup without a name is read in full but dropped.
        if (!set.name.empty()) {
            sets.push_back(std::move(set));
        }
    }
    reader.LeaveElement();
    // Returns true even when no Popup was found.
    return true;
}

bool PopupFile::ReadBytes(std::span<const std::uint8_t> bytes, std::vector<PopupDesc>& sets) {
    // Empty input, and input beyond the importer's limit, are refused before the size is cast to a
    // 32-bit count.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(TGXMLImporter::kMaxDocumentSize)) {
        return false;
    }
    // The stream reads from the caller's bytes and never writes them.
    TGBufferStream stream(static_cast<std::int32_t>(bytes.size()), const_cast<std::uint8_t*>(bytes.data()),
                          TGBufferStream::DIRECTION_READ, false);
    stream.SetName("Popup.xml");
    TGXMLImporter reader;
    reader.SetConversion(TGXMLImporter::Conversion::OFF);
    if (!reader.OpenStream(stream, nullptr)) {
        return false;
    }
    const bool read = Read(reader, sets);
    // The importer is closed whether or not Read succeeded.
    reader.Close();
    return read;
}

bool PopupFile::ReadFile(const char* fileName, std::vector<PopupDesc>& sets) {
    TGXMLImporter reader;
    // A null file name fails before any open is tried.
    if (fileName == nullptr || !reader.Open(fileName, nullptr)) {
        return false;
    }
    const bool read = Read(reader, sets);
    reader.Close();
    return read;
}
