/*
 * Stores, looks up and clears one password per user name in the desktop's secret service over the
 * session bus. All three calls match entries through the same schema and its single "user" string
 * attribute. Each call blocks until the service answers. Any error is freed and comes back only as
 * false.
 */
#include "platform/SecretStore.h"

#include <cstdlib>

#include "platform/posix/SecretApi.h"

namespace {

// Built once on first use and shared by lookup, store and clear, so all three address the same
// entries. The attribute slots left value-initialised stay zero, which ends the attribute list
// after "user".
const SecretSchema* PasswordSchema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "org.halvorn.Password";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

}  // namespace

namespace platform {

bool IsSecretStoreAvailable() {
    // Without a session bus there is no store; asking would try to start a bus of its own.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || bus[0] == '\0') {
        return false;
    }
    GError* error = nullptr;
    // The service reference is only a probe for a reachable store, and it is released again at
    // once.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (service == nullptr) {
        return false;
    }
    g_object_unref(service);
    return true;
}

bool LoadSecretPassword(const std::string& userName, std::string& password) {
    GError* error = nullptr;
    // The attribute list is name/value pairs ended by nullptr. Null comes back both for "no entry"
    // and on error, so both give false.
    gchar* found = secret_password_lookup_sync(PasswordSchema(), nullptr, &error, "user", userName.c_str(), nullptr);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (found == nullptr) {
        return false;
    }
    // Copied into the caller's string before the library's buffer is released.
    password = found;
    secret_password_free(found);
    return true;
}

bool StoreSecretPassword(const std::string& userName, const std::string& password) {
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(PasswordSchema(), SECRET_COLLECTION_DEFAULT, "Halvorn password", password.c_str(),
                                   nullptr, &error, "user", userName.c_str(), nullptr);
    // An error means failure even when a stored flag came back.
    if (error != nullptr) {
        g_error_free(error);
        return false;
    }
    return stored != FALSE;
}

bool ClearSecretPassword(const std::string& userName) {
    // Clearing answers false also when there was nothing to clear, so a missing library is told
    // apart here: nothing was cleared then.
    if (secret_api::secret_password_clear_syncPointer() == nullptr) {
        return false;
    }
    GError* error = nullptr;
    // The call's own result is ignored because it is also false when nothing matched. Only an
    // error counts as failure, so a user with no stored password still gives true.
    secret_password_clear_sync(PasswordSchema(), nullptr, &error, "user", userName.c_str(), nullptr);
    if (error != nullptr) {
        g_error_free(error);
        return false;
    }
    return true;
}

}  // namespace platform
