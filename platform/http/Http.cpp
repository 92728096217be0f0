#include "platform/http/Http.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/http/CurlApi.h"

namespace platform::http {

namespace {

std::mutex& StartMutex() {
    static std::mutex mutex;
    return mutex;
}
int gUsers = 0;         // guarded by StartMutex
bool gStarted = false;  // the library's own start has run; guarded by StartMutex
bool gFailed = false;   // the library's own start failed; guarded by StartMutex

std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// A non-zero answer makes the library end the transfer with CURLE_ABORTED_BY_CALLBACK.
int CheckAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(flag);
    return abort != nullptr && abort->load(std::memory_order_acquire) ? 1 : 0;
}

// Where Fetch keeps a body, and what it learnt of the answer on the way.
struct BodySink {
    CURL* easy = nullptr;
    std::vector<std::uint8_t>* body = nullptr;
    std::size_t max = 0;
    Progress* progress = nullptr;
    bool checked = false;
    curl_off_t announced = -1;
    bool tooLarge = false;
    bool overrun = false;
};

// The first reservation of a body: enough for most answers in one piece, and small, since the
// announced length is the server's word.
constexpr std::size_t kFirstReserve = 64 * 1024;

// Returning less than it was given ends the transfer with CURLE_WRITE_ERROR.
std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<BodySink*>(user);
    const std::size_t n = size * count;
    if (!sink.checked) {
        sink.checked = true;
        long status = 0;
        curl_easy_getinfo(sink.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) {
            return 0;
        }
        curl_easy_getinfo(sink.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &sink.announced);
        if (sink.progress != nullptr) {
            sink.progress->announced.store(sink.announced, std::memory_order_relaxed);
        }
        if (sink.announced > static_cast<curl_off_t>(sink.max)) {
            sink.tooLarge = true;
            return 0;
        }
        const std::size_t hint = sink.announced >= 0 ? static_cast<std::size_t>(sink.announced) : kFirstReserve;
        sink.body->reserve(std::min(hint, std::min(sink.max, kFirstReserve)));
    }
    if (n > sink.max - sink.body->size()) {
        sink.tooLarge = true;
        return 0;
    }
    if (sink.announced >= 0 && static_cast<curl_off_t>(sink.body->size() + n) > sink.announced) {
        sink.overrun = true;
        return 0;
    }
    sink.body->insert(sink.body->end(), reinterpret_cast<const std::uint8_t*>(data),
                      reinterpret_cast<const std::uint8_t*>(data) + n);
    if (sink.progress != nullptr) {
        sink.progress->received.store(static_cast<std::int64_t>(sink.body->size()), std::memory_order_relaxed);
    }
    return n;
}

// How long one wait for the transfer's sockets lasts at most: the abort flag is looked at in
// between, so a stop never waits on a silent server for longer than this.
constexpr int kAbortPollMs = 50;

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// Runs the transfer through a multi handle, looking at the abort flag between short waits (the
// library's own progress callback runs only about once a second while nothing arrives).
CURLcode PerformAbortable(CURL* easy, const std::atomic<bool>* abort) {
    if (abort == nullptr) {
        return curl_easy_perform(easy);
    }
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    CURLcode code = CURLE_OK;
    int running = 1;
    while (true) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            code = CURLE_FAILED_INIT;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                    code = message->data.result;
                }
            }
            break;
        }
        if (abort->load(std::memory_order_acquire)) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, kAbortPollMs, nullptr);
    }
    curl_multi_remove_handle(multi.get(), easy);
    return code;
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
    if (gFailed) {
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
    if (--gUsers == 0 && gStarted) {
        curl_global_cleanup();
        gStarted = false;
    }
}

namespace {

// Loads and starts the library for the first transfer. Loading it pulls in its TLS, compression
// and name-resolution libraries, a noticeable part of a program's start, which a program that has
// not fetched anything yet (the client on its title screen) should not pay; the lock keeps two
// first transfers from starting it together. False when it cannot start, which later StartHttp
// calls then answer.
bool StartLibrary() {
    const std::lock_guard lock(StartMutex());
    if (!gStarted && !gFailed) {
        gStarted = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        gFailed = !gStarted;
    }
    return gStarted;
}

}  // namespace

namespace {

// One transfer: the options every transfer shares, the request's own, then the exchange. `sink`
// (or, when null, nothing) takes the body.
Result Run(const Session& session, const Request& request, BodySink* sink) {
    Result result;
    if (!StartLibrary()) {
        result.error = CURLE_FAILED_INIT;
        result.errorText = "the HTTP library cannot start";
        return result;
    }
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
    if (sink != nullptr) {
        sink->easy = e;
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &KeepBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, sink);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink->max));
    } else {
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &DiscardBody);
    }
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
    if (request.stallTimeoutMs > 0) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>((request.stallTimeoutMs + 999) / 1000));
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

    const CURLcode code = PerformAbortable(e, request.abort);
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

}  // namespace

Result Perform(const Session& session, const Request& request) { return Run(session, request, nullptr); }

BodyResult Fetch(const Session& session, const Request& request, std::size_t maxBody, std::vector<std::uint8_t>& body) {
    body.clear();
    BodySink sink;
    sink.body = &body;
    sink.max = maxBody;
    sink.progress = request.progress;
    BodyResult result;
    static_cast<Result&>(result) = Run(session, request, &sink);
    result.tooLarge = sink.tooLarge || result.error == CURLE_FILESIZE_EXCEEDED;
    result.complete = result.ok && result.status == 200 && !sink.tooLarge && !sink.overrun &&
                      (sink.announced < 0 || static_cast<curl_off_t>(body.size()) == sink.announced);
    if (!result.complete) {
        body.clear();
        body.shrink_to_fit();
    }
    return result;
}

}  // namespace platform::http
