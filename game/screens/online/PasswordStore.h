#pragma once
// PasswordStore: where a saved login password is kept, outside the settings file. The client
// uses the desktop's secret store; without one the password is never saved.

#include <string>

class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // True when a store answers, so the screen may offer to save the password.
    virtual bool IsAvailable() = 0;
    // The password saved for the user name; false when none.
    virtual bool Load(const std::u16string& userName, std::u16string& password) = 0;
    virtual bool Store(const std::u16string& userName, const std::u16string& password) = 0;
    virtual void Forget(const std::u16string& userName) = 0;
};
