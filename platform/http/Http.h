#pragma once
// HTTP transfers over libcurl in the shape the network code calls them: a session (agent name and
// proxy choice), one blocking transfer per call that a stop flag can abort at any time, and the
// process-wide start and stop of the library. Certificate checks always stay on.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::http {

// Starts the library on the first call and counts further ones; false when it cannot start.
// Main thread, before any transfer (the library's own start is not thread-safe).
bool StartHttp();
// Removes one user; the last one stops the library. Every transfer must have ended.
void StopHttp();

// What a session's transfers share.
struct Session {
    std::string agent;
    // No proxy at all; otherwise the proxy the environment configures ("http_proxy" and the like).
    bool direct = false;
};

struct Request {
    std::string url;  // http or https only
    bool post = false;
    std::string body;                  // the POST data
    std::vector<std::string> headers;  // "Name: value" lines
    // Asks every cache on the way for a fresh answer ("Cache-Control: no-cache", "Pragma: no-cache").
    bool reload = false;
    bool followRedirects = false;
    // Limits of the whole transfer and of its connect phase; 0: the library's defaults.
    std::int32_t timeoutMs = 0;
    std::int32_t connectTimeoutMs = 0;
    // Checked while the transfer runs (also while it waits for the server); once set, the
    // transfer ends within a fraction of a second with `aborted`.
    const std::atomic<bool>* abort = nullptr;
};

struct Result {
    bool ok = false;                  // the exchange completed (whatever the status code)
    bool aborted = false;             // ended by the request's abort flag
    int error = 0;                    // the library's result code; 0 when ok
    std::int32_t status = 0;          // the server's status code, 0 without an answer
    std::int64_t contentLength = -1;  // the answer's "Content-Length", -1 when it had none
    std::string effectiveUrl;         // the last URL fetched (after redirects)
    std::int32_t redirects = 0;       // how many redirects were followed
    std::string errorText;
};

// Runs one transfer on the calling thread and throws the answer's body away. Any thread; the
// library must have been started.
Result Perform(const Session& session, const Request& request);

}  // namespace platform::http
