/*
 * Pages are frames named "Page<n>". ShowPage starts one and writes its 1-based number, and the
 * next button steps through them, wrapping to the first.
 */
#include "game/screens/PagedScene.h"

#include <string>

#include "game/screens/ScreenText.h"
#include "ui/UIString.h"

namespace {

void OnNext(TGScene* scene, void*) { static_cast<PagedScene*>(scene)->NextPage(); }

std::string PageFrame(std::int32_t page) { return "Page" + std::to_string(page); }

}  // namespace

PagedScene::PagedScene(SceneManager& manager, std::string numberControl)
    : GameScene(manager), numberControl_(std::move(numberControl)) {}

void PagedScene::StartPaging() {
    BindButton("NextButton", &OnNext);
    page_ = 0;
    ShowPage(0);
}

bool PagedScene::ShowPage(std::int32_t page) {
    // A missing page leaves page_ and the shown frame unchanged.
    if (FindFrame(PageFrame(page)) == nullptr) {
        return false;
    }
    page_ = page;
    StartFrame(PageFrame(page));
    if (UIString* number = FindString(numberControl_); number != nullptr) {
        number->SetText(FormatIntegers(GetText("lhPageNumber"), {page + 1}));
    }
    return true;
}

void PagedScene::NextPage() {
    // With Page0 to Page2, next on page 2 finds no Page3 and goes back to 0.
    if (!ShowPage(page_ + 1)) {
        ShowPage(0);
    }
}
