#include "framework/data/TGImporter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "framework/config/CommandArgumentList.h"
#include "framework/data/TGBinaryImporter.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"

namespace tg_importer_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;

TEST(TGImporterTest, TwinNames) {
    struct Case {
        const char* name;
        const char* twin;  // null: no data extension
    };
    const std::vector<Case> cases = {
        {"data/a.xml", "data/a.bin"},
        {"ui/x.uix", "ui/x.uib"},
        {"m.mix", "m.mib"},
        {"m.mhx", "m.mhb"},
        {"o.odx", "o.odb"},
        {"s.sdx", "s.sdb"},
        {"e.evx", "e.evb"},
        {"e.efx", "e.efb"},
        {"n.nfx", "n.nfb"},
        {"f.fnx", "f.fnb"},
        {"s.sfx", "s.sfb"},
        {"a.xml.bak", nullptr},
        {"A.XML", nullptr},
        {"x.xml/y.xml", "x.xml/y.bin"},
        {"a.xml.uix", nullptr},
        {"plain", nullptr},
        {".xml", ".bin"},
    };
    for (const Case& c : cases) {
        std::string twin = "untouched";
        EXPECT_EQ(TGImporter::MakeTwinName(c.name, twin), c.twin != nullptr) << c.name;
        EXPECT_EQ(twin, c.twin != nullptr ? c.twin : "untouched") << c.name;
    }
    std::string twin;
    EXPECT_FALSE(TGImporter::MakeTwinName(nullptr, twin));
}

// An installation folder with the manager mounted and a clean argument list.
class ImporterFixture : public ::testing::Test {
protected:
    ImporterFixture() : work_(dir_.Path()) {}
    void SetUp() override {
        CommandArgumentList::Clear();
        TGImporter::SetReadMode(TGImporter::READ_XML_ONLY);
        Mount();
    }
    void TearDown() override {
        CommandArgumentList::Clear();
        TGImporter::SetReadMode(TGImporter::READ_XML_ONLY);
        TGArchiveManager::Instance().Shutdown();
    }
    void Mount() { TGArchiveManager::Instance().MountArchives(); }
    std::string Base() const { return TGPlatform::Instance().GetBaseDirectory(); }
    // Twin of a file with one successful ReadInt of `value`.
    static std::string TwinOf(std::int32_t value) {
        // Enter root and ReadInt as one run of 2 reads, the value, then the final count.
        return halvorn::test::ByteBuilder().U16(2).I32(value).U16(0).Chars();
    }
    // Reads "<Data><Value>...</Value></Data>" and says where it came from.
    std::string Read(const std::string& name) {
        TGImporter importer;
        if (!importer.Open(name.c_str())) {
            return "none";
        }
        std::int32_t value = -1;
        importer.EnterElement("Data");
        importer.ReadInt("Value", value);
        return (importer.IsReadingTwin() ? "twin " : "xml ") + std::to_string(value);
    }
    static std::string Xml(int value) {
        return std::string("<Data><Value>") + std::to_string(value) + "</Value></Data>";
    }
    void SetTime(const std::string& name, int secondsFromNow) {
        fs::last_write_time(dir_.File(name), fs::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow));
    }

    TempDir dir_;
    ScopedWorkingDir work_;
};

TEST_F(ImporterFixture, SwitchesSetTheReadModeAtConstruction) {
    { TGImporter importer; }
    EXPECT_EQ(TGImporter::GetReadMode(), TGImporter::READ_XML_ONLY);
    CommandArgumentList::Parse("-readbinaryorxml", true);
    { TGImporter importer; }
    EXPECT_EQ(TGImporter::GetReadMode(), TGImporter::READ_BINARY_OR_XML);
    CommandArgumentList::Parse("-ReadBinaryOrXML -ReadOnlyXML", true);
    { TGImporter importer; }
    EXPECT_EQ(TGImporter::GetReadMode(), TGImporter::READ_XML_ONLY);  // from binary-or-XML: read-only wins
    { TGImporter importer; }
    EXPECT_EQ(TGImporter::GetReadMode(), TGImporter::READ_BINARY_OR_XML);  // and back again
}

TEST_F(ImporterFixture, TheTwinIsReadWhenCurrent) {
    dir_.Write("data/a.xml", Xml(1));
    dir_.Write("data/a.bin", TwinOf(2));
    SetTime("data/a.xml", -100);
    const std::string full = Base() + "data/a.xml";
    EXPECT_EQ(Read(full), "xml 1");  // XML only
    TGImporter::SetReadMode(TGImporter::READ_BINARY_OR_XML);
    EXPECT_EQ(Read(full), "twin 2");
    SetTime("data/a.bin", -100);  // same time
    EXPECT_EQ(Read(full), "twin 2");
    SetTime("data/a.xml", 0);  // the XML touched after the twin
    EXPECT_EQ(Read(full), "xml 1");
    fs::remove(dir_.File("data/a.bin"));
    EXPECT_EQ(Read(full), "xml 1");
    fs::remove(dir_.File("data/a.xml"));
    EXPECT_EQ(Read(full), "none");
}

