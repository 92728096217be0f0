/*
 * Records named timing samples taken on one thread, and keeps a ProfileRecord per name with each
 * sample's duration, starting frame and begin and end sequence numbers. It also runs the module's
 * create, idle and shutdown steps. BeginSample opens an OpenSample under a fresh nonzero id, and
 * EndSample closes it by that id, appending one entry to each of the record's four sequences. Both
 * do nothing unless profiling is on and the caller is the thread that last called
 * SetProfiling(true). EndProfiling switches profiling off and deletes every open sample and
 * record, so a pointer from FindProfileRecord lasts only until then.
 */
#include "framework/module/TGDebugModule.h"

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "framework/containers/TGTMap.h"
#include "framework/containers/TGTStringMap.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTraceStream.h"
#include "platform/Clock.h"

namespace {

constexpr std::uint16_t kOpenSampleBuckets = 47;
constexpr std::uint16_t kRecordBuckets = 307;

struct OpenSample {
    std::uint32_t frame = 0;
    std::uint16_t sequence = 0;
    TGTimeValue begin;
    TGDebugModule::ProfileRecord* record = nullptr;
};

// Touched only by the sampling thread while profiling is on, and by the main thread otherwise.
struct Profiler {
    std::atomic<bool> on{false};
    std::atomic<std::thread::id> samplingThread{};
    // Begins and ends draw from this one counter, so an inner sample's numbers fall between its
    // outer sample's: outer begins at 0, inner takes 1 and 2, outer ends at 3. It wraps at 65536.
    std::uint16_t sequence = 0;
    std::uint32_t nextSampleId = 1;
    TGTMap<std::uint32_t, OpenSample*> open{kOpenSampleBuckets};
    TGTStringMap<TGDebugModule::ProfileRecord*> records{kRecordBuckets};
};

// Built on first use, so it is ready whenever the first sample or setting call arrives.
Profiler& ProfilerState() {
    static Profiler profiler;
    return profiler;
}

std::atomic<TGDebugModule::MainWindowSource> g_mainWindowSource{nullptr};

bool MaySample(const Profiler& profiler) {
    return profiler.on.load(std::memory_order_acquire) &&
           profiler.samplingThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

// A name's record is made on first use; if the map cannot store it, it is deleted and null is
// returned, which makes BeginSample return 0.
TGDebugModule::ProfileRecord* RecordOf(Profiler& profiler, const char* name) {
    TGDebugModule::ProfileRecord* record = nullptr;
    if (profiler.records.Lookup(name, record)) {
        return record;
    }
    record = new (std::nothrow) TGDebugModule::ProfileRecord();
    if (record != nullptr && !profiler.records.SetAt(name, record)) {
        delete record;
        record = nullptr;
    }
    return record;
}

// Copies the values out and empties the map before deleting any of them, so the map never holds a
// pointer to a deleted value.
template <typename K, typename V, typename Map>
void DeleteValues(Map& map) {
    std::vector<V> values;
    for (auto position = map.GetStartPosition(); position != nullptr;) {
        K key{};
        V value{};
        map.GetNext(position, key, value);
        values.push_back(value);
    }
    map.RemoveAll();
    for (V value : values) {
        delete value;
    }
}

}  // namespace

void TGDebugModule::Create(std::int32_t argument) {
    if (argument != 0) {
        return;
    }
    TGTraceStream::ReadConfig();
    TGPlatform& platform = TGPlatform::Instance();
    // The main window is set only when a source is registered and it yields a non-null window.
    if (const MainWindowSource source = g_mainWindowSource.load()) {
        if (const platform::WindowHandle window = source()) {
            platform.SetMainWindow(window);
        }
    }
    platform.SetSeed(platform::timeGetTime(), 0);
}

void TGDebugModule::OnIdle() { TGPlatform::Instance().NextFrame(); }

void TGDebugModule::Shutdown() {
    EndProfiling();
    TGTraceStream::DeleteAllOutputs();
}

void TGDebugModule::SetMainWindowSource(MainWindowSource source) { g_mainWindowSource.store(source); }

void TGDebugModule::SetProfiling(bool on) {
    Profiler& profiler = ProfilerState();
    if (on) {
        // The id is stored before the release store of on, so a thread whose acquire load in
        // MaySample sees on as true also sees this id.
        profiler.samplingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    profiler.on.store(on, std::memory_order_release);
}

bool TGDebugModule::IsProfiling() { return ProfilerState().on.load(std::memory_order_acquire); }

std::uint32_t TGDebugModule::BeginSample(const char* name) {
    Profiler& profiler = ProfilerState();
    if (name == nullptr || !MaySample(profiler)) {
        return 0;
    }
    ProfileRecord* record = RecordOf(profiler, name);
    auto* sample = new (std::nothrow) OpenSample();
    if (record == nullptr || sample == nullptr) {
        delete sample;
        return 0;
    }
    sample->frame = TGPlatform::Instance().GetFrameCounter();
    sample->sequence = profiler.sequence++;
    sample->record = record;
    sample->begin = TGPlatform::Instance().GetTime();
    const std::uint32_t id = profiler.nextSampleId;
    // Ids run from 1 to 0xFFFFFFFF and then start again at 1, so 0 always means no sample.
    profiler.nextSampleId = profiler.nextSampleId == 0xFFFFFFFFu ? 1 : profiler.nextSampleId + 1;
    if (!profiler.open.SetAt(id, sample)) {
        delete sample;
        return 0;
    }
    return id;
}

void TGDebugModule::EndSample(std::uint32_t sampleId) {
    Profiler& profiler = ProfilerState();
    OpenSample* sample = nullptr;
    // An id of 0, a call from another thread, or an id already closed or never opened is ignored.
    if (sampleId == 0 || !MaySample(profiler) || !profiler.open.Lookup(sampleId, sample)) {
        return;
    }
    const TGTimeValue now = TGPlatform::Instance().GetTime();
    // The seconds are subtracted as unsigned 32-bit values, the microseconds as fractions.
    const std::uint32_t seconds = now.seconds - sample->begin.seconds;
    // Begin 5 s 900000 us and now 6 s 100000 us give 1 * 1000 - 900 + 100 = 200 ms.
    const float elapsed = static_cast<float>(seconds) * 1000.0f -
                          static_cast<float>(sample->begin.microseconds) * 0.001f +
                          static_cast<float>(now.microseconds) * 0.001f;
    ProfileRecord& record = *sample->record;
    record.elapsedMilliseconds.Append(elapsed);
    record.beginFrames.Append(sample->frame);
    record.beginSequence.Append(sample->sequence);
    record.endSequence.Append(profiler.sequence++);
    // The id leaves the open map before the sample is deleted, so no open id points to freed
    // memory.
    profiler.open.Remove(sampleId);
    delete sample;
}

const TGDebugModule::ProfileRecord* TGDebugModule::FindProfileRecord(const char* name) {
    ProfileRecord* record = nullptr;
    ProfilerState().records.Lookup(name, record);
    return record;
}

void TGDebugModule::EndProfiling() {
    Profiler& profiler = ProfilerState();
    profiler.on.store(false, std::memory_order_release);
    DeleteValues<std::uint32_t, OpenSample*>(profiler.open);
    DeleteValues<const char*, ProfileRecord*>(profiler.records);
}
