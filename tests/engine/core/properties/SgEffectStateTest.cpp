// The effect state: filing of lights and texture effects, index order, copies, equality, and the
// counted references that keep listed effects alive until the state goes.

#include "engine/core/properties/SgEffectState.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/properties/SgSpotLight.h"
#include "tests/support/EngineTest.h"

namespace sg_effect_state_test {

namespace {

using halvorn::test::EngineTest;

class SgEffectStateTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// A texture effect reduced to what an effect state reads: its kind and texture mode.
class ModeEffect : public SgDynamicEffect {
    SG_DECLARE_CLASS(ModeEffect, SgDynamicEffect)

public:
    explicit ModeEffect(std::uint32_t mode) : mode_(mode) {}
    std::uint32_t GetEffectType() const override { return TEXTURE_EFFECT; }
    std::uint32_t GetTextureMode() const override { return mode_; }

private:
    std::uint32_t mode_;
};

std::vector<const SgDynamicEffect*> Listed(SgEffectState::EffectList list) {
    std::vector<const SgDynamicEffect*> effects;
    for (const SgPointer<SgDynamicEffect>& e : list) {
        effects.push_back(e.Get());
    }
    return effects;
}

// Each order mixes front, back and middle insertions with repeats. Every order must give l1, l2,
// l3 once each. For example {l2, l1, l3, l1}: l1 goes in front of l2, l3 goes after it, and the
// second l1 is dropped.
TEST_F(SgEffectStateTest, LightsAreKeptInIndexOrderOncePerIndex) {
    // Made in index order l1 < l2 < l3.
    SgPointer<SgLight> l1 = new SgAmbientLight;
    SgPointer<SgLight> l2 = new SgPointLight;
    SgPointer<SgLight> l3 = new SgSpotLight;
    const std::vector<const SgDynamicEffect*> sorted = {l1.Get(), l2.Get(), l3.Get()};

    // Front, back, middle insertions and a repeat, in several orders.
    const std::vector<std::vector<SgLight*>> orders = {
        {l2, l1, l3, l1},
        {l3, l1, l2},
        {l1, l2, l3, l3, l2},
        {l3, l2, l1},
    };
    // A fresh state for each order keeps one order's filings from leaking into the next.
    for (const auto& order : orders) {
        SgPointer<SgEffectState> state = new SgEffectState;
        for (SgLight* light : order) {
            state->AddEffect(light);
        }
        EXPECT_EQ(Listed(state->GetLights()), sorted);
        // Lights never reach the projected lists; those take only texture effects.
        EXPECT_TRUE(state->GetProjectedLights().empty());
        EXPECT_TRUE(state->GetProjectedShadows().empty());
    }
    SgPointer<SgEffectState> state = new SgEffectState;
    // A null effect is accepted and filed nowhere, so the light list stays empty.
    state->AddEffect(nullptr);
    EXPECT_TRUE(state->GetLights().empty());
}

// Modes file as follows: 0 to projected lights, 1 to projected shadows, 2 to the environment map,
// 3 to the fog map, and 4 nowhere. A light goes to the light list whatever its mode.
TEST_F(SgEffectStateTest, TextureEffectsAreFiledByTheirMode) {
    SgPointer<ModeEffect> lightA = new ModeEffect(0);
    SgPointer<ModeEffect> shadow = new ModeEffect(1);
    SgPointer<ModeEffect> environment = new ModeEffect(2);
    SgPointer<ModeEffect> fogA = new ModeEffect(3);
    SgPointer<ModeEffect> unknown = new ModeEffect(4);
    SgPointer<ModeEffect> lightB = new ModeEffect(0);
    SgPointer<ModeEffect> fogB = new ModeEffect(3);
    SgPointer<SgLight> lamp = new SgDirectionalLight;

    SgPointer<SgEffectState> state = new SgEffectState;
    for (SgDynamicEffect* e :
         std::vector<SgDynamicEffect*>{lamp, lightB, shadow, fogA, environment, unknown, lightA, fogB}) {
        state->AddEffect(e);
    }
    EXPECT_EQ(Listed(state->GetLights()), (std::vector<const SgDynamicEffect*>{lamp.Get()}));
    // lightA was made before lightB, so its lower index puts it first even though lightB was added
    // earlier.
    EXPECT_EQ(Listed(state->GetProjectedLights()), (std::vector<const SgDynamicEffect*>{lightA.Get(), lightB.Get()}));
    EXPECT_EQ(Listed(state->GetProjectedShadows()), (std::vector<const SgDynamicEffect*>{shadow.Get()}));
    EXPECT_EQ(state->GetEnvironmentMap(), environment.Get());
    EXPECT_EQ(state->GetFogMap(), fogB.Get());  // a later fog map replaces the earlier one
    EXPECT_EQ(unknown->GetRefCount(), 1u);      // filed nowhere
    // Once fogB takes the fog slot, fogA is held only by its local pointer again. So the state
    // dropped its reference to the replaced map.
    EXPECT_EQ(fogA->GetRefCount(), 1u);
}

TEST_F(SgEffectStateTest, CopyHoldsTheSameEffectsInTheSameOrder) {
    SgPointer<SgLight> a = new SgAmbientLight;
    SgPointer<SgLight> b = new SgPointLight;
    SgPointer<ModeEffect> shadow = new ModeEffect(1);
    SgPointer<ModeEffect> fog = new ModeEffect(3);
    SgPointer<SgEffectState> state = new SgEffectState;
    for (SgDynamicEffect* e : std::vector<SgDynamicEffect*>{b, fog, a, shadow}) {
        state->AddEffect(e);
    }
    // The count is read before the copy so the check below can show the copy takes one reference
    // of its own to each listed effect.
    const std::uint32_t refsOfA = a->GetRefCount();
    SgPointer<SgEffectState> copy = state->Copy();
    EXPECT_NE(copy.Get(), state.Get());
    // The new state's only holder is `copy`; Copy leaves no extra reference behind.
    EXPECT_EQ(copy->GetRefCount(), 1u);
    EXPECT_EQ(Listed(copy->GetLights()), Listed(state->GetLights()));
    EXPECT_EQ(Listed(copy->GetProjectedShadows()), Listed(state->GetProjectedShadows()));
    EXPECT_EQ(copy->GetFogMap(), fog.Get());
    // An empty environment slot in the source stays empty in the copy.
    EXPECT_EQ(copy->GetEnvironmentMap(), nullptr);
    EXPECT_EQ(a->GetRefCount(), refsOfA + 1);
    EXPECT_TRUE(copy->IsEqualTo(state));

    // Adding to the copy leaves the source alone.
    SgPointer<SgLight> c = new SgSpotLight;
    // The copy now lists three lights while the source keeps two. From here on the two states are
    // no longer equal.
    copy->AddEffect(c);
    EXPECT_EQ(state->GetLights().size(), 2u);
    EXPECT_FALSE(copy->IsEqualTo(state));
}

TEST_F(SgEffectStateTest, EqualityComparesEveryListAndBothMapsByIdentity) {
    SgPointer<SgLight> a = new SgAmbientLight;
    SgPointer<SgLight> b = new SgPointLight;
    SgPointer<SgLight> twinOfB = new SgPointLight;  // equal fields, another object
    SgPointer<ModeEffect> projected = new ModeEffect(0);
    SgPointer<ModeEffect> environment = new ModeEffect(2);
    SgPointer<ModeEffect> otherEnvironment = new ModeEffect(2);
    SgPointer<ModeEffect> fog = new ModeEffect(3);
    const auto make = [](std::vector<SgDynamicEffect*> effects) {
        SgPointer<SgEffectState> state = new SgEffectState;
        for (SgDynamicEffect* e : effects) {
            state->AddEffect(e);
        }
        return state;
    };
    const SgPointer<SgEffectState> full = make({a, b, projected, environment, fog});
    // The same effects added in reverse order still compare equal, because every list is kept in
    // index order, not in insertion order.
    EXPECT_TRUE(full->IsEqualTo(make({fog, environment, projected, b, a})));
    EXPECT_FALSE(full->IsEqualTo(nullptr));
    EXPECT_FALSE(full->IsEqualTo(make({a, projected, environment, fog})));  // last light missing
    // Checked both ways, so a shorter list is caught whichever side it is on.
    EXPECT_FALSE(make({a, projected, environment, fog})->IsEqualTo(full));
    // twinOfB matches b field for field, but equality compares effects by object identity, so it
    // counts as a different light.
    EXPECT_FALSE(full->IsEqualTo(make({a, twinOfB, projected, environment, fog})));
    // The projected light is missing.
    EXPECT_FALSE(full->IsEqualTo(make({a, b, environment, fog})));
    EXPECT_FALSE(full->IsEqualTo(make({a, b, projected, otherEnvironment, fog})));
    EXPECT_FALSE(full->IsEqualTo(make({a, b, projected, environment})));
    // Two empty states are equal.
    EXPECT_TRUE(make({})->IsEqualTo(make({})));
}

TEST_F(SgEffectStateTest, AListedEffectLivesUntilTheStateGoes) {
    // The baseline of live objects, so this test counts only what it makes.
    const std::uint32_t live = SgRefObject::GetLiveObjectCount();
    SgPointer<SgLight> light = new SgPointLight;
    SgPointer<SgEffectState> state = new SgEffectState;
    state->AddEffect(light);
    SgPointer<SgEffectState> copy = state->Copy();
    SgLight* listed = light.Get();
    light = nullptr;  // the scene drops the light
    // Three live objects: the light, the state and the copy. The light outlives the dropped
    // `light` pointer because both states hold references to it.
    EXPECT_EQ(SgRefObject::GetLiveObjectCount(), live + 3);
    ASSERT_EQ(state->GetLights().size(), 1u);
    EXPECT_EQ(state->GetLights()[0]->GetEffectType(), SgDynamicEffect::POINT_LIGHT);  // still readable
    // Dropping the state leaves the copy as the light's last holder.
    state = nullptr;
    EXPECT_EQ(copy->GetLights()[0].Get(), listed);
    copy = nullptr;
    // Releasing the copy frees the light too, bringing the count back to the baseline.
    EXPECT_EQ(SgRefObject::GetLiveObjectCount(), live);
}

}  // namespace

}  // namespace sg_effect_state_test
