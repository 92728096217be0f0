/*
 * Serves HTTP on a loopback port from one background thread. The thread accepts a connection and
 * handles it to the end before accepting the next. Each request is parsed, recorded under the
 * mutex, and matched against the answers and redirects that the test thread sets through the same
 * mutex. A stored answer wins over a redirect, and a redirect wins over the built-in "ok" reply.
 * The atomic stop flag is checked between short polls, so the destructor can end the thread, join
 * it, and then close the connections left open by stalling.
 */
#include "tests/support/LocalHttpServer.h"

// Test-only server: plain POSIX sockets, kept out of the code under test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/AsciiCase.h"

namespace halvorn::test {

namespace {

// Upper bound on how long the serving thread takes to notice the stop flag, since every wait polls
// in slices of this length.
constexpr int kPollMs = 20;
// Caps both the header bytes buffered before giving up on a connection and any Content-Length the
// client claims.
constexpr std::size_t kMaxRequestBytes = 1 << 16;

// Waits for the descriptor to become readable while the stop flag is clear.
bool WaitReadable(int fd, const std::atomic<bool>& stop) {
    while (!stop.load()) {
        pollfd p{fd, POLLIN, 0};
        // A peer that closes also makes the descriptor readable; the following recv then returns 0
        // and the caller closes the connection.
        const int ready = ::poll(&p, 1, kPollMs);
        if (ready > 0) {
            return true;
        }
        if (ready < 0) {
            return false;
        }
    }
    return false;
}

void SendAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL keeps a client that has already hung up from raising SIGPIPE; any failed or
        // zero-length send just abandons the rest of the text.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

const char* ReasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        // Codes without a table entry still produce a well-formed status line, for example
        // "HTTP/1.1 418 Status".
        default:
            return "Status";
    }
}

std::string Lower(std::string text) {
    platform::LowerAsciiInPlace(text);
    return text;
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back the one it chose.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        // On any failure no thread is started and port_ stays 0, which is how Port() reports the
        // failure.
        listener_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
    // Started last, after listener_ and port_ are set, because Serve reads listener_ from the new
    // thread.
    thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    // Serve and Handle wait in polls of at most kPollMs, so they see this flag, return, and the
    // join below finishes.
    stop_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
    // stalled_ belongs to the serving thread, and that thread has been joined by this point, so no
    // other thread touches the list here.
    for (int fd : stalled_) {
        ::close(fd);
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::AddRedirect(const std::string& from, const std::string& to) {
    const std::lock_guard lock(mutex_);
    redirects_[from] = to;
}

void LocalHttpServer::AddFile(const std::string& path, std::string bytes) { SetStatus(path, 200, std::move(bytes)); }

void LocalHttpServer::SetStatus(const std::string& path, int status, std::string body) {
    const std::lock_guard lock(mutex_);
    answers_[path] = Answer{status, std::move(body), false};
}

void LocalHttpServer::AddRaw(const std::string& path, std::string response) {
    const std::lock_guard lock(mutex_);
    answers_[path] = Answer{0, std::move(response), true};
}

void LocalHttpServer::ClearAnswers() {
    const std::lock_guard lock(mutex_);
    answers_.clear();
}

std::vector<LocalHttpServer::Request> LocalHttpServer::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

bool LocalHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (Requests().size() >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more check after the deadline, so a request recorded during the last sleep still counts.
    return Requests().size() >= count;
}

void LocalHttpServer::Serve() {
    // Returns false on stop or a poll error, which ends the accept loop and lets the thread exit.
    while (WaitReadable(listener_, stop_)) {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection >= 0) {
            Handle(connection);
        }
    }
}

void LocalHttpServer::Handle(int connection) {
    // Keep-alive: serve requests on the connection until the client closes it.
    std::string data;
    while (true) {
        std::size_t headerEnd = data.find("\r\n\r\n");
        while (headerEnd == std::string::npos) {
            char chunk[4096];
            // The size is checked before each read, so the buffered head can exceed the cap by up
            // to one chunk before the connection is dropped.
            if (data.size() > kMaxRequestBytes || !WaitReadable(connection, stop_)) {
                ::close(connection);
                return;
            }
            const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
            if (n <= 0) {
                ::close(connection);
                return;
            }
            data.append(chunk, static_cast<std::size_t>(n));
            headerEnd = data.find("\r\n\r\n");
        }
        Request request;
        // Bytes after the blank line may already hold the body or a following request; they stay
        // in data for the body read below.
        const std::string head = data.substr(0, headerEnd);
        std::size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const std::size_t space1 = first.find(' ');
        const std::size_t space2 = first.find(' ', space1 + 1);
        request.method = first.substr(0, space1);
        // For "GET /a HTTP/1.1", space1 is 3 and space2 is 6, giving the method "GET" and the path
        // "/a".
        request.path = first.substr(space1 + 1, space2 - space1 - 1);
        while (lineEnd != std::string::npos && lineEnd < head.size()) {
            const std::size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line =
                head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                // Header names are lower-cased so that lookups such as "content-length" match any
                // casing. Only the spaces before the value are stripped, and a repeated name keeps
                // its last value.
                request.headers[Lower(line.substr(0, colon))] = value;
            }
            lineEnd = next;
        }
        std::size_t bodyLength = 0;
        if (auto found = request.headers.find("content-length"); found != request.headers.end()) {
            // A missing or non-numeric Content-Length means no body.
            bodyLength = std::min<std::size_t>(std::strtoul(found->second.c_str(), nullptr, 10), kMaxRequestBytes);
        }
        data.erase(0, headerEnd + 4);
        while (data.size() < bodyLength) {
            char chunk[4096];
            if (!WaitReadable(connection, stop_)) {
                ::close(connection);
                return;
            }
            const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
            if (n <= 0) {
                ::close(connection);
                return;
            }
            data.append(chunk, static_cast<std::size_t>(n));
        }
        request.body = data.substr(0, bodyLength);
        // Leaves any bytes of a pipelined next request in data for the next pass of the keep-alive
        // loop.
        data.erase(0, bodyLength);
        std::string location;
        std::optional<Answer> answer;
        {
            // The request is recorded before the stall check, so stalled requests still show up in
            // Requests().
            const std::lock_guard lock(mutex_);
            requests_.push_back(request);
            if (auto found = redirects_.find(request.path); found != redirects_.end()) {
                location = found->second;
            }
            if (auto found = answers_.find(request.path); found != answers_.end()) {
                answer = found->second;
            }
        }
        if (stall_.load()) {
            // The connection stays open and unanswered until the destructor closes it, which lets
            // a client run into its own timeout.
            stalled_.push_back(connection);
            return;
        }
        // Raw answers are sent byte for byte, then the write side is shut down and the connection
        // closed, so the client reads until end of stream.
        if (answer && answer->raw) {
            SendAll(connection, answer->body);
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
            return;
        }
        if (answer) {
            SendAll(connection, "HTTP/1.1 " + std::to_string(answer->status) + " " + ReasonOf(answer->status) +
                                    "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                    std::to_string(answer->body.size()) + "\r\n\r\n");
            SendAll(connection, answer->body);
        } else if (!location.empty()) {
            SendAll(connection, "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
        } else {
            // The default reply for unknown paths; its Content-Length of 2 matches the "ok" body,
            // which keeps the connection usable for keep-alive.
            SendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
        }
    }
}

}  // namespace halvorn::test
