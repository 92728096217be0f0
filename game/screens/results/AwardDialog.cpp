/*
 * Walks the award list given by SetAwards, one entry per back-button press. Each valid award
 * number fills the name and description strings from the string table, swaps in its medal sprite
 * and centres the medal on the medal page. Once the list is used up, the dialog asks to close.
 */
#include "game/screens/results/AwardDialog.h"

#include <string>

#include "game/screens/SceneManager.h"
#include "game/screens/results/AwardEvaluator.h"
#include "ui/UIIcon.h"
#include "ui/UISprite.h"

namespace {

// The button callback receives the owning scene; Enter binds it only on this dialog, so the cast
// back to AwardDialog holds.
void OnAwardNext(TGScene* scene, void*) { static_cast<AwardDialog*>(scene)->Next(); }

}  // namespace

void AwardDialog::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/AwardDialog.uix");
    BindButton("BackButton", &OnAwardNext);
    // Resetting both counters restarts the list from its first award on every showing, even when
    // the same list was shown before.
    next_ = 0;
    shown_ = 0;
    ShowNextAward();
}

// next_ also moves past skipped numbers, so an invalid one is used up and never revisited: with
// the list {7, 2}, the first call skips 7 and shows award 2, and the second call returns false.
bool AwardDialog::ShowNextAward() {
    while (next_ < awards_.size()) {
        const std::int32_t award = awards_[next_++];
        if (award < 1 || award > AwardEvaluator::kAwardCount) {
            continue;
        }
        shown_ = award;
        const std::string number = std::to_string(award);
        SetStringFromTable("AwardDescString", ("adAward" + number + "Desc").c_str());
        SetStringFromTable("AwardString", ("adAward" + number).c_str());
        auto* medal = dynamic_cast<UIIcon*>(FindControl("MedalIcon"));
        if (medal != nullptr) {
            // The layout's icon set holds one medal per award.
            if (UISprite* sprite = CreateIconSprite("Medal" + number); sprite != nullptr) {
                medal->SetIcon(sprite);
            }
            if (const UIControl* page = FindControl("MedalPage"); page != nullptr) {
                // The offset is half the size difference: a page at x 100 with width 200 and a
                // 64-wide medal puts the medal at x 168.
                medal->SetPosition(page->GetX() + (page->GetWidth() - medal->GetWidth()) / 2,
                                   page->GetY() + (page->GetHeight() - medal->GetHeight()) / 2);
            }
        }
        return true;
    }
    return false;
}

void AwardDialog::Next() {
    // With an empty or all-invalid list, Enter shows nothing and the first press closes the
    // dialog.
    if (!ShowNextAward()) {
        RequestClose();
    }
}