TEST_F(ImporterFixture, TwinsInArchivesAreAlwaysCurrent) {
    TGImporter::SetReadMode(TGImporter::READ_BINARY_OR_XML);
    ASSERT_TRUE(halvorn::test::WriteZip(dir_.File("twins.zip"), {{"data/b.bin", TwinOf(3)}, {"data/c.xml", Xml(4)}}));
    dir_.Write("Archives.txt", "twins.zip\n");
    dir_.Write("data/b.xml", Xml(5));
    dir_.Write("data/c.bin", TwinOf(6));
    SetTime("data/c.bin", -100);
    Mount();
    EXPECT_EQ(Read(Base() + "data/b.xml"), "twin 3");  // twin in an archive
    EXPECT_EQ(Read(Base() + "data/c.xml"), "twin 6");  // XML in an archive, loose twin
    EXPECT_EQ(Read(Base() + "data/d.xml"), "none");
}

TEST_F(ImporterFixture, AGivenTwinNameIsTriedFirst) {
    dir_.Write("data/a.xml", Xml(1));
    dir_.Write("other.bin", TwinOf(8));
    TGImporter importer;
    ASSERT_TRUE(importer.Open((Base() + "data/a.xml").c_str(), "other.bin"));
    EXPECT_TRUE(importer.IsReadingTwin());
    importer.Close();
    ASSERT_TRUE(importer.Open((Base() + "data/a.xml").c_str(), "missing.bin"));
    EXPECT_FALSE(importer.IsReadingTwin());
}

TEST_F(ImporterFixture, ConvertingWritesTheTwinThatReadsTheSame) {
    dir_.Write("Data/Loose.xml", Xml(11));
    ASSERT_TRUE(halvorn::test::WriteZip(dir_.File("z.zip"), {{"packed/inner.xml", Xml(12)}}));
    dir_.Write("Archives.txt", "z.zip\n");
    Mount();
    CommandArgumentList::Parse("-ImporterConvertXMLToBinary", true);
    EXPECT_EQ(Read(Base() + "data/loose.xml"), "xml 11");
    EXPECT_EQ(Read(Base() + "packed/inner.xml"), "xml 12");
    EXPECT_EQ(TempDir::Read(dir_.File("Data/Loose.bin")), TwinOf(11));
    EXPECT_EQ(TempDir::Read(dir_.File("packed/inner.bin")), TwinOf(12));

    CommandArgumentList::Parse("-ReadBinaryOrXML", true);
    EXPECT_EQ(Read(Base() + "data/loose.xml"), "twin 11");
    EXPECT_EQ(Read(Base() + "packed/inner.xml"), "twin 12");
}

TEST_F(ImporterFixture, ClosedImportersReadNothing) {
    TGImporter importer;
    std::int32_t v = 3;
    const char* s = "x";
    EXPECT_FALSE(importer.Open(nullptr));
    EXPECT_FALSE(importer.EnterElement("Data"));
    EXPECT_FALSE(importer.ReadInt("Value", v));
    EXPECT_FALSE(importer.ReadString("Value", s));
    EXPECT_FALSE(importer.LeaveElement());
    EXPECT_EQ(v, 3);
    EXPECT_EQ(importer.GetBackEnd(), nullptr);
}

// The values of one loader over "data/m.xml", and where the last of them came from.
struct Loaded {
    std::int32_t a = -1;
    std::string text = "default";
    bool flag = false;
    float real = -1.0f;
    std::uint16_t small = 0;
    std::int32_t level = -1;
    bool twin = false;
    bool operator==(const Loaded&) const = default;
};

Loaded LoadMixed(const char* name) {
    static const TGEnumEntry kLevels[] = {{"Easy", 0}, {"Hard", 2}, {nullptr, 0}};
    Loaded loaded;
    TGImporter importer;
    if (!importer.Open(name)) {
        return loaded;
    }
    const char* text = nullptr;
    std::int32_t missing = 99;
    importer.EnterElement("Data");
    importer.ReadInt("A", loaded.a);
    importer.ReadString("T", text);
    importer.ReadBool("B", loaded.flag);
    importer.ReadFloat("F", loaded.real);
    importer.ReadInt("Missing", missing);  // fails: ends the first run
    importer.ReadShort("S", loaded.small);
    importer.ReadEnum("E", loaded.level, kLevels);
    importer.LeaveElement();
    // A text of the dropped twin stays valid until the importer closes.
    loaded.text = text != nullptr ? text : "<null>";
    loaded.twin = importer.IsReadingTwin();
    return loaded;
}

