#include "engine/core/object/SgLoadPool.h"

#include <gtest/gtest.h>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgExtraData.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/object/SgStream.h"
#include "framework/memory/TGMemory.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SG_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(SG_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace sg_load_pool_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::SceneBytes;

class SgLoadPoolTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// `count` unlinked extra-data records, all top-level.
SceneBytes Records(std::uint32_t count) {
    SceneBytes b;
    b.Header(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        b.String("SgExtraData").U32(SceneBytes::kNone).U32(0);
    }
    b.U32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        b.U32(i);
    }
    return b;
}

TEST_F(SgLoadPoolTest, ALoadsBlocksLastUntilItsLastObjectIsReleased) {
    const std::size_t blocksBefore = SgLoadPool::GetBlockCount();
    const std::uint32_t bytesInUseBefore = TGGetAllocationStats().bytesInUse;
    SgPointer<SgObject> kept;
    {
        SgStream stream;
        ASSERT_TRUE(stream.LoadFromMemory(Records(2000).Span())) << stream.GetLastResult().detail;
        // More than the first block holds, so the pool grew.
        EXPECT_GT(SgLoadPool::GetBlockCount(), blocksBefore + 1);
        // The blocks are counted by the tracking allocator.
        EXPECT_GE(TGGetAllocationStats().bytesInUse - bytesInUseBefore, SgLoadPool::GetBlockBytes());
        kept = stream.GetTopObject(1999);
    }
    // One object keeps every block of its load.
    EXPECT_GT(SgLoadPool::GetBlockCount(), blocksBefore);
    ASSERT_TRUE(kept->IsExactly(SgExtraData::kClassInfo));
    kept = nullptr;
    EXPECT_EQ(SgLoadPool::GetBlockCount(), blocksBefore);
    EXPECT_EQ(SgLoadPool::GetBlockBytes(), 0u);
}

TEST_F(SgLoadPoolTest, ObjectsMadeOutsideALoadComeFromTheHeap) {
    const std::size_t blocksBefore = SgLoadPool::GetBlockCount();
    SgPointer<SgExtraData> object = new SgExtraData;
    EXPECT_EQ(SgLoadPool::GetBlockCount(), blocksBefore);
    {
        const SgLoadPool::Scope outer;
        SgPointer<SgExtraData> pooled = new SgExtraData;
        EXPECT_EQ(SgLoadPool::GetBlockCount(), blocksBefore + 1);
        {
            // A scope inside another has blocks of its own; the outer one is open again after it.
            const SgLoadPool::Scope inner;
            SgPointer<SgExtraData> nested = new SgExtraData;
            EXPECT_EQ(SgLoadPool::GetBlockCount(), blocksBefore + 2);
        }
        EXPECT_EQ(SgLoadPool::GetBlockCount(), blocksBefore + 1);
        SgPointer<SgExtraData> second = new SgExtraData;
        EXPECT_EQ(SgLoadPool::GetBlockCount(), blocksBefore + 1);
        // Objects of a scope may outlive it.
        object = second;
    }
    EXPECT_EQ(SgLoadPool::GetBlockCount(), blocksBefore + 1);
    object = nullptr;
    EXPECT_EQ(SgLoadPool::GetBlockCount(), blocksBefore);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(SG_TEST_ASAN)

namespace {

// A released pool object keeps its room in the block, so AddressSanitizer must be told about it.
TEST(SgLoadPoolSanitizerTest, AReleasedObjectIsPoisonedUntilItsBlockGoes) {
    void* kept = nullptr;
    void* released = nullptr;
    {
        SgLoadPool::Scope scope;
        kept = SgLoadPool::Allocate(40);
        released = SgLoadPool::Allocate(40);
    }
    EXPECT_FALSE(__asan_address_is_poisoned(released));
    SgLoadPool::Release(released);
    EXPECT_TRUE(__asan_address_is_poisoned(released));
    EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(released) + 39));
    EXPECT_FALSE(__asan_address_is_poisoned(kept));
    SgLoadPool::Release(kept);
}

}  // namespace
#endif

}  // namespace sg_load_pool_test
