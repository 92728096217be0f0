#pragma once
// QuitPromo: the pictures shown on the way out: each fades in, waits for a click, fades out, and
// after the last one (or at a missing picture) the program ends.

#include <cstdint>

#include "game/screens/GameScene.h"

class QuitPromo : public GameScene {
public:
    static constexpr std::int32_t kIndex = 19;
    // The length of the frames that show and hide a picture.
    static constexpr float kFrameSeconds = 0.5f;

    explicit QuitPromo(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "QuitPromo"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // Layout, the number of pictures ("QuitPromo.xml"), picture 1.
    void Enter(SgCamera* camera) override;
    // A button released hides the picture; the end of that shows the next.
    void HandlePointer(MouseCursor* cursor) override;

    // Picture n (from 1): "Textures/QuitPromo<n>.jpg" shown, or the program ends past the last
    // picture or at a missing file. The pointer is blocked until the picture is in.
    void ShowPicture(std::int32_t picture);
    void HidePicture();
    std::int32_t GetPicture() const { return picture_; }
    std::int32_t GetPictureCount() const { return count_; }

private:
    std::int32_t count_ = 0;
    std::int32_t picture_ = 0;
};
