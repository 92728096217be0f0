#pragma once
// TGBinaryImporter: the data-file reader over a binary twin, which holds the values a loader read
// from the XML file, in the order it read them.

#include <cstdint>
#include <span>
#include <vector>

#include "framework/data/TGDataReader.h"

class TGStream;

// A twin is a 16-bit count of successful reads, that many value records, the count of the next
// run, and so on; a failed read of the loader that made it sits between two runs. Each read takes
// one unit of the current count and its record; when the count is used up the next count is
// loaded and the read fails, as it did when the twin was made. Element names are not stored, so
// the twin only fits a loader that asks for the same sequence of reads. All values little-endian.
class TGBinaryImporter : public TGDataReader {
public:
    // Largest twin read; a larger file is refused.
    static constexpr std::int32_t kMaxTwinSize = 64 << 20;

    TGBinaryImporter() = default;
    ~TGBinaryImporter() override;
    TGBinaryImporter(const TGBinaryImporter&) = delete;
    TGBinaryImporter& operator=(const TGBinaryImporter&) = delete;

    // Opens a twin through the archive manager and reads it whole: `name` itself, or with
    // `makeTwinName` the twin of the data file `name` (false when the name has no data
    // extension). False when the file is missing, too large or shorter than its first count.
    bool Open(const char* name, bool makeTwinName);
    // The same over the stream's bytes from its position to its end (the stream stays open).
    bool OpenStream(TGStream& stream);
    // The same over bytes in memory (copied).
    bool OpenBytes(std::span<const std::uint8_t> bytes);
    bool IsOpen() const { return open_; }
    // True once a read failed for a fault of the twin itself: a count or a record lies past the
    // end of the data, or a text record is malformed. A whole twin never does this for the
    // loader that made it, so a damaged twin is one cut short or altered.
    bool IsDamaged() const { return damaged_; }

    void Close() override;
    // Takes one unit of the count; reads nothing.
    bool EnterElement(const char* name) override;
    // Always true; reads nothing.
    bool LeaveElement() override;
    bool ReadEnum(const char* name, std::int32_t& value, const TGEnumEntry* table) override;
    bool ReadBool(const char* name, bool& value) override;
    bool ReadShort(const char* name, std::uint16_t& value) override;
    bool ReadInt(const char* name, std::int32_t& value) override;
    bool ReadUInt(const char* name, std::uint32_t& value) override;
    bool ReadFloat(const char* name, float& value) override;
    // A text record: a signed 32-bit length that counts the terminating zero, then the bytes; a
    // length of 0 is an element without text (null). A record whose length is negative, runs past
    // the end of the twin or does not end in a zero byte fails the read.
    bool ReadString(const char* name, const char*& value) override;
    bool ReadStringCopy(const char* name, char*& value) override;
    bool ReadStringAttribute(const char* name, const char*& value) override;

private:
    // Takes one unit of the count; false (loading the next count) when the run is used up.
    bool TakeUnit();
    bool ReadBytes(void* out, std::size_t size);
    bool ReadText(const char*& text, bool& hasText);

    bool open_ = false;
    bool damaged_ = false;
    std::vector<std::uint8_t> data_;
    std::size_t position_ = 0;
    std::uint16_t runCounter_ = 0;
    std::vector<char*> strings_;  // texts handed out by ReadString, freed at Close
};
