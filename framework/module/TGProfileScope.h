#pragma once
// TGProfileScope: a profiler sample that lasts as long as the object.

#include <cstdint>

#include "framework/module/TGDebugModule.h"

class TGProfileScope {
public:
    explicit TGProfileScope(const char* name) : sampleId_(TGDebugModule::BeginSample(name)) {}
    ~TGProfileScope() { TGDebugModule::EndSample(sampleId_); }
    TGProfileScope(const TGProfileScope&) = delete;
    TGProfileScope& operator=(const TGProfileScope&) = delete;

private:
    std::uint32_t sampleId_;
};
