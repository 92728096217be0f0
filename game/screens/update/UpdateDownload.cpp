#include "game/screens/update/UpdateDownload.h"

#include <system_error>

UpdateDownload::UpdateDownload(platform::http::Session session, std::int32_t connectTimeoutMs,
                               std::int32_t stallTimeoutMs)
    : session_(std::move(session)), connectTimeoutMs_(connectTimeoutMs), stallTimeoutMs_(stallTimeoutMs) {
    httpStarted_ = platform::http::StartHttp();
}

UpdateDownload::~UpdateDownload() {
    Abort();
    if (httpStarted_) {
        platform::http::StopHttp();
    }
}

bool UpdateDownload::Start(std::string url, std::size_t maxBody) {
    Join();
    {
        const std::lock_guard lock(mutex_);
        outcome_.reset();
    }
    abort_.store(false, std::memory_order_release);
    finished_.store(false, std::memory_order_release);
    progress_.received.store(0, std::memory_order_relaxed);
    progress_.announced.store(-1, std::memory_order_relaxed);
    if (!httpStarted_) {
        return false;
    }
    try {
        worker_ = std::thread([this, url = std::move(url), maxBody]() mutable { Run(std::move(url), maxBody); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::optional<UpdateDownload::Outcome> UpdateDownload::TakeOutcome() {
    if (!worker_.joinable() || !finished_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    Join();
    const std::lock_guard lock(mutex_);
    std::optional<Outcome> taken = std::move(outcome_);
    outcome_.reset();
    return taken;
}

void UpdateDownload::Abort() {
    abort_.store(true, std::memory_order_release);
    Join();
    const std::lock_guard lock(mutex_);
    outcome_.reset();
}

void UpdateDownload::Join() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void UpdateDownload::Run(std::string url, std::size_t maxBody) {
    platform::http::Request request;
    request.url = std::move(url);
    request.reload = true;
    request.connectTimeoutMs = connectTimeoutMs_;
    request.stallTimeoutMs = stallTimeoutMs_;
    request.abort = &abort_;
    request.progress = &progress_;
    Outcome outcome;
    const platform::http::BodyResult result = platform::http::Fetch(session_, request, maxBody, outcome.body);
    outcome.complete = result.complete;
    outcome.aborted = result.aborted;
    outcome.status = result.status;
    if (!result.complete) {
        if (result.tooLarge) {
            outcome.reason = "the answer is larger than allowed";
        } else if (result.status != 0 && result.status != 200) {
            outcome.reason = "the server answered " + std::to_string(result.status);
        } else if (!result.ok) {
            outcome.reason = result.errorText;
        } else {
            outcome.reason = "the body is not the length the server announced";
        }
    }
    {
        const std::lock_guard lock(mutex_);
        outcome_ = std::move(outcome);
    }
    finished_.store(true, std::memory_order_release);
}
