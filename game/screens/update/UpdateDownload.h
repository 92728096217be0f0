#pragma once
// UpdateDownload: the update's downloads, one at a time, on one worker thread that lives from the
// first download until Abort (or the end of the object), so a check with many files starts one
// thread, not one a file. The worker only publishes each result (under a lock) and its progress
// (atomics); the main thread takes the result, and starts the next download only after that.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/Http.h"

class UpdateDownload {
public:
    struct Outcome {
        bool complete = false;  // a whole 200 body arrived
        bool aborted = false;
        std::int32_t status = 0;
        std::vector<std::uint8_t> body;
        std::string reason;  // why it is not complete
    };

    UpdateDownload(platform::http::Session session, std::int32_t connectTimeoutMs, std::int32_t stallTimeoutMs);
    // Aborts a running download and joins the worker.
    ~UpdateDownload();
    UpdateDownload(const UpdateDownload&) = delete;
    UpdateDownload& operator=(const UpdateDownload&) = delete;

    // Hands `url` to the worker (started on first use), keeping at most `maxBody` bytes. False
    // while a download runs or its outcome has not been taken, or when no worker can be started.
    bool Start(std::string url, std::size_t maxBody);
    // The finished download's outcome (once); nothing while it runs or when none was started.
    std::optional<Outcome> TakeOutcome();
    // Aborts a running transfer, ends and joins the worker; an outcome not taken is dropped.
    void Abort();

    // A download was started and its outcome has not been taken yet.
    bool IsRunning() const { return pending_ && !finished_.load(std::memory_order_acquire); }
    bool HasWorker() const { return worker_.joinable(); }
    // Progress of the running download: bytes kept and the announced length (-1 unknown).
    std::int64_t BytesReceived() const { return progress_.received.load(std::memory_order_relaxed); }
    std::int64_t AnnouncedLength() const { return progress_.announced.load(std::memory_order_relaxed); }

private:
    struct Job {
        std::string url;
        std::size_t maxBody = 0;
    };

    void WorkerLoop();
    Outcome Run(const Job& job);

    platform::http::Session session_;
    std::int32_t connectTimeoutMs_;
    std::int32_t stallTimeoutMs_;
    bool httpStarted_ = false;
    bool pending_ = false;  // main thread only
    std::atomic<bool> abort_{false};
    std::atomic<bool> finished_{false};
    platform::http::Progress progress_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;          // guarded by mutex_
    std::optional<Outcome> outcome_;  // guarded by mutex_
    bool stop_ = false;               // guarded by mutex_
    std::thread worker_;
};
