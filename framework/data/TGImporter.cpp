/*
 * Picks a back end for each data file and forwards every TGDataReader call to it: the binary twin
 * when the read mode and file times allow, otherwise the XML file. While the twin is being read,
 * each call that did not find it damaged is recorded compactly as a call kind, an interned name
 * and, for enums, a packed table. When a read finds the twin damaged, ChangeToXml opens the XML
 * file and replays the record to put its cursor in the same place. The read is then made again
 * there, so the loader carries on as long as the XML file opens. The read mode is shared by the
 * whole process.
 */
#include "framework/data/TGImporter.h"

#include <cstring>
#include <string_view>

#include "framework/config/CommandArgumentList.h"
#include "framework/data/TGBinaryImporter.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGFile.h"
#include "framework/memory/TGMemory.h"
#include "framework/resources/TGArchiveManager.h"
#include "framework/trace/TGTrace.h"

namespace {

// Changed only by SetReadMode or by the switches checked when an importer is built.
std::uint8_t g_readMode = TGImporter::READ_XML_ONLY;

// MakeTwinName searches these in this order.
constexpr std::string_view kDataExtensions[] = {".xml", ".mix", ".mhx", ".odx", ".sdx", ".evx",
                                                ".efx", ".nfx", ".uix", ".fnx", ".sfx"};

}  // namespace

std::uint8_t TGImporter::GetReadMode() { return g_readMode; }

void TGImporter::SetReadMode(std::uint8_t mode) { g_readMode = mode; }

