// The mouse pointer: button states of a frame, the three-pixel move rule, the cursor records read
// from their file, the record chosen for a screen size, and records whose picture cannot be made
// dropped.

#include "game/screens/MouseCursor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "tests/support/FakeScreenHost.h"
#include "tests/support/RecordingRenderer.h"

namespace mouse_cursor_test {

namespace {

using halvorn::test::FakeScreenHost;

std::size_t LoadCursorXml(MouseCursor& cursor, std::string xml) {
    TGBufferStream stream(static_cast<std::int32_t>(xml.size()), xml.data(), TGBufferStream::DIRECTION_READ, false);
    stream.SetName("cursor.xml");
    TGXMLImporter reader;
    if (!reader.OpenStream(stream, nullptr)) {
        return 0;
    }
    const std::size_t count = cursor.LoadFrom(reader);
    reader.Close();
    return count;
}

std::string Record(int width, int height, const char* texture, int x = 0, int size = 16) {
    std::string record = "<ResolutionData><Resolution><x>" + std::to_string(width) + "</x><y>" +
                         std::to_string(height) + "</y></Resolution>";
    if (texture != nullptr) {
        record += std::string("<Texture>") + texture + "</Texture>";
    }
    record += "<Position><x>" + std::to_string(x) + "</x><y>0</y></Position><Size><x>" + std::to_string(size) +
              "</x><y>" + std::to_string(size) + "</y></Size><Anchor><x>1</x><y>2</y></Anchor></ResolutionData>";
    return record;
}

TEST(MouseCursorButtons, StatesFollowTheDownBitAndTheFramesClicks) {
    FakeScreenHost host;
    MouseCursor cursor(host);
    struct Step {
        bool down;
        int releases;
        std::int32_t expected;
    };
    const Step steps[] = {
        {false, 0, MouseCursor::IDLE},     {true, 0, MouseCursor::PRESSED}, {true, 0, MouseCursor::HELD},
        {false, 1, MouseCursor::RELEASED}, {false, 0, MouseCursor::IDLE},   {false, 1, MouseCursor::CLICKED},
        {false, 0, MouseCursor::IDLE},
    };
    int frame = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(frame++);
        host.time = static_cast<float>(frame);
        host.pointer.down[1] = step.down;
        host.pointer.releases[1] = step.releases;
        cursor.Update();
        EXPECT_EQ(cursor.GetButtonState(1), step.expected);
        EXPECT_EQ(cursor.GetButtonState(0), MouseCursor::IDLE);
    }
    // The click of frame 5 (time 6) was pressed and released within it.
    EXPECT_FLOAT_EQ(cursor.GetButton(1).releaseTime, 6.0f);
    EXPECT_FLOAT_EQ(cursor.GetButton(1).pressTime, 5.99f);
}

TEST(MouseCursorButtons, MovesCountFromThreePixelsOff) {
    FakeScreenHost host;
    MouseCursor cursor(host);
    struct Step {
        int x, y;
        bool moved;
    };
    // Each move is measured from the last position that counted.
    const Step steps[] = {{2, 2, false}, {0, 0, false}, {3, 0, true}, {5, 2, false}, {5, 5, true}, {3, 3, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.x * 100 + step.y);
        host.MoveTo(step.x, step.y);
        cursor.Update();
        EXPECT_EQ(cursor.HasMoved(), step.moved);
        EXPECT_EQ(cursor.GetX(), step.x);
    }
}

TEST(MouseCursorRecords, TheLargestRecordThatFitsIsChosen) {
    FakeScreenHost host;
    MouseCursor cursor(host);
    ASSERT_EQ(LoadCursorXml(cursor, "<Cursor>" + Record(640, 480, "ui.tga", 0) + Record(800, 600, "ui.tga", 16) +
                                        Record(1024, 768, "ui.tga", 32) + "</Cursor>"),
              3u);
    struct Case {
        int width, height;
        int chosenWidth;
    };
    const Case cases[] = {{800, 600, 800}, {640, 480, 640},  {1024, 768, 1024}, {1280, 1024, 1024},
                          {320, 240, 640}, {1024, 600, 800}, {800, 768, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 10000 + c.height);
        const MouseCursor::Record* record = cursor.ChooseRecord(c.width, c.height);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->width, c.chosenWidth);
    }
    const MouseCursor::Record& second = cursor.GetRecords()[1];
    EXPECT_EQ(second.texture, "ui.tga");
    EXPECT_EQ(second.rect[0], 16);
    EXPECT_EQ(second.rect[2], 16);
    EXPECT_EQ(second.anchorX, 1);
    EXPECT_EQ(second.anchorY, 2);
}

