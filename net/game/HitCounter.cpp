/*
 * Fetches the URLs of named moments on one worker thread. Ping queues a pointer into the
 * name-to-URL table and adds one wake-up to a counter guarded by the mutex. Run takes one wake-up
 * per pass. Shutdown raises the stop flag, adds a wake-up, joins the worker and clears everything,
 * so Initialize can start again afterwards.
 */
#include "net/game/HitCounter.h"

#include "framework/data/TGImporter.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"

// Function-local static: it is built on the first call, and its destructor runs Shutdown at
// program exit.
HitCounter& HitCounter::Instance() {
    static HitCounter instance;
    return instance;
}

HitCounter::~HitCounter() { Shutdown(); }

void HitCounter::Initialize(bool ignoreProxy, const char* fileName) {
    if (worker_.joinable()) {
        return;
    }
    session_.agent = kAgent;
    session_.direct = ignoreProxy;
    // A failed start leaves httpStarted_ false, so the next Initialize tries again.
    if (!httpStarted_) {
        httpStarted_ = platform::http::StartHttp();
    }
    if (!httpStarted_) {
        TGTRACE(TGSYSTEM, "HitCounter: the HTTP library cannot start; no moment is reported\n");
        return;
    }
    ReadUrls(fileName);
    // Reset before the thread exists, because a previous Shutdown left the flag set and the new
    // worker would quit at its first wake-up.
    stop_.store(false);
    wakeCount_ = 0;
    worker_ = std::thread([this] { Run(); });
}

void HitCounter::ReadUrls(const char* fileName) {
    char path[TGPlatform::kMaxPath + 1] = {};
    const bool built = fileName != nullptr && TGPlatform::Instance().BuildPath(path, fileName);
    TGImporter reader;
    if (!built || !reader.Open(path)) {
        return;
    }
    if (!reader.EnterElement("HitCounterURLs")) {
        return;
    }
    while (reader.EnterElement("HitCounter")) {
        const char* name = nullptr;
        const char* url = nullptr;
        if (reader.ReadStringAttribute("Name", name) && reader.ReadStringAttribute("URL", url)) {
            // A later entry with the same Name replaces the earlier URL.
            urls_[name] = url;
        } else {
            TGTRACE(TGSYSTEM, "HitCounter: an entry of %s lacks its Name or URL and is skipped\n", fileName);
        }
        reader.LeaveElement();
    }
}

std::int32_t HitCounter::Ping(const char* name) {
    if (name == nullptr || !worker_.joinable()) {
        return 0;
    }
    const auto found = urls_.find(name);
    if (found == urls_.end()) {
        return 0;
    }
    {
        const std::lock_guard lock(mutex_);
        // The pointer stays valid because unordered_map nodes never move and the table is cleared
        // only after the worker has been joined.
        queue_.push_back(&found->second);
        ++wakeCount_;
    }
    wake_.notify_one();
    return 1;
}

void HitCounter::Shutdown() {
    stop_.store(true, std::memory_order_release);
    if (worker_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            ++wakeCount_;
        }
        wake_.notify_one();
        // The fetch under way sees the stop flag, and none outlasts kFetchLimitMs: the join is
        // bounded, and the table is never freed under the worker's feet.
        worker_.join();
    }
    {
        const std::lock_guard lock(mutex_);
        queue_.clear();
        wakeCount_ = 0;
    }
    urls_.clear();
    if (httpStarted_) {
        platform::http::StopHttp();
        httpStarted_ = false;
    }
}

void HitCounter::Run() {
    while (true) {
        const std::string* url = nullptr;
        {
            std::unique_lock lock(mutex_);
            // Each pass consumes one wake-up. Ping and Shutdown each add exactly one, so a notify
            // that comes before the wait is not lost.
            wake_.wait(lock, [this] { return wakeCount_ > 0; });
            --wakeCount_;
            // Stop is checked before the queue, so pings still pending once Shutdown begins are
            // dropped.
            if (stop_.load(std::memory_order_acquire)) {
                return;
            }
            if (queue_.empty()) {
                continue;
            }
            url = queue_.front();
            queue_.pop_front();
        }
        Fetch(*url);
    }
}

void HitCounter::Fetch(const std::string& url) {
    platform::http::Request request;
    request.url = url;
    request.reload = true;
    request.timeoutMs = kFetchLimitMs;
    request.connectTimeoutMs = kFetchLimitMs;
    // The stop flag also serves as the request's abort flag, which is how Shutdown cuts a fetch
    // short.
    request.abort = &stop_;
    // A failed fetch is skipped silently; the answer and its length are not used.
    platform::http::Perform(session_, request);
}
