#pragma once
// UpdateDownload: one HTTP download at a time on a worker thread. The worker only publishes its
// result (under a lock) and its progress (atomics); the main thread takes the result, and a worker
// is always joined before the next one starts and before the object ends.

#include <atomic>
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
    // Aborts and joins a running download.
    ~UpdateDownload();
    UpdateDownload(const UpdateDownload&) = delete;
    UpdateDownload& operator=(const UpdateDownload&) = delete;

    // Joins the previous worker, then starts one for `url` keeping at most `maxBody` bytes. False
    // when the thread cannot be started.
    bool Start(std::string url, std::size_t maxBody);
    // The finished download's outcome (once; the worker is joined first); nothing while it runs
    // or when none was started.
    std::optional<Outcome> TakeOutcome();
    // Aborts a running transfer and joins the worker; its outcome is dropped.
    void Abort();

    bool IsRunning() const { return worker_.joinable() && !finished_.load(std::memory_order_acquire); }
    // Progress of the running download: bytes kept and the announced length (-1 unknown).
    std::int64_t BytesReceived() const { return progress_.received.load(std::memory_order_relaxed); }
    std::int64_t AnnouncedLength() const { return progress_.announced.load(std::memory_order_relaxed); }

private:
    void Run(std::string url, std::size_t maxBody);
    void Join();

    platform::http::Session session_;
    std::int32_t connectTimeoutMs_;
    std::int32_t stallTimeoutMs_;
    bool httpStarted_ = false;
    std::atomic<bool> abort_{false};
    std::atomic<bool> finished_{false};
    platform::http::Progress progress_;
    std::mutex mutex_;
    std::optional<Outcome> outcome_;  // guarded by mutex_
    std::thread worker_;
};
