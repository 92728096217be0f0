#pragma once
// TGDebugModule: the system module, first in the list: it prepares the trace outputs and the
// random stream at start, advances the platform's frame each frame, and holds the frame profiler.

#include <cstdint>

#include "framework/module/TGChunkedSequence.h"
#include "framework/module/TGModule.h"
#include "platform/Window.h"

class TGDebugModule : public TGModule {
public:
    // Entries per chunk of a profile record's sequences.
    static constexpr std::int32_t PROFILE_CHUNK = 256;

    // What one sample name collected: per ended sample, its elapsed milliseconds, the frame
    // counter and sequence number at its beginning, and the sequence number at its end.
    struct ProfileRecord {
        TGChunkedSequence<float> elapsedMilliseconds{PROFILE_CHUNK};
        TGChunkedSequence<std::uint32_t> beginFrames{PROFILE_CHUNK};
        TGChunkedSequence<std::uint16_t> beginSequence{PROFILE_CHUNK};
        TGChunkedSequence<std::uint16_t> endSequence{PROFILE_CHUNK};
    };

    // Answers the main window once the application object exists, else null.
    using MainWindowSource = platform::WindowHandle (*)();

    TGDebugModule() = default;
    ~TGDebugModule() override = default;

    // Argument 0: reads the trace-stream configuration, hands the application's main window (when
    // there is one) to the platform, and seeds random stream 0 with the millisecond clock. Other
    // arguments do nothing.
    void Create(std::int32_t argument) override;
    // Advances the platform's frame (per-frame allocation figures reset, frame counter + 1).
    void OnIdle() override;
    // Ends profiling and frees its records, then deletes every trace output.
    void Shutdown() override;

    // The application installs where its main window comes from; null removes it.
    static void SetMainWindowSource(MainWindowSource source);

    // --- Profiler (off in the program: nothing turns it on) ---
    // Turns sampling on or off; turning it on makes the calling thread the one that samples.
    static void SetProfiling(bool on);
    static bool IsProfiling();
    // When profiling is on and the caller is the sampling thread: opens a sample of the name and
    // returns its id (never 0); otherwise 0.
    static std::uint32_t BeginSample(const char* name);
    // Closes an open sample and adds it to its name's record; an id that is not open, or a
    // caller other than the sampling thread, does nothing.
    static void EndSample(std::uint32_t sampleId);
    // The record of a sample name (letter case ignored), or null.
    static const ProfileRecord* FindProfileRecord(const char* name);
    // Closes every open sample without recording it, frees every record, and turns profiling off.
    static void EndProfiling();
};
