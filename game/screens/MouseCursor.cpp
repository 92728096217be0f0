/*
 * Loads pointer sprite records from a data file, checking each one. Per frame, it turns the host's
 * pointer reading into a position, a moved flag and a state for each of two buttons. Draw picks
 * the record that fits the screen and reuses one sprite while that record stays chosen.
 * CreateTextures must run before Draw shows anything, since records without an image are skipped,
 * and ReleaseTextures undoes it.
 */
#include "game/screens/MouseCursor.h"

#include <algorithm>
#include <utility>

#include "engine/geometry/image/SgSourceTexture.h"
#include "framework/data/TGImporter.h"
#include "framework/platform/TGDataName.h"
#include "game/screens/ScreenHost.h"
#include "ui/UIDraw.h"
#include "ui/UISprite.h"

namespace {

constexpr std::int32_t kMaxRectValue = 4096;
constexpr std::size_t kMaxTextureName = 128;

bool ReadPair(TGDataReader& reader, const char* name, std::int32_t& x, std::int32_t& y) {
    // A missing element leaves x and y as they were, which is 0 for a new record; LoadFrom ignores
    // the result.
    if (!reader.EnterElement(name)) {
        return false;
    }
    reader.ReadInt("x", x);
    reader.ReadInt("y", y);
    reader.LeaveElement();
    return true;
}

bool InRange(std::int32_t value) { return value >= 0 && value <= kMaxRectValue; }

}  // namespace

MouseCursor::MouseCursor(ScreenHost& host) : host_(host) {}

MouseCursor::~MouseCursor() {
    if (sprite_ != nullptr) {
        sprite_->Release();
    }
}

std::size_t MouseCursor::Load(const char* fileName) {
    TGImporter reader;
    if (fileName == nullptr || !reader.Open(fileName)) {
        // Load appends: earlier records stay, and the returned count includes them.
        return records_.size();
    }
    LoadFrom(reader);
    reader.Close();
    return records_.size();
}

std::size_t MouseCursor::LoadFrom(TGDataReader& reader) {
    if (!reader.EnterElement("Cursor")) {
        return records_.size();
    }
    while (reader.EnterElement("ResolutionData")) {
        Record record;
        ReadPair(reader, "Resolution", record.width, record.height);
        const char* texture = nullptr;
        const bool named = reader.ReadString("Texture", texture) && texture != nullptr && *texture != '\0';
        ReadPair(reader, "Position", record.rect[0], record.rect[1]);
        ReadPair(reader, "Size", record.rect[2], record.rect[3]);
        ReadPair(reader, "Anchor", record.anchorX, record.anchorY);
        // The element is left before any check, so a rejected record still moves the reader on to
        // the next one.
        reader.LeaveElement();
        bool usable = named && std::string_view(texture).size() <= kMaxTextureName;
        for (const std::int32_t value : record.rect) {
            usable = usable && InRange(value);
        }
        usable = usable && InRange(record.anchorX) && InRange(record.anchorY);
        if (usable) {
            // The texture string is copied only once the record passes the other checks.
            record.texture = texture;
            usable = TGDataName("Textures/" + record.texture).IsValid();
        }
        // Records past kMaxRecords are still read, only not kept.
        if (usable && records_.size() < kMaxRecords) {
            records_.push_back(std::move(record));
        }
    }
    reader.LeaveElement();
    return records_.size();
}

// --- Per frame ------------------------------------------------------------------------------------

void MouseCursor::Update() {
    const PointerReading reading = host_.ReadPointer();
    x_ = reading.x;
    y_ = reading.y;
    const float now = host_.GetTime();
    for (int i = 0; i < 2; ++i) {
        UpdateButton(buttons_[i], reading.down[i], reading.releases[i], now);
    }
    // The 64-bit differences cannot overflow. Example: with the last counted x at 100, x 102 is no
    // move and 100 stays the base. x 103 then counts and becomes the base, so slow drift still
    // adds up to moves.
    const std::int64_t dx = static_cast<std::int64_t>(x_) - lastX_;
    const std::int64_t dy = static_cast<std::int64_t>(y_) - lastY_;
    moved_ = dx >= kMoveDistance || dx <= -kMoveDistance || dy >= kMoveDistance || dy <= -kMoveDistance;
    if (moved_) {
        lastX_ = x_;
        lastY_ = y_;
    }
}

