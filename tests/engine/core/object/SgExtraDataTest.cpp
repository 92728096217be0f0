/*
 * Tests the three extra-data record kinds, SgExtraData with a byte block, SgStringExtraData with
 * text and SgVertWeightsExtraData with floats. They are exercised through Clone, IsEqualTo, viewer
 * lines and a save and load through SgStream. Records are held by SgPointer and may chain through
 * SetNext, and the tests pin down which fields each kind copies and compares and whether the chain
 * takes part.
 */
#include "engine/core/object/SgExtraData.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/object/SgVertWeightsExtraData.h"
#include "tests/support/EngineTest.h"

namespace sg_extra_data_test {

namespace {

using halvorn::test::EngineTest;

class SgExtraDataTest : public EngineTest {
protected:
    // Registers the engine classes once for the whole suite, before any test makes, saves or loads
    // a record.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// Clone returns an SgObject*, so this casts it back to the source's type and wraps it in an
// SgPointer that holds the copy.
template <class T>
SgPointer<T> CloneOf(T* source) {
    return static_cast<T*>(source->Clone());
}

TEST_F(SgExtraDataTest, CloneDuplicatesBlocksTextsAndWeights) {
    SgPointer<SgExtraData> raw = new SgExtraData;
    const std::uint8_t bytes[] = {9, 8, 7, 6, 5};
    raw->SetData(bytes);
    SgPointer<SgExtraData> rawCopy = CloneOf(raw.Get());
    EXPECT_EQ(rawCopy->GetSize(), 5u);
    ASSERT_EQ(rawCopy->GetData().size(), 5u);
    // Different data pointers show that the clone owns its own block instead of sharing the
    // source's.
    EXPECT_NE(rawCopy->GetData().data(), raw->GetData().data());
    EXPECT_TRUE(rawCopy->IsEqualTo(raw));

    SgPointer<SgStringExtraData> text = new SgStringExtraData;
    text->SetString("flare");
    text->SetSize(12);  // a string record keeps its size but carries no block
    SgPointer<SgStringExtraData> textCopy = CloneOf(text.Get());
    EXPECT_STREQ(textCopy->GetString(), "flare");
    // The text is copied to storage of its own, not shared with the source.
    EXPECT_NE(textCopy->GetString(), text->GetString());
    EXPECT_EQ(textCopy->GetSize(), 12u);
    EXPECT_TRUE(textCopy->GetData().empty());

    SgPointer<SgVertWeightsExtraData> weights = new SgVertWeightsExtraData;
    const float values[] = {0.25f, 0.5f, 1.0f};
    weights->SetWeights(values);
    SgPointer<SgVertWeightsExtraData> weightsCopy = CloneOf(weights.Get());
    EXPECT_EQ(std::vector<float>(weightsCopy->GetWeights().begin(), weightsCopy->GetWeights().end()),
              (std::vector<float>{0.25f, 0.5f, 1.0f}));
    SgPointer<SgVertWeightsExtraData> empty = new SgVertWeightsExtraData;
    // A record with no weights clones to one whose count is zero.
    EXPECT_EQ(CloneOf(empty.Get())->GetCount(), 0u);
}

TEST_F(SgExtraDataTest, CloneOfARecordCopiesItsChainInOrder) {
    SgPointer<SgStringExtraData> a = new SgStringExtraData, b = new SgStringExtraData;
    a->SetString("a");
    b->SetString("b");
    a->SetNext(b);
    SgPointer<SgStringExtraData> copy = CloneOf(a.Get());
    const auto* second = SgDynamicCast<SgStringExtraData>(copy->GetNext());
    ASSERT_NE(second, nullptr);
    // The chained record in the copy is a new object, not the original b, yet it carries the same
    // text.
    EXPECT_NE(second, b.Get());
    EXPECT_STREQ(second->GetString(), "b");
}

TEST_F(SgExtraDataTest, EqualityChecksTheClassBeforeTheFields) {
    SgPointer<SgExtraData> raw = new SgExtraData;
    SgPointer<SgStringExtraData> text = new SgStringExtraData;
    SgPointer<SgVertWeightsExtraData> weights = new SgVertWeightsExtraData;
    // Records of different kinds are never equal, whichever side asks.
    EXPECT_FALSE(text->IsEqualTo(raw));
    EXPECT_FALSE(text->IsEqualTo(weights));
    EXPECT_FALSE(raw->IsEqualTo(text));
    EXPECT_FALSE(weights->IsEqualTo(text));
    EXPECT_FALSE(text->IsEqualTo(nullptr));
}

TEST_F(SgExtraDataTest, EqualityOfEachKind) {
    // Builds a text record with both fields set; a null s leaves it without text.
    const auto text = [](const char* s, std::uint32_t size) {
        SgPointer<SgStringExtraData> r = new SgStringExtraData;
        r->SetString(s);
        r->SetSize(size);
        return r;
    };
    EXPECT_TRUE(text("x", 1)->IsEqualTo(text("x", 1)));
    EXPECT_FALSE(text("x", 1)->IsEqualTo(text("y", 1)));
    // Equality needs both the text and the size to match.
    EXPECT_FALSE(text("x", 1)->IsEqualTo(text("x", 2)));
    EXPECT_FALSE(text("x", 1)->IsEqualTo(text(nullptr, 1)));
    EXPECT_TRUE(text(nullptr, 0)->IsEqualTo(text(nullptr, 0)));
    // Text records do not compare their next records.
    SgPointer<SgStringExtraData> withNext = text("x", 1);
    withNext->SetNext(new SgExtraData);
    EXPECT_TRUE(withNext->IsEqualTo(text("x", 1)));

    const std::uint8_t one[] = {1, 2}, other[] = {1, 3};
    SgPointer<SgExtraData> a = new SgExtraData, b = new SgExtraData;
    a->SetData(one);
    b->SetData(other);
    EXPECT_FALSE(a->IsEqualTo(b));
    b->SetData(one);
    EXPECT_TRUE(a->IsEqualTo(b));
    a->SetNext(new SgExtraData);  // raw records compare their next records
    EXPECT_FALSE(a->IsEqualTo(b));
    b->SetNext(new SgExtraData);
    EXPECT_TRUE(a->IsEqualTo(b));

    const float w1[] = {1.0f, 2.0f}, w2[] = {1.0f, 2.5f};
    SgPointer<SgVertWeightsExtraData> c = new SgVertWeightsExtraData, d = new SgVertWeightsExtraData;
    c->SetWeights(w1);
    d->SetWeights(w2);
    EXPECT_FALSE(c->IsEqualTo(d));
    d->SetWeights(w1);
    EXPECT_TRUE(c->IsEqualTo(d));
    // Keeping only the first weight makes the counts differ, so matching leading values are not
    // enough for equality.
    d->SetWeights(std::span<const float>(w1, 1));
    EXPECT_FALSE(c->IsEqualTo(d));
}

TEST_F(SgExtraDataTest, ViewerLinesOfEachKind) {
    SgPointer<SgVertWeightsExtraData> weights = new SgVertWeightsExtraData;
    weights->SetSize(3);
    SgViewerStrings lines;
    weights->AddViewerStrings(lines);
    // The first three lines come from the SgObject level, then a header and the size line from
    // SgExtraData, and the weights class adds only its own header.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "--- SgExtraData ---");
    EXPECT_EQ(lines[4], "m_uiSize = 3");
    EXPECT_EQ(lines[5], "--- SgVertWeightsExtraData ---");
}

// Small blocks live in the record itself and larger ones on the heap: both sides of that boundary
// must save what they load, compare by content and survive a clone.
TEST_F(SgExtraDataTest, BlocksOnBothSidesOfTheInlineSizeRoundTrip) {
    // Sizes run from an empty block through one byte and the neighbouring 16 and 17 up to 300
    // bytes.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{17}, std::size_t{300}}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            // Each byte depends on its position (byte 2 is 15), so a shifted or cut-off block
            // compares unequal.
            bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        std::vector<std::uint8_t> saved;
        {
            SgStream out;
            SgPointer<SgExtraData> raw = new SgExtraData;
            raw->SetData(bytes);
            out.InsertTopObject(raw);
            ASSERT_TRUE(out.SaveToMemory(saved));
        }
        SgStream in;
        ASSERT_TRUE(in.LoadFromMemory(saved).ok);
        auto* loaded = static_cast<SgExtraData*>(in.GetTopObject(0));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(loaded->GetData().begin(), loaded->GetData().end()), bytes);
        EXPECT_TRUE(CloneOf(loaded)->IsEqualTo(loaded));
        if (size > 0) {
            SgPointer<SgExtraData> other = new SgExtraData;
            std::vector<std::uint8_t> changed = bytes;
            // Flipping every bit of the last byte checks that comparison reaches the end of the
            // block.
            changed.back() ^= 0xFF;
            other->SetData(changed);
            EXPECT_FALSE(other->IsEqualTo(loaded));
        }
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(in.SaveToMemory(again));
        // Saving the loaded stream again must reproduce the earlier bytes exactly.
        EXPECT_EQ(again, saved);
    }
}

}  // namespace

}  // namespace sg_extra_data_test
