#pragma once
// Test fixture for engine code: every test must leave the program's live engine-object count where
// it found it, so leaked or doubly released objects show up in the test that caused them.

#include <gtest/gtest.h>

#include "engine/core/SgRefObject.h"

namespace halvorn::test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { liveAtStart_ = SgRefObject::GetLiveObjectCount(); }
    void TearDown() override {
        EXPECT_EQ(SgRefObject::GetLiveObjectCount(), liveAtStart_) << "engine objects leaked or lost by this test";
    }

private:
    std::uint32_t liveAtStart_ = 0;
};

}  // namespace halvorn::test
