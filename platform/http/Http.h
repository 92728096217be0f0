#pragma once
// HTTP transfers over libcurl in the shape the network code calls them: a session (agent name and
// proxy choice), one blocking transfer per call that a stop flag can abort at any time, and the
// process-wide start and stop of the library. Certificate checks always stay on. A transfer either
// throws its body away (Perform) or keeps the body of a 200 answer up to a cap (Fetch).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::http {

// Counts a user of the library; false when an earlier transfer found that it cannot start. The
// library itself is loaded and started by the first transfer, not here. Any thread.
bool StartHttp();
// Removes one user; the last one stops the library when a transfer started it. Every transfer
// must have ended.
void StopHttp();

// What a session's transfers share.
struct Session {
    std::string agent;
    // No proxy at all; otherwise the proxy the environment configures ("http_proxy" and the like).
    bool direct = false;
};

// What a running Fetch has learnt so far, for a progress display on another thread.
struct Progress {
    std::atomic<std::int64_t> received{0};    // body bytes kept
    std::atomic<std::int64_t> announced{-1};  // the answer's announced length, -1 while unknown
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
    // A transfer that receives nothing for this long ends (a stalled server); 0: no such limit.
    std::int32_t stallTimeoutMs = 0;
    // Checked while the transfer runs (also while it waits for the server); once set, the
    // transfer ends within a fraction of a second with `aborted`.
    const std::atomic<bool>* abort = nullptr;
    // When set, Fetch reports the announced length and the body bytes kept so far.
    Progress* progress = nullptr;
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

// Runs one transfer on the calling thread and throws the answer's body away. Any thread, between a
// StartHttp and its StopHttp; the first transfer starts the library, and when it cannot, the
// transfer fails with the library's start-up error (CURLE_FAILED_INIT).
Result Perform(const Session& session, const Request& request);

// What Fetch adds to a transfer's result.
struct BodyResult : Result {
    // The body is whole: the exchange completed with status 200, and when the answer announced a
    // length, exactly that many bytes arrived.
    bool complete = false;
    // The answer announced, or sent, more than the cap; the transfer was ended there.
    bool tooLarge = false;
};

// Runs one transfer on the calling thread and keeps the body of a 200 answer in `body` (emptied
// first), never more than `maxBody` bytes: an announced length above the cap ends the transfer
// before any byte is kept, a body without one ends it once it grows past the cap, and memory grows
// with the bytes that arrive, never with the announced length alone. Any other status keeps no
// byte (the transfer ends at the first one). A body longer than its announced length is not
// complete. Any thread, between a StartHttp and its StopHttp, as Perform.
BodyResult Fetch(const Session& session, const Request& request, std::size_t maxBody, std::vector<std::uint8_t>& body);

}  // namespace platform::http
