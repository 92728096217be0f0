/*
 * Wraps the libcurl calls the platform layer uses, so that libcurl is loaded through LazyLibrary
 * only when one of them is first called. Each wrapper in platform::curl_api is generated with the
 * value it returns when the library is missing. Macros at the end redirect plain curl_* calls, in
 * any source that includes this header, to those wrappers. curl/curl.h may itself define
 * curl_easy_setopt and curl_easy_getinfo as macros; they are undefined so the wrappers can take
 * those names.
 */
#pragma once
// libcurl for the platform layer's sources: include this in place of <curl/curl.h>. libcurl is
// opened on the first call of one of the functions below; without it each reports failure as
// libcurl itself does.

#include <curl/curl.h>

#include "platform/LazyLibrary.h"

#undef curl_easy_setopt
#undef curl_easy_getinfo

namespace platform::curl_api {

// A function-local static: the library object is built on first use, and C++ makes that
// construction run once even with concurrent callers.
inline ::platform::LazyLibrary& CurlLibrary() {
    static ::platform::LazyLibrary library("libcurl.so.4");
    return library;
}

// What curl_easy_strerror answers when libcurl cannot be loaded, in place of libcurl's own text.
inline constexpr const char* kCurlMissing = "the curl library (libcurl.so.4) could not be loaded";

// Each FUNCTION line names the result given when the library is missing: a failure code of that
// function's own kind, or null for those that return a handle, message or list. The PROCEDURE
// lines are the functions that return nothing.
PLATFORM_LAZY_PROCEDURE(CurlLibrary, curl_easy_cleanup)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_easy_getinfo, CURLE_FAILED_INIT)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_easy_init, nullptr)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_easy_perform, CURLE_FAILED_INIT)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_easy_setopt, CURLE_FAILED_INIT)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_easy_strerror, kCurlMissing)
PLATFORM_LAZY_PROCEDURE(CurlLibrary, curl_global_cleanup)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_global_init, CURLE_FAILED_INIT)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_multi_add_handle, CURLM_INTERNAL_ERROR)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_multi_cleanup, CURLM_INTERNAL_ERROR)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_multi_info_read, nullptr)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_multi_init, nullptr)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_multi_perform, CURLM_INTERNAL_ERROR)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_multi_poll, CURLM_INTERNAL_ERROR)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_multi_remove_handle, CURLM_INTERNAL_ERROR)
PLATFORM_LAZY_FUNCTION(CurlLibrary, curl_slist_append, nullptr)
PLATFORM_LAZY_PROCEDURE(CurlLibrary, curl_slist_free_all)

}  // namespace platform::curl_api

// From here on, a call such as curl_easy_init() in a source that includes this header goes to the
// platform::curl_api wrapper, which loads libcurl on first use, rather than to the libcurl symbol.
#define curl_easy_cleanup(...) ::platform::curl_api::curl_easy_cleanup(__VA_ARGS__)
#define curl_easy_getinfo(...) ::platform::curl_api::curl_easy_getinfo(__VA_ARGS__)
#define curl_easy_init(...) ::platform::curl_api::curl_easy_init(__VA_ARGS__)
#define curl_easy_perform(...) ::platform::curl_api::curl_easy_perform(__VA_ARGS__)
#define curl_easy_setopt(...) ::platform::curl_api::curl_easy_setopt(__VA_ARGS__)
#define curl_easy_strerror(...) ::platform::curl_api::curl_easy_strerror(__VA_ARGS__)
#define curl_global_cleanup(...) ::platform::curl_api::curl_global_cleanup(__VA_ARGS__)
#define curl_global_init(...) ::platform::curl_api::curl_global_init(__VA_ARGS__)
#define curl_multi_add_handle(...) ::platform::curl_api::curl_multi_add_handle(__VA_ARGS__)
#define curl_multi_cleanup(...) ::platform::curl_api::curl_multi_cleanup(__VA_ARGS__)
#define curl_multi_info_read(...) ::platform::curl_api::curl_multi_info_read(__VA_ARGS__)
#define curl_multi_init(...) ::platform::curl_api::curl_multi_init(__VA_ARGS__)
#define curl_multi_perform(...) ::platform::curl_api::curl_multi_perform(__VA_ARGS__)
#define curl_multi_poll(...) ::platform::curl_api::curl_multi_poll(__VA_ARGS__)
#define curl_multi_remove_handle(...) ::platform::curl_api::curl_multi_remove_handle(__VA_ARGS__)
#define curl_slist_append(...) ::platform::curl_api::curl_slist_append(__VA_ARGS__)
#define curl_slist_free_all(...) ::platform::curl_api::curl_slist_free_all(__VA_ARGS__)
