/*
 * Fills the update dialog from the kind and listener stored by SetMessage, and routes its buttons
 * into Answer: Back and Yes answer true, No answers false.
 */
#include "game/screens/front/MessageDialog.h"

#include "game/screens/SceneManager.h"

namespace {

void OnOkay(TGScene* scene, void*) { static_cast<MessageDialog*>(scene)->Answer(true); }
void OnNo(TGScene* scene, void*) { static_cast<MessageDialog*>(scene)->Answer(false); }

}  // namespace

void MessageDialog::SetMessage(UpdateMessage kind, MessageDialogListener* listener) {
    kind_ = kind;
    listener_ = listener;
}

void MessageDialog::Enter(SgCamera* camera) {
    if (IsActive()) {
        return;
    }
    GameScene::Enter(camera);
    LoadScreenLayout("UI/MessageDialog.uix");
    BindButton("BackButton", &OnOkay);
    BindButton("YesButton", &OnOkay);
    BindButton("NoButton", &OnNo);
    // A kind with no table key leaves "MessageString" as the layout has it.
    const char* key = UpdateMessageKey(kind_);
    if (key != nullptr) {
        SetStringFromTable("MessageString", key);
    }
    if (kind_ == UpdateMessage::kCancelWarning) {
        StartFrame("YesNoFrame");
    }
}

void MessageDialog::Answer(bool yes) {
    // After the first answer has requested the close, later clicks are ignored, so the listener
    // hears at most one answer per showing.
    if (IsCloseRequested()) {
        return;
    }
    // Kind and listener are read before RequestClose and passed on afterwards.
    MessageDialogListener* listener = listener_;
    const UpdateMessage kind = kind_;
    RequestClose();
    if (listener != nullptr) {
        listener->OnMessageAnswer(kind, yes);
    }
}
