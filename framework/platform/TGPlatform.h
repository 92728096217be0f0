#pragma once
// The framework's one view of the operating system: the performance clock, two pseudo-random
// streams, the base directory with its path rules, the main window's focus and the frame count.

#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/memory/TGTimeValue.h"
#include "platform/Window.h"

class TGPlatform {
public:
    // Longest path the framework builds, without the terminating zero.
    static constexpr std::size_t kMaxPath = 260;
    // Seed of both random streams at construction; stream 1 keeps it for the whole run.
    static constexpr std::uint32_t kInitialSeed = 1622650073u;
    // Flags byte at construction: bit 0 set, bits 1 and 2 clear.
    static constexpr std::uint8_t kInitialFlags = 0x01;

    // The program's instance, built on first use (also before main); never destroyed.
    static TGPlatform& Instance();

    // Reads the working directory as the base directory and seeds both streams. Tests build their
    // own instances; the program uses Instance().
    TGPlatform();

    // --- Clock (any thread) ---
    // Performance-counter reading since the counter's origin; {0, 0} without a counter.
    TGTimeValue GetTime() const;

    // --- Random streams 0 and 1 (main thread) ---
    // Advances `stream` and returns its new state modulo `range`. Returns 0 without advancing for
    // a range of 0 or a stream other than 0 and 1.
    std::uint32_t Random(std::uint32_t range, int stream = 0);
    // Uniform in [0, 1) from Random(2147483647, stream); 0 for a stream other than 0 and 1.
    float RandomUnit(int stream = 0);
    // The stream's state becomes seed modulo 2147483647, or 1 when that is 0. Other streams: ignored.
    void SetSeed(std::uint32_t seed, int stream = 0);
    // The stream's current state; 0 for a stream other than 0 and 1.
    std::uint32_t GetRandomState(int stream) const;

    // --- Paths ---
    // The working directory at construction with a trailing '/', in its own letter case.
    const char* GetBaseDirectory() const { return baseDirectory_; }
    // The folder of localized files below the base directory ("USA").
    const char* GetRegionFolder() const { return regionFolder_; }
    // Replaces the region folder with `name` when it is a plain folder name of 1 to 31 bytes
    // (no '/', '\\', ':' or control character, not "." or ".."); false and unchanged otherwise.
    bool SetRegionFolder(const char* name);
    // Writes base directory + name, the name normalised. False (and `out` untouched) for a null
    // name, a name with a ".." element, or when the path and its terminator do not fit `out`.
    bool BuildPath(std::span<char> out, const char* name) const;
    // Writes base directory + region folder + "/" + name, the part below the base directory
    // normalised. Refused (false, `out` untouched) as BuildPath.
    bool BuildRegionPath(std::span<char> out, const char* name) const;
    // When `path` starts with the base directory and what follows is not already in the region
    // folder (letter case ignored), writes the path moved into the region folder, normalised below
    // the base directory, and returns true. False and `out` untouched otherwise, or when the
    // result would be longer than kMaxPath characters or not fit `out`, or has a ".." element.
    bool LocalizePath(const char* path, std::span<char> out) const;
    // In place: every backslash becomes '/' and ASCII letters become lower case; other bytes
    // (UTF-8 sequences) stay. Null does nothing.
    static void NormalizePath(char* path);

    // --- Main window ---
    void SetMainWindow(platform::WindowHandle window) { mainWindow_ = window; }
    platform::WindowHandle GetMainWindow() const { return mainWindow_; }
    // True when the main window has the focus; false before SetMainWindow.
    bool HasFocus() const;

    // --- Frames ---
    // Resets the per-frame allocation figures (counts and times) and raises the frame counter.
    void NextFrame();
    std::uint32_t GetFrameCounter() const { return frameCounter_; }
    // Bit 0 set at construction; the archive file callbacks test bit 2.
    std::uint8_t GetFlags() const { return flags_; }

    // Takes the working directory as the base directory again, as construction does. The program
    // never changes its working directory; tests that do call this afterwards.
    void RefreshBaseDirectory();

private:
    platform::WindowHandle mainWindow_ = nullptr;
    std::uint32_t randomState_[2] = {kInitialSeed, kInitialSeed};
    char baseDirectory_[kMaxPath + 1] = {};
    char regionFolder_[32] = "USA";
    std::uint32_t frameCounter_ = 0;
    std::uint8_t flags_ = kInitialFlags;
};
