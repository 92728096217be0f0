#pragma once
// PagedScene: a screen that shows one of its pages at a time (frames "Page0", "Page1", ...) with
// the page number in a STRING, "NextButton" moving on and wrapping to the first page after the
// last.

#include <cstdint>
#include <string>

#include "game/screens/GameScene.h"

class PagedScene : public GameScene {
public:
    // `numberControl`: the STRING that shows "lhPageNumber" filled with the page number.
    PagedScene(SceneManager& manager, std::string numberControl);

    // Starts the page's frame and writes its number; false when the layout has no such page.
    bool ShowPage(std::int32_t page);
    // The next page, or the first after the last.
    void NextPage();
    std::int32_t GetPage() const { return page_; }

protected:
    // Binds "NextButton" and shows the first page; call after loading the layout.
    void StartPaging();

private:
    std::string numberControl_;
    std::int32_t page_ = 0;
};