// Examples: "a/b.xml" gives "a/b.bin", and "ui/menu.uix" gives "ui/menu.uib" (the first three
// characters of the extension plus "b"). "map.xml.old" gives false, because ".xml" is found but
// does not end the name.
bool TGImporter::MakeTwinName(const char* name, std::string& twin) {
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

// Each mode checks only one switch: READ_BINARY_OR_XML drops to XML-only with "ReadOnlyXML", and
// READ_XML_ONLY turns twins on with "ReadBinaryOrXML". Any other mode is left as set, and the
// change lasts for every later importer.
TGImporter::TGImporter() {
    if (g_readMode == READ_BINARY_OR_XML) {
        if (CommandArgumentList::HasSwitch("ReadOnlyXML")) {
            g_readMode = READ_XML_ONLY;
        }
    } else if (g_readMode == READ_XML_ONLY && CommandArgumentList::HasSwitch("ReadBinaryOrXML")) {
        g_readMode = READ_BINARY_OR_XML;
    }
}

TGImporter::~TGImporter() { Close(); }

// Gives false in XML-only mode or when no twin exists. Gives true when the twin lies inside an
// archive, when the XML file is missing or not loose, or when either loose file's time cannot be
// read. With both files loose, the twin is tried unless it is older than the XML file.
bool TGImporter::ShouldTryTwin(const char* name) {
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
    // Equal times count as current, so the twin is used.
    return !IsEarlierThan(twinTime, xmlTime);
}

// An explicit twinName is opened exactly as given, even in XML-only mode; otherwise the twin name
// is derived from `name`. The names are stored first because ChangeToXml reopens the XML file with
// them. When the binary open fails for any reason, the XML file is opened with the same arguments.
bool TGImporter::Open(const char* name, const char* twinName) {
    Close();
    name_ = name != nullptr ? name : "";
    hasTwinName_ = twinName != nullptr;
    twinName_ = hasTwinName_ ? twinName : "";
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

void TGImporter::Close() {
    // Deleting a back end frees the texts its ReadString handed out. That is why droppedTwin_
    // lives until here: texts the loader got before a switch to XML still point into it.
    delete backEnd_;
    backEnd_ = nullptr;
    delete droppedTwin_;
    droppedTwin_ = nullptr;
    readingTwin_ = false;
    Forget();
    tooManyCalls_ = false;
}

void TGImporter::Forget() {
    calls_.clear();
    calls_.shrink_to_fit();
    names_.clear();
    nameIndex_.clear();
    tables_.clear();
    tableIndex_.clear();
}

template <typename Read>
bool TGImporter::Forward(Call call, const char* name, const TGEnumEntry* table, Read&& read) {
    if (backEnd_ == nullptr) {
        return false;
    }
    if (!readingTwin_) {
        return read(*backEnd_);
    }
    // A read that finds the twin damaged fails without touching the caller's value, so the same
    // read can be made again on the XML file.
    const bool done = read(*backEnd_);
    // readingTwin_ is set only together with a TGBinaryImporter back end, which this cast relies
    // on.
    if (!static_cast<TGBinaryImporter*>(backEnd_)->IsDamaged()) {
        Remember(call, name, table);
        return done;
    }
    // The damaged read itself is never remembered. The replay stops just before it, and it is then
    // made again on the XML reader with the caller's value still untouched.
    return ChangeToXml() && read(*backEnd_);
}

// Once the limit is hit the record is thrown away and nothing more is remembered for this file, so
// any later damage ends in a failed ChangeToXml instead of a replay.
void TGImporter::Remember(Call call, const char* name, const TGEnumEntry* table) {
    if (tooManyCalls_) {
        return;
    }
    if (calls_.size() >= kMaxRememberedReads) {
        tooManyCalls_ = true;
        Forget();
        return;
    }
    RememberedCall remembered{call, kNoIndex, kNoIndex};
    if (name != nullptr) {
        // Names are interned: each distinct name is stored once in names_, and calls refer to it
        // by index.
        const auto [at, added] = nameIndex_.try_emplace(name, static_cast<std::uint32_t>(names_.size()));
        if (added) {
            names_.push_back(at->first);
        }
        remembered.name = at->second;
    }
    if (call == Call::ENUM && table != nullptr) {
        // The table is copied: a loader's table need not outlive the read.
        std::string packed;
        // Each entry packs as its text, a zero byte, then its value in four little-endian bytes,
        // so {"On", 258} becomes 'O','n',0,2,1,0,0. Equal tables share one index through
        // tableIndex_.
        for (const TGEnumEntry* entry = table; entry->text != nullptr; ++entry) {
            packed += entry->text;
            packed += '\0';
            const auto value = static_cast<std::uint32_t>(entry->value);
            for (int i = 0; i < 4; ++i) {
                packed += static_cast<char>(value >> (8 * i));
            }
        }
        const auto [at, added] = tableIndex_.try_emplace(packed, static_cast<std::uint32_t>(tables_.size()));
        if (added) {
            tables_.push_back(packed);
        }
        remembered.table = at->second;
    }
    calls_.push_back(remembered);
}

bool TGImporter::ChangeToXml() {
    // The twin is parked rather than deleted, so its texts stay valid until Close. With backEnd_
    // null, every later read fails unless the XML open below succeeds.
    droppedTwin_ = backEnd_;
    backEnd_ = nullptr;
    readingTwin_ = false;
    if (tooManyCalls_) {
        TGTRACE(
            TGASSETMANAGER,
            "TGImporter: the twin of %s ends early or is damaged, after too many reads to go on with the XML file\n",
            name_.c_str());
        Forget();
        return false;
    }
    TGTRACE(TGASSETMANAGER, "TGImporter: the twin of %s ends early or is damaged; the XML file is read instead\n",
            name_.c_str());
    auto* xml = new TGXMLImporter;
    if (!xml->Open(name_.c_str(), hasTwinName_ ? twinName_.c_str() : nullptr)) {
        delete xml;
        Forget();
        return false;
    }
    backEnd_ = xml;
    // The record is still needed here and is forgotten only after the replay; the results of the
    // replayed calls are ignored.
    Replay(*xml);
    Forget();
    return true;
}

void TGImporter::Replay(TGDataReader& reader) const {
    // Tables are unpacked first into arrays ending in a null entry. Their texts point into
    // tables_, which stays unchanged until the Forget that follows the replay.
    std::vector<std::vector<TGEnumEntry>> tables;
    for (const std::string& packed : tables_) {
        std::vector<TGEnumEntry>& entries = tables.emplace_back();
        for (std::size_t at = 0; at < packed.size();) {
            const char* text = packed.c_str() + at;
            at += std::strlen(text) + 1;
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i) {
                // This reverses Remember's packing, least significant byte first.
                value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(packed[at + i])) << (8 * i);
            }
            at += 4;
            entries.push_back({text, static_cast<std::int32_t>(value)});
        }
        entries.push_back({nullptr, 0});
    }
    for (const RememberedCall& c : calls_) {
        // kNoIndex marks a call made with a null name, and the replay passes null again.
        const char* name = c.name == kNoIndex ? nullptr : names_[c.name].c_str();
        switch (c.call) {
            case Call::ENTER:
                reader.EnterElement(name);
                break;
            case Call::LEAVE:
                reader.LeaveElement();
                break;
            case Call::ENUM: {
                std::int32_t value = 0;
                // A call recorded without a table is replayed with a null table.
                reader.ReadEnum(name, value, c.table == kNoIndex ? nullptr : tables[c.table].data());
                break;
            }
            case Call::BOOL: {
                bool value = false;
                reader.ReadBool(name, value);
                break;
            }
            case Call::SHORT: {
                std::uint16_t value = 0;
                reader.ReadShort(name, value);
                break;
            }
            case Call::INT: {
                std::int32_t value = 0;
                reader.ReadInt(name, value);
                break;
            }
            case Call::UINT: {
                std::uint32_t value = 0;
                reader.ReadUInt(name, value);
                break;
            }
            case Call::FLOAT: {
                float value = 0.0f;
                reader.ReadFloat(name, value);
                break;
            }
            case Call::STRING: {
                const char* value = nullptr;
                reader.ReadString(name, value);
                break;
            }
            case Call::STRING_COPY: {
                char* value = nullptr;
                reader.ReadStringCopy(name, value);
                // The copy made during the replay is freed at once, since no loader owns it.
                TGFree(value);
                break;
            }
            case Call::STRING_ATTRIBUTE: {
                const char* value = nullptr;
                reader.ReadStringAttribute(name, value);
                break;
            }
        }
    }
}