TEST(MouseCursorRecords, UnusableRecordsAreSkipped) {
    FakeScreenHost host;
    MouseCursor cursor(host);
    EXPECT_EQ(LoadCursorXml(cursor, "<Cursor>" + Record(640, 480, nullptr) + Record(640, 480, "../secret.tga") +
                                        Record(640, 480, "ui.tga", -5) + Record(640, 480, "ui.tga", 0, 100000) +
                                        Record(640, 480, "ui.tga") + "</Cursor>"),
              1u);
    MouseCursor none(host);
    EXPECT_EQ(none.Load("no/such/cursor.xml"), 0u);
    EXPECT_EQ(none.ChooseRecord(800, 600), nullptr);
}

// A renderer that cannot make the textures of files named "missing...", and counts what it is
// asked to make.
class PickyRenderer : public halvorn::test::RecordingRenderer {
public:
    bool PrecacheSourceTexture(SgSourceTexture* texture) override {
        const char* name = texture != nullptr ? texture->GetFileName() : nullptr;
        ++asked[name != nullptr ? name : ""];
        return name == nullptr || std::string_view(name).find("missing") == std::string_view::npos;
    }
    std::map<std::string, int> asked;
};

// A record whose texture cannot be made is dropped when the textures are made, so the pointer is
// drawn from the records that remain.
TEST(MouseCursorRecords, ARecordWhosePictureCannotBeMadeIsDropped) {
    SgPointer<PickyRenderer> renderer(new PickyRenderer);
    FakeScreenHost host;
    MouseCursor cursor(host);
    ASSERT_EQ(LoadCursorXml(cursor, "<Cursor>" + Record(640, 480, "missing.tga") + Record(800, 600, "pointer.tga") +
                                        Record(1024, 768, "missing2.tga") + "</Cursor>"),
              3u);
    cursor.CreateTextures();
    ASSERT_EQ(cursor.GetRecords().size(), 1u);
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}}) {
        const MouseCursor::Record* record = cursor.ChooseRecord(width, height);
        ASSERT_NE(record, nullptr) << width;
        EXPECT_EQ(record->texture, "pointer.tga") << width;
        EXPECT_NE(record->image, nullptr) << width;
    }
    // Made again (as after a reset of the device): the same record stays.
    cursor.ReleaseTextures();
    cursor.CreateTextures();
    EXPECT_EQ(cursor.GetRecords().size(), 1u);
}

// The records of one picture file share one texture: the file is made once however many screen
// sizes cut their sprite from it (a name differing in letter case is the same file), and a file
// that cannot be made is tried once.
TEST(MouseCursorRecords, RecordsOfOnePictureShareOneTexture) {
    SgPointer<PickyRenderer> renderer(new PickyRenderer);
    FakeScreenHost host;
    MouseCursor cursor(host);
    ASSERT_EQ(
        LoadCursorXml(cursor, "<Cursor>" + Record(640, 480, "ui.tga", 0) + Record(800, 600, "missing.tga") +
                                  Record(800, 600, "UI.tga", 16) + Record(1024, 768, "ui.tga", 32) +
                                  Record(1280, 1024, "other.tga") + Record(1600, 1200, "missing.tga") + "</Cursor>"),
        6u);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        renderer->asked.clear();
        cursor.CreateTextures();
        // The second time the records of the missing file are gone.
        std::map<std::string, int> once{{"Textures/ui.tga", 1}, {"Textures/other.tga", 1}};
        if (pass == 0) {
            once["Textures/missing.tga"] = 1;
        }
        EXPECT_EQ(renderer->asked, once);
        const auto& records = cursor.GetRecords();
        ASSERT_EQ(records.size(), 4u);
        EXPECT_NE(records[0].image, nullptr);
        EXPECT_EQ(records[1].image, records[0].image);
        EXPECT_EQ(records[2].image, records[0].image);
        EXPECT_NE(records[3].image, records[0].image);
        // Each record keeps its own part of the shared picture.
        EXPECT_EQ(records[2].rect[0], 32);
        // Made again after a release (as after a reset of the device): once more, shared again.
        cursor.ReleaseTextures();
    }
}

TEST(MouseCursorSystem, TheSystemCursorChangesOnlyOnAChange) {
    FakeScreenHost host;
    MouseCursor cursor(host);
    host.systemCursor = true;  // marks a call
    cursor.HideSystemCursor();
    EXPECT_TRUE(host.systemCursor) << "already hidden: no call";
    cursor.ShowSystemCursor();
    EXPECT_TRUE(cursor.IsSystemCursorShown());
    cursor.HideSystemCursor();
    EXPECT_FALSE(host.systemCursor);
}

}  // namespace

}  // namespace mouse_cursor_test
