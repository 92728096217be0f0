/*
 * Fetches webcam pictures on a worker thread and shows them on the panel. Init reads the timing
 * list and starts the first fetch. Update, called each frame, starts a fetch once the interval has
 * passed, shows a finished picture, and advances the timing index that selects the first number in
 * the picture name. state_ is the handoff between threads: the worker writes picture_ only while
 * kFetching, and the main thread reads it only after seeing kDone and joining the worker.
 */
#include "game/screens/webcam/WebCamManager.h"

#include <cstdio>
#include <system_error>

#include "framework/data/TGImporter.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/trace/TGTrace.h"
#include "game/screens/webcam/WebCamPanel.h"
#include "game/world/Globals.h"

WebCamSettings WebCamSettings::FromGlobals() {
    const Globals& globals = Globals::Instance();
    WebCamSettings settings;
    settings.url = globals.webCamURL;
    settings.frequency = globals.webCamFrequency;
    settings.maxSequence = globals.webCamMaxSequence;
    settings.direct = globals.ignoreProxy;
    return settings;
}

WebCamManager& WebCamManager::Instance() {
    static WebCamManager manager;
    return manager;
}

WebCamManager::WebCamManager() = default;

WebCamManager::~WebCamManager() { StopDownload(); }

void WebCamManager::Init(const WebCamSettings& settings, bool feedWanted, const char* timingFile) {
    // The previous worker is stopped and joined before settings_ changes, because it reads
    // settings_ while fetching; StopDownload also stops HTTP, which is started again below.
    StopDownload();
    settings_ = settings;
    feedWanted_ = feedWanted;
    if (!httpStarted_) {
        httpStarted_ = platform::http::StartHttp();
    }
    times_.clear();
    TGImporter reader;
    // Without a timing file, or with one lacking WebCamTimings, times_ stays empty and the index
    // stays at 0.
    if (timingFile != nullptr && reader.Open(timingFile)) {
        if (!ReadTimings(reader, times_)) {
            TGTRACE(TGSYSTEM, "WebCamManager: %s has no WebCamTimings element\n", timingFile);
        }
        reader.Close();
    }
    sinceLastFetch_ = 0.0f;
    timingIndex_ = 0;
    frame_ = 0;
    state_.store(kIdle, std::memory_order_release);
    if (feedWanted_) {
        StartFetch();
    }
}

void WebCamManager::Update(float frameTime, double missionTime) {
    if (feedWanted_) {
        sinceLastFetch_ += frameTime;
        const int state = state_.load(std::memory_order_acquire);
        // The interval is counted from the start of the last fetch, so it includes the download
        // time; nothing happens while kFetching.
        if (state == kWaiting && sinceLastFetch_ >= settings_.frequency) {
            StartFetch();
        } else if (state == kDone) {
            // The worker has stored its result before kDone is seen, so this join returns promptly
            // and makes picture_ safe to read.
            JoinWorker();
            if (!picture_.empty() && panel_ != nullptr && panel_->IsShown()) {
                panel_->ShowPicture(picture_);
            }
            state_.store(kWaiting, std::memory_order_release);
        }
    }
    // The index moves at most one step per call, once the next time has passed: with times {0, 30,
    // 60} and missionTime 45, it goes from 0 to 1 and stays there until 60 is passed.
    if (timingIndex_ + 1 < times_.size() && times_[timingIndex_ + 1] < missionTime) {
        ++timingIndex_;
    }
}

void WebCamManager::StopDownload() {
    feedWanted_ = false;
    abort_.store(true, std::memory_order_release);
    JoinWorker();
    state_.store(kIdle, std::memory_order_release);
    if (httpStarted_) {
        platform::http::StopHttp();
        httpStarted_ = false;
    }
}

bool WebCamManager::ReadTimings(TGDataReader& reader, std::vector<float>& times) {
    times.clear();
    if (!reader.EnterElement("WebCamTimings")) {
        return false;
    }
    float time = 0.0f;
    // Times are read until the next one is missing, so an empty element gives true with no times.
    while (reader.ReadFloat("WebCamTime", time)) {
        times.push_back(time);
    }
    reader.LeaveElement();
    return true;
}

bool WebCamManager::ParseTimings(std::span<const std::uint8_t> text, std::vector<float>& times) {
    times.clear();
    if (text.empty() || text.size() > static_cast<std::size_t>(TGXMLImporter::kMaxDocumentSize)) {
        return false;
    }
    // The stream reads from the caller's bytes and never writes them.
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), const_cast<std::uint8_t*>(text.data()),
                          TGBufferStream::DIRECTION_READ, false);
    stream.SetName("WebCamTiming.xml");
    TGXMLImporter reader;
    reader.SetConversion(TGXMLImporter::Conversion::OFF);
    if (!reader.OpenStream(stream, nullptr)) {
        return false;
    }
    const bool read = ReadTimings(reader, times);
    reader.Close();
    return read;
}

std::string WebCamManager::PictureUrl(const std::string& base, std::int32_t timingIndex, std::int32_t frame) {
    char name[64];
    // Both numbers count from 1 in the name: timing index 0 and frame 1 give base + "/Cam1_2.jpg".
    std::snprintf(name, sizeof name, "/Cam%d_%d.jpg", timingIndex + 1, frame + 1);
    return base + name;
}

void WebCamManager::StartFetch() {
    // The frame advances before the fetch and wraps to 0 at maxSequence. After Init sets it to 0,
    // the first fetch asks for frame 1; with maxSequence 1, every fetch asks for frame 0.
    ++frame_;
    if (frame_ >= settings_.maxSequence) {
        frame_ = 0;
    }
    sinceLastFetch_ = 0.0f;
    // A worker left after a fetch that got no answer must be joined here, since assigning a new
    // std::thread over a joinable one terminates the program.
    JoinWorker();
    abort_.store(false, std::memory_order_release);
    state_.store(kFetching, std::memory_order_release);
    std::string url = PictureUrl(settings_.url, static_cast<std::int32_t>(timingIndex_), frame_);
    try {
        worker_ = std::thread([this, url = std::move(url)]() mutable { Fetch(std::move(url)); });
    } catch (const std::system_error&) {
        state_.store(kWaiting, std::memory_order_release);
    }
}

void WebCamManager::Fetch(std::string url) {
    platform::http::Request request;
    request.url = std::move(url);
    request.reload = true;
    request.connectTimeoutMs = settings_.connectTimeoutMs;
    request.stallTimeoutMs = settings_.stallTimeoutMs;
    request.abort = &abort_;
    const platform::http::BodyResult result =
        platform::http::Fetch(platform::http::Session{kAgent, settings_.direct}, request, kPictureBytes, picture_);
    // A picture that did not arrive whole is dropped; a fetch that found no server (or was
    // stopped) waits for the next interval and tries again.
    if (!result.complete) {
        picture_.clear();
    }
    // A server answer, even an error status, goes to kDone so Update joins the worker; picture_
    // was cleared, so nothing is shown. No answer goes straight back to kWaiting.
    const bool answered = result.status != 0;
    state_.store(answered ? kDone : kWaiting, std::memory_order_release);
}

void WebCamManager::JoinWorker() {
    if (worker_.joinable()) {
        worker_.join();
    }
}
