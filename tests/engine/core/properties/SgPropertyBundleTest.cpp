// The property bundle: default slots, counted copies, the slot rules and the material commit.

#include "engine/core/properties/SgPropertyBundle.h"

#include <gtest/gtest.h>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgFogProperty.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "tests/support/EngineTest.h"

namespace sg_property_bundle_test {

namespace {

using halvorn::test::EngineTest;

// Each test gets a fresh fixture object, but gtest runs SetUpTestSuite once for the whole suite,
// before its first test, so RegisterEngineClasses is called a single time.
class SgPropertyBundleTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

TEST_F(SgPropertyBundleTest, NewBundleHoldsTheDefaultOfEveryKind) {
    SgPointer<SgPropertyBundle> bundle = new SgPropertyBundle;
    for (std::uint32_t type = 0; type < SgPropertyBundle::kSlotCount; ++type) {
        // Compares pointers, not contents: a new slot holds the very default instance of its kind
        // rather than a copy of it.
        EXPECT_EQ(bundle->GetProperty(type), SgProperty::GetDefault(type)) << type;
        // A slot stays null when its kind's default is null; only a non-null occupant is asked for
        // its type, which must equal the slot index.
        if (bundle->GetProperty(type) != nullptr) {
            EXPECT_EQ(bundle->GetProperty(type)->GetType(), type);
        }
    }
    // kSlotCount is one past the last slot, so reading it gives null instead of failing.
    EXPECT_EQ(bundle->GetProperty(SgPropertyBundle::kSlotCount), nullptr);
    // The typed Get<T> reads the same slot that GetProperty reaches by the kind number.
    EXPECT_EQ(bundle->Get<SgMaterialProperty>(), SgProperty::GetDefault(SgProperty::MATERIAL));
}

TEST_F(SgPropertyBundleTest, CopyHoldsTheSameObjectsWithOneMoreReferenceEach) {
    SgPointer<SgPropertyBundle> source = new SgPropertyBundle;
    SgPointer<SgAlphaProperty> alpha = new SgAlphaProperty;
    ASSERT_TRUE(source->SetProperty(SgProperty::ALPHA, alpha));
    SgProperty* fogDefault = SgProperty::GetDefault(SgProperty::FOG);
    // The counts are taken after SetProperty, so the source's references are already in them and
    // the checks below measure only what the copy adds.
    const std::uint32_t alphaRefs = alpha->GetRefCount();
    const std::uint32_t fogRefs = fogDefault->GetRefCount();

    SgPointer<SgPropertyBundle> copy = new SgPropertyBundle(*source);
    for (std::uint32_t type = 0; type < SgPropertyBundle::kSlotCount; ++type) {
        EXPECT_EQ(copy->GetProperty(type), source->GetProperty(type)) << type;
    }
    // Held by the test pointer and the source, alpha counts 2 here and 3 after the copy: one new
    // reference per slot.
    EXPECT_EQ(alpha->GetRefCount(), alphaRefs + 1);
    EXPECT_EQ(fogDefault->GetRefCount(), fogRefs + 1);
    // The copy starts at 1 from the pointer holding it; the source's own count does not carry
    // over.
    EXPECT_EQ(copy->GetRefCount(), 1u);

    // The copy is independent of its source from then on.
    copy->ApplyProperty(new SgAlphaProperty);
    // Replacing the alpha slot in the copy left the source's slot on the original object.
    EXPECT_EQ(source->Get<SgAlphaProperty>(), alpha.Get());
    // Alpha got its reference back when the copy's slot was replaced; destroying the copy now
    // gives fog and every other slot theirs back.
    copy = nullptr;
    EXPECT_EQ(alpha->GetRefCount(), alphaRefs);
    EXPECT_EQ(fogDefault->GetRefCount(), fogRefs);
}

TEST_F(SgPropertyBundleTest, SlotsTakeOnlyPropertiesOfTheirOwnKind) {
    SgPointer<SgPropertyBundle> bundle = new SgPropertyBundle;
    SgPointer<SgFogProperty> fog = new SgFogProperty;
    SgProperty* zDefault = bundle->GetProperty(SgProperty::ZBUFFER);

    // A fog property offered to the z-buffer slot is refused with false, and the slot keeps its
    // default.
    EXPECT_FALSE(bundle->SetProperty(SgProperty::ZBUFFER, fog));
    EXPECT_EQ(bundle->GetProperty(SgProperty::ZBUFFER), zDefault);
    // An index past the last slot is refused too, even for a property whose own kind is valid.
    EXPECT_FALSE(bundle->SetProperty(SgPropertyBundle::kSlotCount, fog));
    EXPECT_TRUE(bundle->SetProperty(SgProperty::FOG, fog));
    EXPECT_EQ(bundle->Get<SgFogProperty>(), fog.Get());

    // The override step of the property pass: each property lands in the slot of its kind, and a
    // later one of the same kind replaces the earlier.
    SgPointer<SgZBufferProperty> z1 = new SgZBufferProperty;
    SgPointer<SgZBufferProperty> z2 = new SgZBufferProperty;
    // ApplyProperty picks the slot from the property's own kind, so no index is passed; z2
    // displaces z1, and the null call changes nothing, leaving fog in place.
    bundle->ApplyProperty(z1);
    bundle->ApplyProperty(z2);
    bundle->ApplyProperty(nullptr);
    EXPECT_EQ(bundle->Get<SgZBufferProperty>(), z2.Get());
    // z1 is back at 1, held only by the test, so the bundle released it when z2 took the slot; z2
    // at 2 is the test's pointer plus the bundle's.
    EXPECT_EQ(z1->GetRefCount(), 1u);
    EXPECT_EQ(z2->GetRefCount(), 2u);
    EXPECT_EQ(bundle->Get<SgFogProperty>(), fog.Get());
}

TEST_F(SgPropertyBundleTest, ResetToDefaultsReleasesWhatTheSlotsHeld) {
    SgPointer<SgPropertyBundle> bundle = new SgPropertyBundle;
    SgPointer<SgAlphaProperty> alpha = new SgAlphaProperty;
    SgPointer<SgMaterialProperty> material = new SgMaterialProperty;
    bundle->ApplyProperty(alpha);
    bundle->ApplyProperty(material);
    SgProperty* fogDefault = SgProperty::GetDefault(SgProperty::FOG);
    // Fog was never replaced here, so fogRefs already includes this bundle's reference to the
    // default.
    const std::uint32_t fogRefs = fogDefault->GetRefCount();

    bundle->ResetToDefaults();
    for (std::uint32_t type = 0; type < SgPropertyBundle::kSlotCount; ++type) {
        EXPECT_EQ(bundle->GetProperty(type), SgProperty::GetDefault(type)) << type;
    }
    // Both replaced properties drop to the test's single reference, so the reset released them.
    EXPECT_EQ(alpha->GetRefCount(), 1u);
    EXPECT_EQ(material->GetRefCount(), 1u);
    EXPECT_EQ(fogDefault->GetRefCount(), fogRefs);  // an unchanged slot is left alone
}

TEST_F(SgPropertyBundleTest, CommitMaterialChangeFoldsTheChangedBitIntoTheRevisionOnce) {
    SgPointer<SgPropertyBundle> bundle = new SgPropertyBundle;
    SgPointer<SgMaterialProperty> material = new SgMaterialProperty;  // changed at construction
    bundle->ApplyProperty(material);

    // The changed bit is set, so the first commit clears it and moves the revision from 1 to 2,
    // returning the material.
    EXPECT_EQ(bundle->CommitMaterialChange(), material.Get());
    EXPECT_FALSE(material->IsChanged());
    EXPECT_EQ(material->GetRevision(), 2u);
    // With the bit already clear, a second commit still returns the material but leaves the
    // revision at 2.
    EXPECT_EQ(bundle->CommitMaterialChange(), material.Get());
    EXPECT_EQ(material->GetRevision(), 2u);

    material->SetDiffuseColor({1.0f, 0.0f, 0.0f});
    // The commit below raises the revision only because this bit is set again.
    material->SetChanged(true);
    EXPECT_EQ(bundle->CommitMaterialChange(), material.Get());
    EXPECT_EQ(material->GetRevision(), 3u);
    // The commit clears the bit in the flag word itself, not just in what IsChanged reports.
    EXPECT_EQ(material->GetFlags() & SgMaterialProperty::kChangedBit, 0);
}

TEST_F(SgPropertyBundleTest, BundlesCountAsLiveEngineObjects) {
    const std::uint32_t live = SgRefObject::GetLiveObjectCount();
    {
        SgPointer<SgPropertyBundle> a = new SgPropertyBundle;
        // The copy is a second live object, while the properties it shares are not new, so the
        // count rises by exactly 2.
        SgPointer<SgPropertyBundle> b = new SgPropertyBundle(*a);
        EXPECT_EQ(SgRefObject::GetLiveObjectCount(), live + 2);
    }
    EXPECT_EQ(SgRefObject::GetLiveObjectCount(), live);
}

}  // namespace

}  // namespace sg_property_bundle_test
