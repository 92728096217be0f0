#pragma once
// TGXMLImporter: the data-file reader over an XML file; it can write the file's binary twin while
// it reads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/TGDataReader.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
class XMLNode;
}  // namespace tinyxml2

class TGStream;

// Values are child elements with text. While converting, every successful read is recorded in the
// twin in read order, in runs of successful reads; the twin is written when the reader closes. A
// run longer than kMaxRun cannot be recorded, so such a twin is dropped (the XML stays in use).
class TGXMLImporter : public TGDataReader {
public:
    // Largest document read; a larger file is refused.
    static constexpr std::int32_t kMaxDocumentSize = 64 << 20;
    static constexpr std::uint32_t kMaxRun = 0xFFFF;
    // Most attributes one element may carry. Values are child elements, so data files need few;
    // the parser's attribute check costs the square of an element's attributes, so a document
    // with more is refused before it is parsed.
    static constexpr std::size_t kMaxAttributesPerElement = 64;

    // Whether the twin is written.
    enum class Conversion {
        FROM_SWITCH,  // when "ImporterConvertXMLToBinary" is in the argument list (the default)
        OFF,
        TO_MEMORY,  // into a caller's byte vector instead of a file
    };

    TGXMLImporter() = default;
    ~TGXMLImporter() override;
    TGXMLImporter(const TGXMLImporter&) = delete;
    TGXMLImporter& operator=(const TGXMLImporter&) = delete;

    // Sets how the next opened file converts; `memoryTwin` receives the twin (TO_MEMORY only).
    void SetConversion(Conversion mode, std::vector<std::uint8_t>* memoryTwin = nullptr);

    // Opens the file through the archive manager and parses it whole; `twinName` (or, when null,
    // the name of the file with its twin extension) is where the twin goes when converting.
    // False when the file is missing, too large or not well-formed XML.
    bool Open(const char* name, const char* twinName);
    // Parses from the stream's position to its end; the twin's name as for Open, made from the
    // stream's name when `twinName` is null.
    bool OpenStream(TGStream& stream, const char* twinName);
    bool IsOpen() const { return document_ != nullptr; }

    // Also writes the twin when converting.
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

    // The most attributes that one start tag of the document carries: its '=' signs outside
    // quoted values, comments, CDATA sections, declarations and end tags (never fewer than the
    // parser finds). One pass over the text.
    static std::size_t CountMostAttributes(std::string_view text);

private:
    // The element of the name at or after the cursor; null when there is none.
    tinyxml2::XMLElement* FindAtCursor(const char* name) const;
    // Finds the value element, moves the cursor past it and gives its text (null: none). False
    // when the element is missing (the run then ends).
    bool LookUpValue(const char* name, const char*& text);
    // A numeric read: the element's text, or false (run ended) without text.
    bool LookUpText(const char* name, const char*& text);

    void StartTwin(const std::string& twinName);
    void Record(const void* bytes, std::size_t size);
    void CountRead();
    void EndRun();
    void FinishTwin();

    tinyxml2::XMLDocument* document_ = nullptr;
    std::vector<tinyxml2::XMLNode*> stack_;  // elements entered, then the cursor (may be null)

    Conversion conversion_ = Conversion::FROM_SWITCH;
    std::vector<std::uint8_t>* memoryTwin_ = nullptr;
    bool converting_ = false;
    std::string twinPath_;
    std::vector<std::uint8_t> twin_;
    std::size_t pendingCount_ = 0;
    std::uint32_t runCount_ = 0;
};
