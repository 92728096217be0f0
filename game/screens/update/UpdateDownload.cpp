/*
 * Runs update downloads one at a time on a reusable worker thread. Start resets the shared flags
 * and progress, publishes a Job under mutex_ and wakes the worker. WorkerLoop takes the job, calls
 * Run without the lock, stores the Outcome and then raises finished_. TakeOutcome hands that
 * outcome to the main thread once, which frees the object for the next Start, while Abort ends the
 * transfer and the loop and joins the worker.
 */
#include "game/screens/update/UpdateDownload.h"

#include <system_error>

UpdateDownload::UpdateDownload(platform::http::Session session, std::int32_t connectTimeoutMs,
                               std::int32_t stallTimeoutMs)
    : session_(std::move(session)), connectTimeoutMs_(connectTimeoutMs), stallTimeoutMs_(stallTimeoutMs) {
    // When HTTP cannot start, httpStarted_ stays false and every Start returns false.
    httpStarted_ = platform::http::StartHttp();
}

UpdateDownload::~UpdateDownload() {
    Abort();
    if (httpStarted_) {
        platform::http::StopHttp();
    }
}

bool UpdateDownload::Start(std::string url, std::size_t maxBody) {
    if (pending_ || !httpStarted_) {
        return false;
    }
    // These are cleared before the job is published, so IsRunning and the progress getters
    // describe the new download from its first moment rather than the previous one.
    abort_.store(false, std::memory_order_release);
    finished_.store(false, std::memory_order_release);
    progress_.received.store(0, std::memory_order_relaxed);
    progress_.announced.store(-1, std::memory_order_relaxed);
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([this] { WorkerLoop(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    {
        const std::lock_guard lock(mutex_);
        outcome_.reset();
        job_ = Job{std::move(url), maxBody};
    }
    wake_.notify_one();
    // pending_ is set only once the job has been handed over, so a failed thread start leaves the
    // object free for another Start.
    pending_ = true;
    return true;
}

std::optional<UpdateDownload::Outcome> UpdateDownload::TakeOutcome() {
    if (!pending_ || !finished_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    pending_ = false;
    const std::lock_guard lock(mutex_);
    std::optional<Outcome> taken = std::move(outcome_);
    outcome_.reset();
    return taken;
}

void UpdateDownload::Abort() {
    // This is set before the join so that a running transfer, which sees abort_ through its
    // request, ends and lets the join return.
    abort_.store(true, std::memory_order_release);
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) {
        worker_.join();
    }
    const std::lock_guard lock(mutex_);
    // stop_ is cleared after the join so the next worker does not exit at once; a job or outcome
    // left from the stopped download is dropped here.
    stop_ = false;
    job_.reset();
    outcome_.reset();
    pending_ = false;
}

void UpdateDownload::WorkerLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        // stop_ is tested before the job, so Abort wins even when a job is queued.
        wake_.wait(lock, [this] { return stop_ || job_.has_value(); });
        if (stop_) {
            return;
        }
        const Job job = std::move(*job_);
        job_.reset();
        // The lock is released for the network transfer so that Start, TakeOutcome and Abort on
        // the main thread are not held up by it.
        lock.unlock();
        Outcome outcome = Run(job);
        lock.lock();
        outcome_ = std::move(outcome);
        // This is raised only after outcome_ is stored, so TakeOutcome never sees finished_
        // without an outcome.
        finished_.store(true, std::memory_order_release);
    }
}

UpdateDownload::Outcome UpdateDownload::Run(const Job& job) {
    platform::http::Request request;
    request.url = job.url;
    request.reload = true;
    request.connectTimeoutMs = connectTimeoutMs_;
    request.stallTimeoutMs = stallTimeoutMs_;
    request.abort = &abort_;
    request.progress = &progress_;
    Outcome outcome;
    const platform::http::BodyResult result = platform::http::Fetch(session_, request, job.maxBody, outcome.body);
    outcome.complete = result.complete;
    outcome.aborted = result.aborted;
    outcome.status = result.status;
    // The reason is chosen in order: a body over maxBody first, then a status other than 200 (404
    // gives "the server answered 404"), then the transport's error text, and otherwise a body
    // length that differs from the announced one.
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
    return outcome;
}
