/*
 * Runs the exit slideshow. Enter loads the layout, reads the picture count, hooks the finish
 * callbacks of the ShowBack and HideBack frames and shows picture 1. ShowPicture blocks the
 * pointer, loads the numbered texture into the background icon's sprite and starts ShowBack, whose
 * end unblocks the pointer. A click or release calls HidePicture, which starts HideBack, and its
 * end shows the next number. This loop runs until ShowPicture meets a number outside 1..count_ or
 * a missing file and asks the host to quit.
 */
#include "game/screens/front/QuitPromo.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/geometry/image/SgSourceTexture.h"
#include "framework/platform/TGDataName.h"
#include "game/screens/FrontEndData.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenHost.h"
#include "ui/UIDrawModule.h"
#include "ui/UIFrame.h"
#include "ui/UIIcon.h"
#include "ui/UISprite.h"

namespace {

// Finish callback of ShowBack: the picture is in, so clicks count again. The scene is reached
// through the frame because the callback's argument is null.
void OnShown(UIFrame* frame, void*) {
    if (auto* promo = dynamic_cast<QuitPromo*>(frame->GetScene()); promo != nullptr) {
        promo->SetPointerBlocked(false);
    }
}

// Finish callback of HideBack: it moves to the next number, and ShowPicture decides whether that
// ends the program.
void OnHidden(UIFrame* frame, void*) {
    if (auto* promo = dynamic_cast<QuitPromo*>(frame->GetScene()); promo != nullptr) {
        promo->ShowPicture(promo->GetPicture() + 1);
    }
}

// False when the name resolves to no path or to something that is not a regular file; the
// error_code overload keeps filesystem failures from throwing.
bool DataFileExists(const std::string& name) {
    const std::optional<std::string> path = TGDataName(name).ResolveDataPath();
    std::error_code error;
    return path.has_value() && std::filesystem::is_regular_file(*path, error);
}

}  // namespace

void QuitPromo::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/QuitPromo.uix");
    count_ = ReadPromoFile("QuitPromo.xml");
    if (UIFrame* shown = FindFrame("ShowBack"); shown != nullptr) {
        shown->SetFinishedCallback(&OnShown, nullptr);
    }
    if (UIFrame* hidden = FindFrame("HideBack"); hidden != nullptr) {
        hidden->SetFinishedCallback(&OnHidden, nullptr);
    }
    ShowPicture(1);
}

void QuitPromo::ShowPicture(std::int32_t picture) {
    picture_ = picture;
    // Blocked before anything else, so a click during the load or the fade-in cannot start a
    // second hide.
    SetPointerBlocked(true);
    const std::string name = "Textures/QuitPromo" + std::to_string(picture) + ".jpg";
    // Example: with count_ = 3, the third picture's hide calls ShowPicture(4), which quits; a
    // count_ of 0 quits on picture 1.
    if (picture < 1 || picture > count_ || !DataFileExists(name)) {
        GetManager().GetHost().Quit();
        return;
    }
    auto* background = dynamic_cast<UIIcon*>(FindControl("background"));
    UISprite* sprite = background != nullptr ? background->GetSprite() : nullptr;
    if (sprite != nullptr) {
        const SgSourceTexture::FormatPreferences preferences{2, 0, 3};
        SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromFile(name, preferences);
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        UIDrawModule::GetTextureSize(texture.Get(), width, height);
        sprite->SetImage(texture.Get(), 0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
        sprite->SetSize(background->GetWidth(), background->GetHeight());
        sprite->SetPosition(background->GetX(), background->GetY());
    }
    GetManager().GetHost().ResyncClock();
    // Without a ShowBack frame no finish callback will come, so the pointer is unblocked here or
    // it would stay blocked for good.
    if (StartFrame("ShowBack", kFrameSeconds) == nullptr) {
        SetPointerBlocked(false);
    }
}

void QuitPromo::HidePicture() {
    SetPointerBlocked(true);
    // Without a HideBack frame the next picture is shown at once, in place of OnHidden.
    if (StartFrame("HideBack", kFrameSeconds) == nullptr) {
        ShowPicture(picture_ + 1);
    }
}

void QuitPromo::HandlePointer(MouseCursor* cursor) {
    if (cursor == nullptr || IsPointerBlocked()) {
        return;
    }
    // Either of buttons 0 and 1, clicked or released, hides. The block set by HidePicture keeps
    // the release that follows a click from hiding a second time.
    if (cursor->GetButtonState(0) == MouseCursor::RELEASED || cursor->GetButtonState(1) == MouseCursor::RELEASED ||
        cursor->GetButtonState(0) == MouseCursor::CLICKED || cursor->GetButtonState(1) == MouseCursor::CLICKED) {
        HidePicture();
    }
}
