/*
 * Keeps login passwords in the platform's secret store, keyed by the user name converted to UTF-8
 * through ToUtf8. Each operation checks whether the store answers and returns false, or does
 * nothing, when it does not. Load turns the stored UTF-8 text back into UTF-16.
 */
#include "game/app/DesktopPasswordStore.h"

#include <string>

#include "framework/text/TGString.h"
#include "game/screens/SettingsSection.h"
#include "platform/SecretStore.h"
#include "platform/Utf8.h"

namespace {

std::string ToUtf8(const std::u16string& text) { return SettingsSectionName(TGString(text.c_str())); }

}  // namespace

bool DesktopPasswordStore::IsAvailable() {
    // The platform is asked only once per object; later calls reuse the answer, a negative one
    // included.
    if (!asked_) {
        available_ = platform::IsSecretStoreAvailable();
        asked_ = true;
    }
    return available_;
}

bool DesktopPasswordStore::Load(const std::u16string& userName, std::u16string& password) {
    std::string stored;
    if (!IsAvailable() || !platform::LoadSecretPassword(ToUtf8(userName), stored)) {
        return false;
    }
    std::u16string decoded;
    std::size_t at = 0;
    std::uint32_t code = 0;
    // Decodes one code point per pass and appends it as UTF-16; `at` is advanced by DecodeUtf8.
    while (at < stored.size()) {
        if (!platform::DecodeUtf8(stored, &at, &code)) {
            return false;  // not a password this program stored
        }
        platform::AppendUtf16(decoded, code);
    }
    // Assigned only after the whole text decoded, so any failure above leaves the caller's
    // password untouched.
    password = decoded;
    return true;
}

bool DesktopPasswordStore::Store(const std::u16string& userName, const std::u16string& password) {
    return IsAvailable() && platform::StoreSecretPassword(ToUtf8(userName), ToUtf8(password));
}

void DesktopPasswordStore::Forget(const std::u16string& userName) {
    if (IsAvailable()) {
        platform::ClearSecretPassword(ToUtf8(userName));
    }
}
