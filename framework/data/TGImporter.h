#pragma once
// TGImporter: the data-file reader that loaders build on the stack; per file it reads the XML file
// or its binary twin.

#include <cstdint>
#include <string>

#include "framework/data/TGDataReader.h"

// Every read passes to the back end chosen by Open. In the read mode READ_XML_ONLY (the start
// value) the XML file is read; in READ_BINARY_OR_XML the twin is read when it is present and not
// older than the XML file. The switches "ReadOnlyXML" and "ReadBinaryOrXML" of the argument list
// set the mode at each construction.
class TGImporter : public TGDataReader {
public:
    // Read modes.
    enum : std::uint8_t { READ_BINARY_OR_XML = 0, READ_XML_ONLY = 1 };

    // The process-wide read mode (main thread only).
    static std::uint8_t GetReadMode();
    static void SetReadMode(std::uint8_t mode);

    // Makes the twin's name: the first data extension of the list (".xml", ".mix", ".mhx",
    // ".odx", ".sdx", ".evx", ".efx", ".nfx", ".uix", ".fnx", ".sfx") found in the name, taken
    // at its last occurrence, must end the name; ".xml" becomes ".bin", the others keep their first
    // two letters and end in 'b' (".uix" to ".uib"). Case-sensitive. False (twin untouched) when
    // the name has no data extension or is null.
    static bool MakeTwinName(const char* name, std::string& twin);

    // Applies the switches to the read mode: in READ_BINARY_OR_XML "ReadOnlyXML" selects
    // READ_XML_ONLY; in READ_XML_ONLY "ReadBinaryOrXML" selects READ_BINARY_OR_XML.
    TGImporter();
    ~TGImporter() override;
    TGImporter(const TGImporter&) = delete;
    TGImporter& operator=(const TGImporter&) = delete;

    // Closes any back end, then opens the twin when it is to be tried or a twin name is given (the
    // given name, else the name's twin), else (or when that fails) the XML file, passing the twin
    // name on for conversion. False when nothing could be opened.
    bool Open(const char* name, const char* twinName = nullptr);
    // The back end in use; null while closed.
    TGDataReader* GetBackEnd() const { return backEnd_; }
    // True while the twin is being read.
    bool IsReadingTwin() const { return readingTwin_; }

    // Deletes the back end.
    void Close() override;
    bool EnterElement(const char* name) override;
    bool LeaveElement() override;
    bool ReadEnum(const char* name, std::int32_t& value, const TGEnumEntry* table) override;
    bool ReadBool(const char* name, bool& value) override;
    bool ReadShort(const char* name, std::uint16_t& value) override;
    bool ReadInt(const char* name, std::int32_t& value) override;
    bool ReadUInt(const char* name, std::uint32_t& value) override;
    bool ReadFloat(const char* name, float& value) override;
    bool ReadString(const char* name, const char*& value) override;
    bool ReadStringCopy(const char* name, char*& value) override;

private:
    // Whether the twin of `name` is tried first.
    static bool ShouldTryTwin(const char* name);

    TGDataReader* backEnd_ = nullptr;
    bool readingTwin_ = false;
};