void MouseCursor::UpdateButton(Button& button, bool down, std::int32_t releases, float now) {
    const bool previous = button.down;
    button.wasDown = previous;
    button.down = down;
    // Down now and before gives HELD; just down gives PRESSED; just up gives RELEASED. Up in both
    // frames but with a release reported gives CLICKED, a press and release within one frame,
    // timed 0.01 s apart.
    if (previous && down) {
        button.state = HELD;
    } else if (!previous && down) {
        button.pressTime = now;
        button.state = PRESSED;
    } else if (previous) {
        button.releaseTime = now;
        button.state = RELEASED;
    } else if (releases > 0) {
        button.state = CLICKED;
        button.releaseTime = now;
        button.pressTime = now - 0.01f;
    } else {
        button.state = IDLE;
    }
}

std::int32_t MouseCursor::GetButtonState(std::int32_t button) const {
    // Any other index reads as IDLE.
    return button == 0 || button == 1 ? buttons_[button].state : IDLE;
}

// --- Drawing --------------------------------------------------------------------------------------

const MouseCursor::Record* MouseCursor::ChooseRecord(std::int32_t screenWidth, std::int32_t screenHeight) const {
    if (records_.empty()) {
        return nullptr;
    }
    // Example at 1280x720 with records 1920x1080, 800x600, 1024x768 and 1280x720: the first does
    // not fit but stands, 800x600 replaces it, 1024x768 is too tall, and 1280x720 is at least as
    // large and wins.
    const Record* chosen = &records_.front();
    for (std::size_t i = 1; i < records_.size(); ++i) {
        const Record& record = records_[i];
        if (record.width > screenWidth || record.height > screenHeight) {
            continue;
        }
        // The first record stands even when it does not fit; a fitting one then replaces it.
        const bool chosenFits = chosen->width <= screenWidth && chosen->height <= screenHeight;
        // A fitting record that is wider but shorter than the chosen one does not replace it.
        if (!chosenFits || (record.width >= chosen->width && record.height >= chosen->height)) {
            chosen = &record;
        }
    }
    return chosen;
}

void MouseCursor::Draw() {
    if (spriteHidden_ || systemShown_) {
        return;
    }
    const Record* record = ChooseRecord(UIDraw::GetScreenWidth(), UIDraw::GetScreenHeight());
    if (record == nullptr || record->image == nullptr) {
        return;
    }
    if (sprite_ == nullptr) {
        sprite_ = std::make_unique<UISprite>();
    }
    // The image is set only when the chosen record changes, such as after a resolution change.
    if (spriteRecord_ != record) {
        sprite_->SetImage(record->image.Get(), record->rect[0], record->rect[1], record->rect[2], record->rect[3]);
        sprite_->SetSize(record->rect[2], record->rect[3]);
        spriteRecord_ = record;
    }
    sprite_->SetPosition(x_ - record->anchorX, y_ - record->anchorY);
    sprite_->Draw();
}

void MouseCursor::ShowSystemCursor() {
    // The host is told only on a change.
    if (!systemShown_) {
        systemShown_ = true;
        host_.ShowSystemCursor(true);
    }
}

void MouseCursor::HideSystemCursor() {
    if (systemShown_) {
        systemShown_ = false;
        host_.ShowSystemCursor(false);
    }
}

void MouseCursor::CreateTextures() {
    const SgSourceTexture::FormatPreferences preferences{2, 0, 3};
    // Records usually cut their sprites from one picture: each file is made once and shared, and a
    // file that cannot be made is not tried again for the next record that names it.
    std::vector<std::pair<std::string, SgPointer<SgSourceTexture>>> made;
    for (Record& record : records_) {
        const std::string name = TGDataName("Textures/" + record.texture).GetText();
        const auto earlier =
            std::find_if(made.begin(), made.end(), [&](const auto& file) { return file.first == name; });
        // A record already holding an image keeps it rather than taking the shared one.
        if (earlier != made.end()) {
            if (record.image == nullptr) {
                record.image = earlier->second;
            }
            continue;
        }
        // The first record naming a file supplies the shared image, its own if it already had one.
        if (record.image == nullptr) {
            record.image = SgSourceTexture::CreateFromFile("Textures/" + record.texture, preferences);
        }
        made.emplace_back(name, record.image);
    }
    // A record whose picture cannot be made is dropped, so the pointer is chosen from the others
    // rather than drawn from nothing.
    std::erase_if(records_, [](const Record& record) { return record.image == nullptr; });
    // spriteRecord_ points into records_, which erase_if may have shifted, so Draw must set the
    // image again.
    spriteRecord_ = nullptr;
}

void MouseCursor::ReleaseTextures() {
    if (sprite_ != nullptr) {
        sprite_->Release();
        sprite_.reset();
    }
    spriteRecord_ = nullptr;
    // The records stay but without images, so Draw shows nothing until CreateTextures runs again.
    for (Record& record : records_) {
        record.image = nullptr;
    }
}
