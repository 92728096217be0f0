#pragma once
// TGNetwork::InetConnection: an asynchronous HTTP form post over the network module's session.
// A transfer thread runs the post; what it reports reaches the owner's listener on the owner's
// thread, in Service.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/game/NetworkModule.h"

namespace TGNetwork {

// What a form post reports to its owner, on the owner's thread (inside InetConnection::Service).
class InetConnectionListener {
public:
    // The post was answered; the flag is 1.
    virtual void OnConnected(std::int32_t flag) = 0;
    // The post failed (the server could not be reached, or did not answer); the flag is 0.
    virtual void OnError(std::int32_t flag) = 0;

protected:
    ~InetConnectionListener() = default;
};

// The state is an atomic the owner may read at any time; every other field the transfer thread
// writes is guarded by one mutex. The listener hears only inside Service, on the owner's thread.
class InetConnection : public Serviced {
public:
    // States.
    enum : std::int32_t {
        STATE_IDLE = 0,
        STATE_OPENING = 1,
        STATE_READY = 2,
        STATE_FAILED = 3,
        STATE_CONNECTING = 5,
        STATE_OPENING_REQUEST = 6,
        STATE_SENDING = 7,
    };
    // The exact header block every post sends.
    static constexpr const char* kFormHeader = "Content-Type: application/x-www-form-urlencoded";
    // No post outlasts this, so Close always joins its thread in bounded time.
    static constexpr std::int32_t kTransferLimitMs = 30000;

    // Takes the next context id and enters the connection map.
    InetConnection();
    // Close, then leaves the map.
    ~InetConnection() override;
    InetConnection(const InetConnection&) = delete;
    InetConnection& operator=(const InetConnection&) = delete;

    // Who hears what the posts report (null: nobody). Owner's thread only.
    void SetListener(InetConnectionListener* listener) { listener_ = listener; }
    // Posts over https when set.
    void SetSecure(bool secure) { secure_ = secure; }

    // Starts posting `length` bytes of `data` to `path` on `server` ("host" or "host:port") with
    // the form header: state 5, then 6 and 7 as the request is opened and sent; 2 when the
    // server answered (its content length kept, a redirect's target folder kept as the base
    // URL), 3 with the last error (the HTTP library's result code) on failure. False (nothing
    // started) without a session (the module is not started), before the previous post was
    // closed, or for a null server or path.
    bool Post(const char* server, const char* path, const char* data, std::int32_t length);
    // Delivers what the transfer reported to the listener: OnConnected(1) when the post was
    // answered, OnError(0) when it failed.
    void Service() override;
    // Aborts and joins the transfer, frees the post data and path; state back to 0 unless it is 3.
    void Close();

    std::int32_t GetState() const { return state_.load(std::memory_order_acquire); }
    std::uint32_t GetContextId() const { return contextId_; }
    std::int32_t GetLastError() const;
    std::int32_t GetContentLength() const;
    std::string GetBaseUrl() const;

    // The live connection of the context id, or null.
    static InetConnection* Find(std::uint32_t contextId);

private:
    enum class Report : std::uint8_t { CONNECTED, ERROR };

    void Transfer(platform::http::Session session, platform::http::Request request);
    void Fail(std::int32_t error);

    std::uint32_t contextId_ = 0;
    std::atomic<std::int32_t> state_{STATE_IDLE};
    std::atomic<bool> abort_{false};
    InetConnectionListener* listener_ = nullptr;
    bool secure_ = false;
    std::string postData_;
    std::string path_;
    std::thread transfer_;

    mutable std::mutex mutex_;  // guards what follows
    std::int32_t lastError_ = 0;
    std::int32_t contentLength_ = 0;
    std::string baseUrl_;
    std::vector<Report> reports_;
};

}  // namespace TGNetwork
