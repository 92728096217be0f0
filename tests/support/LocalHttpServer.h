#pragma once
// A small HTTP/1.1 server for tests: it listens on 127.0.0.1 on a free port, serves one connection
// at a time on its own thread, records every request, and answers each with a file, a chosen
// status, bytes given whole, a redirect, a short default body ("ok"), or (while stalling) nothing
// at all until it is stopped.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvorn::test {

class LocalHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    // Starts listening; Port() is 0 when that failed.
    LocalHttpServer();
    // Stops and joins the thread and closes every connection, stalled ones included.
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const;

    // While set, requests are recorded but never answered; their connections stay open.
    void SetStall(bool stall) { stall_.store(stall); }
    // A request for `from` is answered "302 Found" with Location `to`.
    void AddRedirect(const std::string& from, const std::string& to);
    // A request for `path` is answered "200 OK" with `bytes` and their length.
    void AddFile(const std::string& path, std::string bytes);
    // A request for `path` is answered with `status` (any code) and `body` with its length.
    void SetStatus(const std::string& path, int status, std::string body = {});
    // A request for `path` is answered with exactly `response` (status line, headers and body as
    // given), then the connection is closed.
    void AddRaw(const std::string& path, std::string response);
    // Forgets every file, status and raw answer.
    void ClearAnswers();

    std::vector<Request> Requests() const;
    // Waits until at least `count` requests were recorded or `limit` has passed.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

private:
    void Serve();
    void Handle(int connection);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stall_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::map<std::string, std::string> redirects_;
    struct Answer {
        int status = 200;
        std::string body;
        bool raw = false;
    };
    std::map<std::string, Answer> answers_;
    std::vector<int> stalled_;  // serving thread only
    std::thread thread_;
};

}  // namespace halvorn::test
