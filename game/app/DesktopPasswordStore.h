#pragma once
// DesktopPasswordStore: saved login passwords in the desktop's secret store, under the user name.
// Whether a store answers is asked once, on first use.

#include "game/screens/online/PasswordStore.h"

class DesktopPasswordStore : public PasswordStore {
public:
    bool IsAvailable() override;
    bool Load(const std::u16string& userName, std::u16string& password) override;
    bool Store(const std::u16string& userName, const std::u16string& password) override;
    void Forget(const std::u16string& userName) override;

private:
    bool asked_ = false;
    bool available_ = false;
};
