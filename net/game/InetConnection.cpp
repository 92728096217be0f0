/*
 * Runs one HTTP form post per connection on a transfer thread and hands its outcome back to the
 * owner. Each connection takes an id from an atomic counter and enters a process-wide map, so Find
 * can resolve an id. Post starts Transfer, which performs the blocking request and queues a report
 * under the mutex. Service swaps the reports out on the owner's thread and calls the listener.
 * Close must come between posts.
 */
#include "net/game/InetConnection.h"

#include <unordered_map>

namespace TGNetwork {

namespace {

// The function-local statics exist at first use, whatever the order of static initialization.
std::mutex& MapMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unordered_map<std::uint32_t, InetConnection*>& Connections() {
    static std::unordered_map<std::uint32_t, InetConnection*> map;
    return map;
}
std::atomic<std::uint32_t> gNextContextId{0};

}  // namespace

// Ids start at 0 and rise by one per construction. The connection becomes visible to Find once it
// has been inserted here.
InetConnection::InetConnection() : contextId_(gNextContextId.fetch_add(1)) {
    const std::lock_guard lock(MapMutex());
    Connections()[contextId_] = this;
}

InetConnection::~InetConnection() {
    // Joining the transfer first ensures the thread no longer touches this object once the map
    // entry is gone.
    Close();
    const std::lock_guard lock(MapMutex());
    Connections().erase(contextId_);
}

InetConnection* InetConnection::Find(std::uint32_t contextId) {
    const std::lock_guard lock(MapMutex());
    const auto found = Connections().find(contextId);
    // The lock covers only the lookup, so the returned pointer can outlive the connection it
    // names.
    return found != Connections().end() ? found->second : nullptr;
}

bool InetConnection::Post(const char* server, const char* path, const char* data, std::int32_t length) {
    const platform::http::Session& session = NetworkModule::GetSession();
    // transfer_ stays joinable even after the transfer ends, until Close joins it, so a second
    // Post without Close returns false.
    if (server == nullptr || path == nullptr || session.agent.empty() || transfer_.joinable()) {
        return false;
    }
    // A null data pointer or a length of 0 or less gives an empty body. Otherwise exactly `length`
    // bytes are copied, NULs included.
    postData_.assign(data != nullptr && length > 0 ? data : "", data != nullptr && length > 0 ? length : 0);
    path_ = path;
    {
        const std::lock_guard lock(mutex_);
        lastError_ = 0;
        contentLength_ = 0;
        reports_.clear();
    }
    platform::http::Request request;
    request.url = std::string(secure_ ? "https://" : "http://") + server + (path_.starts_with('/') ? "" : "/") + path_;
    request.post = true;
    request.body = postData_;
    request.headers = {kFormHeader};
    request.reload = true;
    request.followRedirects = true;
    request.timeoutMs = kTransferLimitMs;
    request.abort = &abort_;
    // Cleared before the thread starts, since a previous Close left it set and would abort the new
    // post at once.
    abort_.store(false);
    state_.store(STATE_CONNECTING, std::memory_order_release);
    // The session and request are captured by value, so the thread works on its own copies.
    transfer_ = std::thread([this, session, request] { Transfer(session, request); });
    return true;
}

void InetConnection::Transfer(platform::http::Session session, platform::http::Request request) {
    state_.store(STATE_OPENING_REQUEST, std::memory_order_release);
    // Both states are stored before the blocking call, so the owner mostly sees 7 while the post
    // is in flight.
    state_.store(STATE_SENDING, std::memory_order_release);
    const platform::http::Result result = platform::http::Perform(session, request);
    if (result.aborted) {
        // The state is left as it was, and Close then puts it back to 0.
        return;  // Close ended it; nothing to report
    }
    if (!result.ok) {
        // An error code of 0 becomes -1, so a failed post always leaves a nonzero last error.
        Fail(result.error != 0 ? result.error : -1);
        return;
    }
    const std::lock_guard lock(mutex_);
    // An unknown (negative) length or one beyond int32 range is stored as 0.
    contentLength_ = result.contentLength >= 0 && result.contentLength <= 0x7FFFFFFF
                         ? static_cast<std::int32_t>(result.contentLength)
                         : 0;
    if (result.redirects > 0) {
        const std::size_t slash = result.effectiveUrl.rfind('/');
        baseUrl_ = slash != std::string::npos ? result.effectiveUrl.substr(0, slash) : result.effectiveUrl;
    }
    reports_.push_back(Report::CONNECTED);
    state_.store(STATE_READY, std::memory_order_release);
}

void InetConnection::Fail(std::int32_t error) {
    const std::lock_guard lock(mutex_);
    lastError_ = error;
    reports_.push_back(Report::ERROR);
    state_.store(STATE_FAILED, std::memory_order_release);
}

void InetConnection::Service() {
    std::vector<Report> reports;
    {
        const std::lock_guard lock(mutex_);
        // The listener is called with the mutex released, so it may call the getters, which take
        // the mutex.
        reports.swap(reports_);
    }
    for (Report report : reports) {
        switch (report) {
            case Report::CONNECTED:
                if (listener_ != nullptr) {
                    listener_->OnConnected(1);
                }
                break;
            case Report::ERROR:
                if (listener_ != nullptr) {
                    listener_->OnError(0);
                }
                break;
        }
    }
}

void InetConnection::Close() {
    if (transfer_.joinable()) {
        abort_.store(true, std::memory_order_release);
        transfer_.join();
    }
    postData_.clear();
    path_.clear();
    {
        const std::lock_guard lock(mutex_);
        // Dropped so that a report from a finished or aborted transfer never reaches the listener
        // after Close.
        reports_.clear();
    }
    std::int32_t state = state_.load(std::memory_order_acquire);
    // A failed state survives Close so the owner can still read 3. The thread is joined here, so
    // nothing races this load and store.
    if (state != STATE_FAILED) {
        state_.store(STATE_IDLE, std::memory_order_release);
    }
}

std::int32_t InetConnection::GetLastError() const {
    // The getters lock because the transfer thread writes these fields.
    const std::lock_guard lock(mutex_);
    return lastError_;
}

std::int32_t InetConnection::GetContentLength() const {
    const std::lock_guard lock(mutex_);
    return contentLength_;
}

std::string InetConnection::GetBaseUrl() const {
    const std::lock_guard lock(mutex_);
    return baseUrl_;
}

}  // namespace TGNetwork
