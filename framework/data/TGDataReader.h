#pragma once
// TGDataReader: the interface through which every loader reads its data file: named elements are
// entered and left, and typed values are read by the name of their element.

#include <cstdint>

// One entry of a table of enumeration texts; a table ends with an entry whose text is null.
struct TGEnumEntry {
    const char* text;
    std::int32_t value;
};

// Reads move forward only: a lookup starts at the cursor (the element where the previous read
// ended) and takes the first element of the name from there on, so a loader reads its values in
// the order the file holds them. Every typed read returns false and leaves its out value as the
// caller set it when the value is missing, so the caller's value is the default.
class TGDataReader {
public:
    virtual ~TGDataReader() = default;

    // Releases the file; afterwards every read fails. Texts from ReadString die here.
    virtual void Close() = 0;
    // Moves into the next element of the name: its children become the place of the following
    // reads. False (nothing moves) when no element of the name follows the cursor.
    virtual bool EnterElement(const char* name) = 0;
    // Moves back out of the element last entered, to the place just after it, so that entering
    // the same name again finds the next element of that name. False at the outermost level.
    virtual bool LeaveElement() = 0;

    // The value of the named element's text, converted: ReadEnum compares the text exactly with
    // each text of the table and takes the first match's value (no match or an empty table
    // fails); ReadBool takes "true" and "false", else whether the number is not zero; ReadShort,
    // ReadInt and ReadUInt read a decimal number (leading blanks and a sign allowed, reading stops
    // at the first other character, no digits give 0); ReadFloat reads a decimal real. An element
    // without text fails these reads.
    virtual bool ReadEnum(const char* name, std::int32_t& value, const TGEnumEntry* table) = 0;
    virtual bool ReadBool(const char* name, bool& value) = 0;
    virtual bool ReadShort(const char* name, std::uint16_t& value) = 0;
    virtual bool ReadInt(const char* name, std::int32_t& value) = 0;
    virtual bool ReadUInt(const char* name, std::uint32_t& value) = 0;
    virtual bool ReadFloat(const char* name, float& value) = 0;
    // The element's text, kept by the reader until Close; null (and true) for an element without
    // text.
    virtual bool ReadString(const char* name, const char*& value) = 0;
    // As ReadString, into a new TGMalloc copy that the caller owns (free it with TGFree). On
    // success the caller's previous copy is freed first and an element without text gives null;
    // on failure the previous copy stays.
    virtual bool ReadStringCopy(const char* name, char*& value) = 0;
    // The text of the attribute `name` of the element last entered, kept by the reader until
    // Close; the cursor does not move, so the element's attributes may be read in any order
    // before or between the reads of its children. False (value untouched) at the outermost
    // level or when the element has no such attribute.
    virtual bool ReadStringAttribute(const char* name, const char*& value) = 0;
};

// Reads a colour element: enters `name`, reads "R", "G", "B" and "A" with ReadUInt, stores each
// times 1/255 as red, green, blue and alpha, and leaves the element. False as soon as a step
// fails; the remaining reads are not made and the element is not left then.
bool ReadColorElement(TGDataReader& reader, const char* name, float (&color)[4]);
