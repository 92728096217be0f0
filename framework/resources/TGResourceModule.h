#pragma once
// TGResourceModule: the module that mounts the data archives at start-up, holds the mutex under
// which XML documents are parsed, and would step the background file reading once a frame.

#include <cstdint>

#include "framework/module/TGModule.h"

// The program creates it (Create(0)) before any other module and appends it to the module list
// afterwards, but never starts it: only the shut-down pass reaches it, so its OnIdle and Stop do
// not run in the program.
class TGResourceModule : public TGModule {
public:
    // The program's module.
    static TGResourceModule& Instance();

    TGResourceModule() = default;
    ~TGResourceModule() override = default;

    // Waits for the parse mutex: `timeoutMs` milliseconds, or without limit for -1. True when it
    // was taken; release it with Unlock.
    bool Lock(std::int32_t timeoutMs);
    void Unlock();

    // With argument 0, mounts the archives of the installation (TGArchiveManager::MountArchives);
    // other arguments do nothing.
    void Create(std::int32_t argument) override;
    // Does nothing: the module is never marked started.
    void Start() override {}
    // Steps the background file reader, then the archive manager's queue of background reads.
    void OnIdle() override;
    void BeforeStop() override {}
    // Releases every loaded localized text table.
    void Stop() override;
    // Deletes the mounted archives.
    void Shutdown() override;
};
