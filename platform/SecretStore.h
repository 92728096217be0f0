#pragma once
// The desktop's secret store (the Secret Service, through libsecret): the saved password of a
// user name of this game. Every call answers false when no store is running or it refuses.

#include <string>

namespace platform {

// True when a secret store answers on the session bus.
bool IsSecretStoreAvailable();
// The password saved for the user name; false when there is none or no store answers.
bool LoadSecretPassword(const std::string& userName, std::string& password);
// Saves (replacing) the password of the user name.
bool StoreSecretPassword(const std::string& userName, const std::string& password);
// Forgets the password of the user name; true when none is kept afterwards.
bool ClearSecretPassword(const std::string& userName);

}  // namespace platform
