#pragma once
// libsecret for the platform layer's sources: include this in place of <libsecret/secret.h>.
// libsecret is opened on the first call of one of the functions below (the GLib functions come
// with it); without it each reports failure as libsecret itself does.

#include <libsecret/secret.h>

#include "platform/LazyLibrary.h"

namespace platform::secret_api {

inline ::platform::LazyLibrary& SecretLibrary() {
    static ::platform::LazyLibrary library("libsecret-1.so.0");
    return library;
}

PLATFORM_LAZY_FUNCTION(SecretLibrary, secret_service_get_sync, nullptr)
PLATFORM_LAZY_FUNCTION(SecretLibrary, secret_password_lookup_sync, nullptr)
PLATFORM_LAZY_FUNCTION(SecretLibrary, secret_password_store_sync, FALSE)
PLATFORM_LAZY_FUNCTION(SecretLibrary, secret_password_clear_sync, FALSE)
PLATFORM_LAZY_PROCEDURE(SecretLibrary, secret_password_free)
PLATFORM_LAZY_PROCEDURE(SecretLibrary, g_error_free)
PLATFORM_LAZY_PROCEDURE(SecretLibrary, g_object_unref)

}  // namespace platform::secret_api

#define secret_service_get_sync(...) ::platform::secret_api::secret_service_get_sync(__VA_ARGS__)
#define secret_password_lookup_sync(...) ::platform::secret_api::secret_password_lookup_sync(__VA_ARGS__)
#define secret_password_store_sync(...) ::platform::secret_api::secret_password_store_sync(__VA_ARGS__)
#define secret_password_clear_sync(...) ::platform::secret_api::secret_password_clear_sync(__VA_ARGS__)
#define secret_password_free(...) ::platform::secret_api::secret_password_free(__VA_ARGS__)
#define g_error_free(...) ::platform::secret_api::g_error_free(__VA_ARGS__)
#define g_object_unref(...) ::platform::secret_api::g_object_unref(__VA_ARGS__)
