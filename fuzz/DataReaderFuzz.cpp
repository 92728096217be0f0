// Feeds arbitrary bytes to the XML data reader with conversion on, reads them back from the twin
// it wrote, and checks that both give the same values; the bytes are also read as a twin.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/data/TGBinaryImporter.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/memory/TGMemory.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/support/FuzzTarget.h"

namespace data_reader_fuzz {

namespace {

// What one read gave: success, and the value as bytes.
struct Outcome {
    bool ok;
    std::string value;
    bool operator==(const Outcome&) const = default;
};

template <typename T>
std::string BytesOf(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A loader that tries every kind of read, nested elements and repeated ones.
void Load(TGDataReader& reader, std::vector<Outcome>& out) {
    static const TGEnumEntry kTable[] = {{"Easy", 0}, {"Medium", 1}, {"Hard", 2}, {nullptr, 0}};
    auto values = [&] {
        std::int32_t i = -1;
        std::uint32_t u = 7;
        std::uint16_t s = 9;
        float f = 0.5f;
        bool b = false;
        std::int32_t e = -3;
        const char* text = "default";
        char* copy = nullptr;
        bool ok = reader.ReadInt("I", i);
        out.push_back({ok, BytesOf(i)});
        ok = reader.ReadUInt("U", u);
        out.push_back({ok, BytesOf(u)});
        ok = reader.ReadShort("S", s);
        out.push_back({ok, BytesOf(s)});
        ok = reader.ReadFloat("F", f);
        out.push_back({ok, BytesOf(f)});
        ok = reader.ReadBool("B", b);
        out.push_back({ok, BytesOf(b)});
        ok = reader.ReadEnum("E", e, kTable);
        out.push_back({ok, BytesOf(e)});
        ok = reader.ReadString("T", text);
        out.push_back({ok, text != nullptr ? std::string(text) : "<null>"});
        ok = reader.ReadStringCopy("C", copy);
        out.push_back({ok, copy != nullptr ? std::string(copy) : "<null>"});
        TGFree(copy);
        const char* attribute = "none";
        ok = reader.ReadStringAttribute("A", attribute);
        out.push_back({ok, std::string(attribute)});
        float color[4] = {};
        ok = ReadColorElement(reader, "Color", color);
        out.push_back({ok, BytesOf(color)});
    };
    out.push_back({reader.EnterElement("R"), {}});
    values();
    for (int i = 0; i < 200 && reader.EnterElement("Item"); ++i) {
        out.push_back({true, {}});
        values();
        if (reader.EnterElement("Sub")) {
            values();
            reader.LeaveElement();
        }
        reader.LeaveElement();
    }
    values();
    reader.LeaveElement();
}

}  // namespace

// Refused inputs are traced; the messages would only slow the run down.
HALVORN_FUZZ_INITIALIZE(DataReaderFuzz)(int*, char***) {
    TGTrace::Shutdown();
    return 0;
}

HALVORN_FUZZ_TARGET(DataReaderFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    std::vector<std::uint8_t> bytes(data, data + size);

    std::vector<std::uint8_t> twin;
    std::vector<Outcome> fromXml;
    {
        TGBufferStream stream(static_cast<std::int32_t>(bytes.size()), bytes.data(), TGBufferStream::DIRECTION_READ,
                              false);
        TGXMLImporter xml;
        xml.SetConversion(TGXMLImporter::Conversion::TO_MEMORY, &twin);
        if (xml.OpenStream(stream, nullptr)) {
            Load(xml, fromXml);
            xml.Close();
            TGBinaryImporter binary;
            if (!binary.OpenBytes(twin)) {
                std::abort();
            }
            std::vector<Outcome> fromTwin;
            Load(binary, fromTwin);
            // Leaving reports differently at the outermost level; every value must agree.
            for (std::size_t i = 0; i < fromXml.size(); ++i) {
                if (i >= fromTwin.size() || (fromXml[i].ok && !(fromXml[i] == fromTwin[i])) ||
                    fromXml[i].ok != fromTwin[i].ok) {
                    std::abort();
                }
            }
        }
    }

    TGBinaryImporter raw;
    if (raw.OpenBytes(bytes)) {
        std::vector<Outcome> ignored;
        Load(raw, ignored);
    }
    return 0;
}

}  // namespace data_reader_fuzz