// A twin that is newer than its XML file but cut short anywhere inside its runs gives the values
// of the XML file, never the loader's defaults; the XML file takes over at the first read that
// runs past the twin's end. A twin missing only its final empty count still reads whole.
TEST_F(ImporterFixture, ACutShortTwinGivesWayToTheXmlFile) {
    dir_.Write("data/m.xml", "<Data><A>7</A><T>hello</T><B>true</B><F>2.5</F><S>513</S><E>Hard</E></Data>");
    // Run of five (enter, A, T, B, F), the failed read, run of two (S, E), the final count.
    std::string twin = {5, 0, 7, 0, 0, 0, 6, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 1, 0, 0, 0x20, 0x40};
    twin += std::string{2, 0, 1, 2, 2, 0, 0, 0} + std::string(2, '\0');
    const Loaded expected{7, "hello", true, 2.5f, 513, 2, false};
    const std::string name = Base() + "data/m.xml";
    TGImporter::SetReadMode(TGImporter::READ_BINARY_OR_XML);

    dir_.Write("data/m.bin", twin);
    SetTime("data/m.xml", -100);
    Loaded whole = expected;
    whole.twin = true;
    EXPECT_EQ(LoadMixed(name.c_str()), whole);

    for (std::size_t length = 2; length < twin.size(); ++length) {
        dir_.Write("data/m.bin", twin.substr(0, length));
        SetTime("data/m.xml", -100);
        Loaded cut = expected;
        cut.twin = length >= twin.size() - 2;
        EXPECT_EQ(LoadMixed(name.c_str()), cut) << "twin cut to " << length << " bytes";
    }

    // Converting while the XML file takes over writes the whole twin again.
    CommandArgumentList::Parse("-ImporterConvertXMLToBinary", true);
    dir_.Write("data/m.bin", twin.substr(0, 12));
    SetTime("data/m.xml", -100);
    EXPECT_EQ(LoadMixed(name.c_str()), expected);
    EXPECT_EQ(TempDir::Read(dir_.File("data/m.bin")), twin);
}

// Text records that lie about their length or lack their terminator are damage too.
TEST_F(ImporterFixture, MalformedTextRecordsGiveWayToTheXmlFile) {
    dir_.Write("data/m.xml", "<Data><A>7</A><T>hello</T><B>true</B><F>2.5</F><S>513</S><E>Hard</E></Data>");
    const std::string head = {5, 0, 7, 0, 0, 0};
    const std::string tail = std::string{1, 0, 0, 0x20, 0x40, 2, 0, 1, 2, 2, 0, 0, 0} + std::string(2, '\0');
    const std::string name = Base() + "data/m.xml";
    TGImporter::SetReadMode(TGImporter::READ_BINARY_OR_XML);
    for (const std::string& text : {std::string{'\xFF', '\xFF', '\xFF', '\xFF'},                // negative length
                                    std::string{6, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 'X'},      // no terminator
                                    std::string{0x70, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0}}) {  // past the end
        dir_.Write("data/m.bin", head + text + tail);
        SetTime("data/m.xml", -100);
        EXPECT_EQ(LoadMixed(name.c_str()), (Loaded{7, "hello", true, 2.5f, 513, 2, false}));
    }
}

}  // namespace

TEST_F(ImporterFixture, AttributesOfTheEnteredElementReadTheSameFromTheTwin) {
    dir_.Write("data/h.xml", "<List Kind=\"top\"><Item Name=\"One\" URL=\"http://h/1\"/><Item Name=\"Two\"/></List>");
    const std::string full = Base() + "data/h.xml";
    // Outside any element, attributes in any order, a missing one, the end of the list.
    auto read = [&] {
        TGImporter importer;
        if (!importer.Open(full.c_str())) {
            return std::string("none");
        }
        std::string out = importer.IsReadingTwin() ? "twin" : "xml";
        auto attribute = [&](const char* name) {
            const char* value = "-";
            const bool found = importer.ReadStringAttribute(name, value);
            out += std::string("|") + (found ? value : "-");
        };
        attribute("Kind");
        importer.EnterElement("List");
        attribute("Kind");
        while (importer.EnterElement("Item")) {
            attribute("URL");
            attribute("Name");
            importer.LeaveElement();
        }
        return out;
    };
    CommandArgumentList::Parse("-ImporterConvertXMLToBinary", true);
    EXPECT_EQ(read(), "xml|-|top|http://h/1|One|-|Two");
    CommandArgumentList::Parse("-ReadBinaryOrXML", true);
    EXPECT_EQ(read(), "twin|-|top|http://h/1|One|-|Two");
}

TEST(TGBinaryImporterAttributes, ARecordWithoutTextIsADamagedTwin) {
    // Enter, then an attribute whose record holds no text (length 0), which the XML reader never
    // writes for an attribute.
    const std::string twin = halvorn::test::ByteBuilder().U16(2).I32(0).U16(0).Chars();
    TGBinaryImporter binary;
    ASSERT_TRUE(binary.OpenBytes(std::span(reinterpret_cast<const std::uint8_t*>(twin.data()), twin.size())));
    ASSERT_TRUE(binary.EnterElement("List"));
    const char* value = "kept";
    EXPECT_FALSE(binary.ReadStringAttribute("Name", value));
    EXPECT_STREQ(value, "kept");
    EXPECT_TRUE(binary.IsDamaged());
}

}  // namespace tg_importer_test
