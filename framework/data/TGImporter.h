#pragma once
// TGImporter: the data-file reader that loaders build on the stack; per file it reads the XML file
// or its binary twin.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/data/TGDataReader.h"

// Every read passes to the back end chosen by Open. In the read mode READ_XML_ONLY (the start
// value) the XML file is read; in READ_BINARY_OR_XML the twin is read when it is present and not
// older than the XML file. The switches "ReadOnlyXML" and "ReadBinaryOrXML" of the argument list
// set the mode at each construction. A twin whose read fails for a fault of its own (it is cut
// short or damaged) is dropped with a trace line: the XML file is opened, the reads made so far
// are made again on it (their values go nowhere), and that read and every later one come from
// the XML file. Texts from ReadString stay valid until Close either way.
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
    bool ReadStringAttribute(const char* name, const char*& value) override;

    // Most reads of a twin remembered for a change to the XML file; a twin found damaged after
    // more reads is only reported, and its reads fail.
    static constexpr std::size_t kMaxRememberedReads = 1u << 20;

private:
    // The kinds of call remembered while the twin is read.
    enum class Call : std::uint8_t {
        ENTER,
        LEAVE,
        ENUM,
        BOOL,
        SHORT,
        INT,
        UINT,
        FLOAT,
        STRING,
        STRING_COPY,
        STRING_ATTRIBUTE
    };
    struct RememberedCall {
        Call call;
        std::uint32_t name;   // index in names_, kNoIndex for a null name
        std::uint32_t table;  // index in tables_ (ReadEnum), kNoIndex for none
    };
    static constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

    // Whether the twin of `name` is tried first.
    static bool ShouldTryTwin(const char* name);

    // Makes the read on the back end; while the twin is read, remembers it, and when the twin
    // turns out damaged, changes to the XML file and makes the read there.
    template <typename Read>
    bool Forward(Call call, const char* name, const TGEnumEntry* table, Read&& read);
    void Remember(Call call, const char* name, const TGEnumEntry* table);
    bool ChangeToXml();
    void Replay(TGDataReader& reader) const;
    void Forget();

    TGDataReader* backEnd_ = nullptr;
    bool readingTwin_ = false;
    TGDataReader* droppedTwin_ = nullptr;  // kept for the texts it handed out
    std::string name_;                     // as given to Open, for the change to XML
    std::string twinName_;
    bool hasTwinName_ = false;
    std::vector<RememberedCall> calls_;
    bool tooManyCalls_ = false;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint32_t> nameIndex_;
    std::vector<std::string> tables_;  // enumeration tables packed: text, zero, 4 value bytes
    std::unordered_map<std::string, std::uint32_t> tableIndex_;
};
