#include "platform/http/Http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace platform::http {

namespace {

std::mutex& StartMutex() {
    static std::mutex mutex;
    return mutex;
}
int gUsers = 0;  // guarded by StartMutex

std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// A non-zero answer makes the library end the transfer with CURLE_ABORTED_BY_CALLBACK.
int CheckAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(flag);
    return abort != nullptr && abort->load(std::memory_order_acquire) ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

bool StartHttp() {
    const std::lock_guard lock(StartMutex());
    if (gUsers == 0 && curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return false;
    }
    ++gUsers;
    return true;
}

void StopHttp() {
    const std::lock_guard lock(StartMutex());
    if (gUsers == 0) {
        return;
    }
    if (--gUsers == 0) {
        curl_global_cleanup();
    }
}

Result Perform(const Session& session, const Request& request) {
    Result result;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        result.error = CURLE_FAILED_INIT;
        result.errorText = "the transfer cannot be set up";
        return result;
    }
    CURL* e = easy.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, session.agent.c_str());
    if (session.direct) {
        curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &DiscardBody);
    if (request.followRedirects) {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    }
    if (request.timeoutMs > 0) {
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
    }
    if (request.connectTimeoutMs > 0) {
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    }
    if (request.abort != nullptr) {
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &CheckAbort);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.abort));
    }
    if (request.post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    // A failed append leaves the list as it was.
    curl_slist* headers = nullptr;
    auto addHeader = [&](const std::string& line) {
        if (curl_slist* grown = curl_slist_append(headers, line.c_str()); grown != nullptr) {
            headers = grown;
        }
    };
    if (request.reload) {
        addHeader("Cache-Control: no-cache");
        addHeader("Pragma: no-cache");
    }
    for (const std::string& line : request.headers) {
        addHeader(line);
    }
    const std::unique_ptr<curl_slist, ListDeleter> headerList(headers);
    if (headers != nullptr) {
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    }

    const CURLcode code = curl_easy_perform(e);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<std::int32_t>(status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
        result.contentLength = length;
    }
    long redirects = 0;
    curl_easy_getinfo(e, CURLINFO_REDIRECT_COUNT, &redirects);
    result.redirects = static_cast<std::int32_t>(redirects);
    const char* effective = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
        result.effectiveUrl = effective;
    }
    result.ok = code == CURLE_OK;
    result.aborted = code == CURLE_ABORTED_BY_CALLBACK;
    result.error = static_cast<int>(code);
    if (!result.ok) {
        result.errorText = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
    }
    return result;
}

}  // namespace platform::http
