#include "framework/data/TGImporter.h"

#include <string_view>

#include "framework/config/CommandArgumentList.h"
#include "framework/data/TGBinaryImporter.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGFile.h"
#include "framework/resources/TGArchiveManager.h"

namespace {

std::uint8_t g_readMode = TGImporter::READ_XML_ONLY;

constexpr std::string_view kDataExtensions[] = {".xml", ".mix", ".mhx", ".odx", ".sdx", ".evx",
                                                ".efx", ".nfx", ".uix", ".fnx", ".sfx"};

}  // namespace

std::uint8_t TGImporter::GetReadMode() { return g_readMode; }

void TGImporter::SetReadMode(std::uint8_t mode) { g_readMode = mode; }

bool TGImporter::MakeTwinName(const char* name, std::string& twin)
{
    if (name == nullptr) {
        return false;
    }
    const std::string_view text(name);
    for (const std::string_view extension : kDataExtensions) {
        const std::size_t at = text.rfind(extension);
        if (at == std::string_view::npos) {
            continue;
        }
        // Only the first extension of the list that occurs counts, and it must end the name.
        if (at + extension.size() != text.size()) {
            return false;
        }
        twin.assign(text.substr(0, at));
        twin += extension == ".xml" ? std::string(".bin") : std::string(extension.substr(0, 3)) + "b";
        return true;
    }
    return false;
}

TGImporter::TGImporter()
{
    if (g_readMode == READ_BINARY_OR_XML) {
        if (CommandArgumentList::HasSwitch("ReadOnlyXML")) {
            g_readMode = READ_XML_ONLY;
        }
    } else if (g_readMode == READ_XML_ONLY && CommandArgumentList::HasSwitch("ReadBinaryOrXML")) {
        g_readMode = READ_BINARY_OR_XML;
    }
}

TGImporter::~TGImporter() { Close(); }

bool TGImporter::ShouldTryTwin(const char* name)
{
    if (g_readMode == READ_XML_ONLY) {
        return false;
    }
    std::string twin;
    if (!MakeTwinName(name, twin)) {
        return true;  // the binary open then fails for want of a twin name
    }
    TGArchiveManager& archives = TGArchiveManager::Instance();
    bool twinLoose = false;
    if (!archives.Exists(twin.c_str(), &twinLoose)) {
        return false;
    }
    if (!twinLoose) {
        return true;
    }
    bool xmlLoose = false;
    if (!archives.Exists(name, &xmlLoose) || !xmlLoose) {
        return true;
    }
    TGFileTime xmlTime;
    TGFileTime twinTime;
    const std::string xmlPath = archives.FindLooseFile(name);
    const std::string twinPath = archives.FindLooseFile(twin.c_str());
    if (!GetFileTime(xmlPath.c_str(), &xmlTime) || !GetFileTime(twinPath.c_str(), &twinTime)) {
        return true;
    }
    return !IsEarlierThan(twinTime, xmlTime);
}

bool TGImporter::Open(const char* name, const char* twinName)
{
    Close();
    if (ShouldTryTwin(name) || twinName != nullptr) {
        auto* binary = new TGBinaryImporter;
        if (binary->Open(twinName != nullptr ? twinName : name, twinName == nullptr)) {
            backEnd_ = binary;
            readingTwin_ = true;
            return true;
        }
        delete binary;
    }
    auto* xml = new TGXMLImporter;
    if (xml->Open(name, twinName)) {
        backEnd_ = xml;
        return true;
    }
    delete xml;
    return false;
}

void TGImporter::Close()
{
    delete backEnd_;
    backEnd_ = nullptr;
    readingTwin_ = false;
}

bool TGImporter::EnterElement(const char* name) { return backEnd_ != nullptr && backEnd_->EnterElement(name); }

bool TGImporter::LeaveElement() { return backEnd_ != nullptr && backEnd_->LeaveElement(); }

bool TGImporter::ReadEnum(const char* name, std::int32_t& value, const TGEnumEntry* table)
{
    return backEnd_ != nullptr && backEnd_->ReadEnum(name, value, table);
}

bool TGImporter::ReadBool(const char* name, bool& value) { return backEnd_ != nullptr && backEnd_->ReadBool(name, value); }

bool TGImporter::ReadShort(const char* name, std::uint16_t& value)
{
    return backEnd_ != nullptr && backEnd_->ReadShort(name, value);
}

bool TGImporter::ReadInt(const char* name, std::int32_t& value) { return backEnd_ != nullptr && backEnd_->ReadInt(name, value); }

bool TGImporter::ReadUInt(const char* name, std::uint32_t& value)
{
    return backEnd_ != nullptr && backEnd_->ReadUInt(name, value);
}

bool TGImporter::ReadFloat(const char* name, float& value) { return backEnd_ != nullptr && backEnd_->ReadFloat(name, value); }

bool TGImporter::ReadString(const char* name, const char*& value)
{
    return backEnd_ != nullptr && backEnd_->ReadString(name, value);
}

bool TGImporter::ReadStringCopy(const char* name, char*& value)
{
    return backEnd_ != nullptr && backEnd_->ReadStringCopy(name, value);
}
