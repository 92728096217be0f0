#pragma once
// Intrusive reference count shared by every engine object, plus the program-wide live-object count.

#include <cstdint>

class SgRefObject {
public:
    SgRefObject();
    virtual ~SgRefObject();
    SgRefObject(const SgRefObject&) = delete;
    SgRefObject& operator=(const SgRefObject&) = delete;

    // Adds one reference.
    void IncRefCount() { ++refCount_; }
    // Drops one reference; the object deletes itself when the count goes from 1 to 0.
    // Must not be called on an object whose count is already 0.
    void DecRefCount();
    std::uint32_t GetRefCount() const { return refCount_; }

    // Number of engine objects alive in the whole program (constructed and not yet destroyed).
    // Not guarded: engine objects live on the main thread.
    static std::uint32_t GetLiveObjectCount() { return liveObjectCount_; }

private:
    std::uint32_t refCount_ = 0;
    static std::uint32_t liveObjectCount_;
};