bool TGImporter::EnterElement(const char* name) {
    return Forward(Call::ENTER, name, nullptr, [&](TGDataReader& r) { return r.EnterElement(name); });
}

bool TGImporter::LeaveElement() {
    return Forward(Call::LEAVE, nullptr, nullptr, [&](TGDataReader& r) { return r.LeaveElement(); });
}

// Only ReadEnum passes a table to Forward, so only enum calls get a packed table remembered.
bool TGImporter::ReadEnum(const char* name, std::int32_t& value, const TGEnumEntry* table) {
    return Forward(Call::ENUM, name, table, [&](TGDataReader& r) { return r.ReadEnum(name, value, table); });
}

bool TGImporter::ReadBool(const char* name, bool& value) {
    return Forward(Call::BOOL, name, nullptr, [&](TGDataReader& r) { return r.ReadBool(name, value); });
}

bool TGImporter::ReadShort(const char* name, std::uint16_t& value) {
    return Forward(Call::SHORT, name, nullptr, [&](TGDataReader& r) { return r.ReadShort(name, value); });
}

bool TGImporter::ReadInt(const char* name, std::int32_t& value) {
    return Forward(Call::INT, name, nullptr, [&](TGDataReader& r) { return r.ReadInt(name, value); });
}

bool TGImporter::ReadUInt(const char* name, std::uint32_t& value) {
    return Forward(Call::UINT, name, nullptr, [&](TGDataReader& r) { return r.ReadUInt(name, value); });
}

bool TGImporter::ReadFloat(const char* name, float& value) {
    return Forward(Call::FLOAT, name, nullptr, [&](TGDataReader& r) { return r.ReadFloat(name, value); });
}

bool TGImporter::ReadString(const char* name, const char*& value) {
    return Forward(Call::STRING, name, nullptr, [&](TGDataReader& r) { return r.ReadString(name, value); });
}

bool TGImporter::ReadStringCopy(const char* name, char*& value) {
    return Forward(Call::STRING_COPY, name, nullptr, [&](TGDataReader& r) { return r.ReadStringCopy(name, value); });
}

bool TGImporter::ReadStringAttribute(const char* name, const char*& value) {
    return Forward(Call::STRING_ATTRIBUTE, name, nullptr,
                   [&](TGDataReader& r) { return r.ReadStringAttribute(name, value); });
}
