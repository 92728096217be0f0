/*
 * Shows a dialog whose one bound button opens a web address and asks the dialog to close. The
 * address comes from the global settings and depends on the mode. Enter does nothing while the
 * dialog is active, so a second Enter binds nothing twice.
 */
#include "game/screens/front/BrowserDialog.h"

#include <string_view>

#include "game/screens/SceneManager.h"
#include "game/screens/ScreenHost.h"
#include "game/world/Globals.h"

namespace {

void OnBack(TGScene* scene, void*) { static_cast<BrowserDialog*>(scene)->Open(); }

}  // namespace

void BrowserDialog::Enter(SgCamera* camera) {
    if (IsActive()) {
        return;
    }
    GameScene::Enter(camera);
    LoadScreenLayout("UI/BrowserDialog.uix");
    BindButton("BackButton", &OnBack);
    if (mode_ == PRINT) {
        StartFrame("CertificateFrame");
    }
}

const char* BrowserDialog::GetAddress() const {
    const Globals& globals = Globals::Instance();
    // Only PRINT picks the certificate address; any other mode value gets the registration one.
    return mode_ == PRINT ? globals.certificateURL : globals.authenticateURL;
}

bool BrowserDialog::IsWebAddress(const char* address) {
    if (address == nullptr) {
        return false;
    }
    const std::string_view text(address);
    return text.starts_with("http://") || text.starts_with("https://");
}

void BrowserDialog::Open() {
    const char* address = GetAddress();
    // Only web pages are handed to the desktop: an address from the settings cannot start
    // anything else.
    if (IsWebAddress(address)) {
        GetManager().GetHost().LaunchBrowser(address);
    }
    RequestClose();
}
