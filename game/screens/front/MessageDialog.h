#pragma once
// MessageDialog: the small dialog pushed over the title screen to report the self-update's steps
// and to ask the player: one text chosen by the message kind, an OK button, and Yes and No for the
// cancel warning. Every answer goes to the listener and closes the dialog.

#include <cstdint>

#include "game/screens/GameScene.h"
#include "game/screens/update/ClientUpdateView.h"

// Hears the player's answer: OK and Yes are true, No is false.
class MessageDialogListener {
public:
    virtual void OnMessageAnswer(UpdateMessage kind, bool yes) = 0;

protected:
    ~MessageDialogListener() = default;
};

class MessageDialog : public GameScene {
public:
    static constexpr std::int32_t kIndex = 23;

    explicit MessageDialog(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "MessageDialog"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // The kind shown by the next Enter and the listener of its answer (null: none).
    void SetMessage(UpdateMessage kind, MessageDialogListener* listener);
    UpdateMessage GetMessage() const { return kind_; }

    // Only when not already shown: the layout, the three buttons, the kind's text (the cancel
    // warning also starts frame "YesNoFrame").
    void Enter(SgCamera* camera) override;
    // The answer to the listener, then the dialog closes.
    void Answer(bool yes);

private:
    UpdateMessage kind_ = UpdateMessage::kUpToDate;
    MessageDialogListener* listener_ = nullptr;
};
