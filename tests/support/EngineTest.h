#pragma once
// Test fixture for engine code: every test must leave the program's live engine-object count where
// it found it, so leaked or doubly released objects show up in the test that caused them.

#include <gtest/gtest.h>

#include "engine/core/object/SgRefObject.h"
#include "engine/geometry/image/SgImageLoader.h"

namespace halvorn::test {

class EngineTest : public ::testing::Test {
protected:
    // A test may make the default image loader current on first need (also a test of another
    // fixture run before this one in the same program): it is released before each count, so
    // every test starts and ends without one.
    void SetUp() override {
        SgImageLoader::SetCurrent(nullptr);
        liveAtStart_ = SgRefObject::GetLiveObjectCount();
    }
    void TearDown() override {
        SgImageLoader::SetCurrent(nullptr);
        EXPECT_EQ(SgRefObject::GetLiveObjectCount(), liveAtStart_) << "engine objects leaked or lost by this test";
    }

private:
    std::uint32_t liveAtStart_ = 0;
};

// Makes `loader` (when given) the current image loader while it lives; the default loader is
// current again afterwards (and released, so an EngineTest counts no leak when the guard ends
// inside the test).
class ScopedCurrentImageLoader {
public:
    explicit ScopedCurrentImageLoader(SgImageLoader* loader = nullptr) {
        if (loader != nullptr) {
            SgImageLoader::SetCurrent(loader);
        }
    }
    ~ScopedCurrentImageLoader() { SgImageLoader::SetCurrent(nullptr); }
    ScopedCurrentImageLoader(const ScopedCurrentImageLoader&) = delete;
    ScopedCurrentImageLoader& operator=(const ScopedCurrentImageLoader&) = delete;
};

}  // namespace halvorn::test
