#pragma once
// WebCamManager: the web-camera feed of a mission. It fetches numbered JPEG pictures over HTTP on
// a worker thread, one at a time, every WebCamFrequency seconds, and hands each one that arrived
// whole to the HUD's panel; and it steps through the times of "data/WebCamTiming.xml" with the
// mission clock, the step choosing the camera in the picture's address.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/Http.h"

class TGDataReader;
class WebCamPanel;

struct WebCamSettings {
    std::string url;  // the base address; pictures are "%s/Cam%d_%d.jpg"
    float frequency = 1.0f;
    std::int32_t maxSequence = 10;
    bool direct = false;  // no proxy; otherwise the one the environment configures
    std::int32_t connectTimeoutMs = 5000;
    std::int32_t stallTimeoutMs = 5000;

    // WebCamURL, WebCamFrequency, WebCamMaxSequence and IgnoreProxy of the game settings.
    static WebCamSettings FromGlobals();
};

class WebCamManager {
public:
    static constexpr std::size_t kPictureBytes = 131072;
    static constexpr const char* kAgent = "WebCamManager";
    static constexpr const char* kTimingFile = "data/WebCamTiming.xml";

    enum State : int { kIdle = 0, kWaiting = 1, kFetching = 2, kDone = 3 };

    // The program's feed.
    static WebCamManager& Instance();

    WebCamManager();
    // Stops as StopDownload does.
    ~WebCamManager();
    WebCamManager(const WebCamManager&) = delete;
    WebCamManager& operator=(const WebCamManager&) = delete;

    // The HUD's panel (not owned; null: pictures go nowhere). Set it before Init, clear it before
    // the panel ends.
    void SetPanel(WebCamPanel* panel) { panel_ = panel; }

    // A mission starts: the timing table from `timingFile` (missing: empty), frame number, timing
    // index and the time since the last fetch to 0, state idle; with `feedWanted` (an online
    // mission whose server wants the feed, or a test mission) the first fetch starts.
    void Init(const WebCamSettings& settings, bool feedWanted, const char* timingFile = kTimingFile);
    // Per frame: with the feed wanted, the fetch interval and the hand-over of a finished picture;
    // always, at most one step of the timing index once `missionTime` (seconds since the mission
    // began) has passed the next entry's time.
    void Update(float frameTime, double missionTime);
    // The mission ends: aborts a running fetch and joins its worker; state idle.
    void StopDownload();

    // Reads "WebCamTimings" with its "WebCamTime" values in order into `times` (emptied first).
    // False when the root element is missing.
    static bool ReadTimings(TGDataReader& reader, std::vector<float>& times);
    // As ReadTimings, over the bytes of a whole document.
    static bool ParseTimings(std::span<const std::uint8_t> text, std::vector<float>& times);
    // The picture address for a timing index and a frame number.
    static std::string PictureUrl(const std::string& base, std::int32_t timingIndex, std::int32_t frame);

    int GetState() const { return state_.load(std::memory_order_acquire); }
    std::int32_t GetFrameNumber() const { return frame_; }
    std::size_t GetTimingIndex() const { return timingIndex_; }
    const std::vector<float>& GetTimes() const { return times_; }

private:
    void StartFetch();
    void Fetch(std::string url);
    void JoinWorker();

    WebCamPanel* panel_ = nullptr;
    WebCamSettings settings_;
    bool feedWanted_ = false;
    bool httpStarted_ = false;
    std::int32_t frame_ = 0;
    float sinceLastFetch_ = 0.0f;
    std::vector<float> times_;
    std::size_t timingIndex_ = 0;
    // The worker writes the picture and its size, then publishes the state; the main thread reads
    // them only once it sees kDone, and joins the worker before the next fetch.
    std::atomic<int> state_{kIdle};
    std::atomic<bool> abort_{false};
    std::vector<std::uint8_t> picture_;  // at most kPictureBytes; empty when none arrived whole
    std::thread worker_;
};
