#pragma once
// MouseCursor: the game's own mouse pointer. Each frame it turns the pointer reading of the
// application into a position, a moved flag and one state per button for the screens, and draws a
// sprite chosen for the screen's resolution from "Data/cursor.xml". It also shows or hides the
// system's cursor.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object/SgPointer.h"

class ScreenHost;
class SgSourceTexture;
class TGDataReader;
class UISprite;

// Main thread only.
class MouseCursor {
public:
    // Button states of a frame.
    enum State : std::int32_t { IDLE = 0, PRESSED = 1, HELD = 2, RELEASED = 3, CLICKED = 4 };
    // A move is a change of at least this many pixels in x or y from the last counted position.
    static constexpr std::int32_t kMoveDistance = 3;
    // Most records read from a file.
    static constexpr std::size_t kMaxRecords = 64;

    // One resolution's sprite: the part (x, y, width, height) of a texture, drawn with the anchor
    // (the hot spot) at the pointer.
    struct Record {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::string texture;
        std::int32_t rect[4] = {0, 0, 0, 0};
        std::int32_t anchorX = 0;
        std::int32_t anchorY = 0;
        SgPointer<SgSourceTexture> image;
    };

    struct Button {
        float pressTime = -1.0f;
        float releaseTime = -1.0f;
        std::int32_t state = IDLE;
        bool down = false;
        bool wasDown = false;
    };

    // `host` outlives the pointer. No records until Load.
    explicit MouseCursor(ScreenHost& host);
    ~MouseCursor();
    MouseCursor(const MouseCursor&) = delete;
    MouseCursor& operator=(const MouseCursor&) = delete;

    // Reads the records of the data file (a missing file leaves none). A record without a
    // "Texture" that names a plain data file, or with a negative or over-large rectangle, is
    // skipped, and at most kMaxRecords are kept. Returns the number of records.
    std::size_t Load(const char* fileName = "Data/cursor.xml");
    // The same from an open reader positioned before "Cursor".
    std::size_t LoadFrom(TGDataReader& reader);

    // Per frame: position, button states, moved flag.
    void Update();
    // Draws the sprite of the screen's record at the pointer, unless switched off or the system
    // cursor is shown. UI drawing must be bound to a renderer.
    void Draw();

    void ShowSystemCursor();
    void HideSystemCursor();
    bool IsSystemCursorShown() const { return systemShown_; }
    void SetSpriteHidden(bool hidden) { spriteHidden_ = hidden; }
    bool IsSpriteHidden() const { return spriteHidden_; }

    // Makes every record's texture, each picture file once for all the records that name it; a
    // record whose texture cannot be made is dropped. And releases them.
    void CreateTextures();
    void ReleaseTextures();

    // The record for a screen size: of the records no wider and no taller than the screen, the
    // last one at least as wide and as tall as the one chosen before it; the first record when
    // none fits; null without records.
    const Record* ChooseRecord(std::int32_t screenWidth, std::int32_t screenHeight) const;

    std::int32_t GetX() const { return x_; }
    std::int32_t GetY() const { return y_; }
    bool HasMoved() const { return moved_; }
    std::int32_t GetButtonState(std::int32_t button) const;
    const Button& GetButton(std::int32_t button) const { return buttons_[button == 1 ? 1 : 0]; }
    const std::vector<Record>& GetRecords() const { return records_; }
    // The sprite last drawn (for tests): null before the first draw.
    const UISprite* GetSprite() const { return sprite_.get(); }

private:
    void UpdateButton(Button& button, bool down, std::int32_t releases, float now);

    ScreenHost& host_;
    std::vector<Record> records_;
    Button buttons_[2];
    std::unique_ptr<UISprite> sprite_;
    const Record* spriteRecord_ = nullptr;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
    bool moved_ = false;
    bool systemShown_ = false;
    bool spriteHidden_ = false;
};
