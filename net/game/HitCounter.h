#pragma once
// HitCounter: reports named moments of play to a web-statistics service by fetching the URL that
// "data/hitcounter.xml" gives each moment, on a worker thread; the answers are thrown away.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/http/Http.h"

// Ping runs on the main thread; the queue and the wake-up count are shared with the worker under
// one mutex. The URL table is filled before the worker starts and only read while it runs.
class HitCounter {
public:
    static constexpr const char* kFileName = "data/hitcounter.xml";
    static constexpr const char* kAgent = "Halvorn";
    // Shutdown's bound. A fetch is aborted at once by the stop flag and can never take longer
    // than kFetchLimitMs anyway, so the worker is always joined within it.
    static constexpr std::int32_t kStopWaitMs = 3000;
    static constexpr std::int32_t kFetchLimitMs = 2500;

    // The program's one pinger.
    static HitCounter& Instance();

    HitCounter() = default;
    // Shutdown.
    ~HitCounter();
    HitCounter(const HitCounter&) = delete;
    HitCounter& operator=(const HitCounter&) = delete;

    // At application start, after the modules: the session (no proxy when `ignoreProxy`, the
    // game setting IgnoreProxy), the URL table from the data file (element "HitCounterURLs",
    // each "HitCounter" with the attributes "Name" and "URL"; a missing file leaves it empty),
    // then the worker. A second call while running does nothing.
    void Initialize(bool ignoreProxy, const char* fileName = kFileName);
    // Queues the URL of the moment `name` and wakes the worker: 1. An unknown name does nothing: 0.
    std::int32_t Ping(const char* name);
    // Stops the worker (aborting a fetch under way), joins it, and empties the queue and the
    // table. Safe without Initialize and when called twice.
    void Shutdown();

    std::size_t GetUrlCount() const { return urls_.size(); }
    bool IsRunning() const { return worker_.joinable(); }

private:
    void ReadUrls(const char* fileName);
    void Run();
    void Fetch(const std::string& url);

    platform::http::Session session_;
    bool httpStarted_ = false;
    std::unordered_map<std::string, std::string> urls_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::int64_t wakeCount_ = 0;            // the semaphore's count; guarded by mutex_
    std::deque<const std::string*> queue_;  // texts of urls_; guarded by mutex_
    std::atomic<bool> stop_{false};
    std::thread worker_;
};
