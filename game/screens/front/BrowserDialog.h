#pragma once
// BrowserDialog: the dialog that opens the desktop's web browser on one of the game's two web
// addresses (registration, or the award certificate to print) and closes.

#include <cstdint>

#include "game/screens/GameScene.h"

class BrowserDialog : public GameScene {
public:
    static constexpr std::int32_t kIndex = 21;
    // Modes: the registration page, and the certificate to print.
    enum Mode : std::int32_t { REGISTER = 0, PRINT = 1 };

    explicit BrowserDialog(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "BrowserDialog"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    void SetMode(std::int32_t mode) { mode_ = mode; }
    std::int32_t GetMode() const { return mode_; }
    // Only when not shown already: the layout, "BackButton", and frame "CertificateFrame" in the
    // print mode.
    void Enter(SgCamera* camera) override;
    // Opens the mode's address when it is an http or https one, and closes.
    void Open();
    // The mode's address from the game settings.
    const char* GetAddress() const;
    static bool IsWebAddress(const char* address);

private:
    std::int32_t mode_ = REGISTER;
};
