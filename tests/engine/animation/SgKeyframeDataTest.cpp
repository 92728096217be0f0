// Keys and keyframe data: files built field by field, sampled through a keyframe controller and
// compared with values worked out here from the interpolation formulas in their textbook forms
// (Hermite basis polynomials, rotation matrices from angles, angle arithmetic for rotations about
// one axis).

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/animation/SgAnimationKeys.h"
#include "engine/animation/SgKeyframeController.h"
#include "engine/animation/SgKeyframeData.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"

namespace sg_keyframe_data_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::SceneBytes;

constexpr std::uint32_t kNone = SceneBytes::kNone;

class SgKeyframeDataTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// --- Reference formulas ---

// Cubic Hermite through the basis polynomials.
float HermiteBasis(float t, float p0, float m0, float p1, float m1) {
    const float t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * m1;
}

struct Tangents {
    float in, out;
};
// Kochanek-Bartels tangents of one component.
Tangents TCB(float previous, float p, float next, float dtPrevious, float dtNext, float T, float C, float B) {
    const float a = p - previous, b = next - p;
    const float in = ((1 - T) * (1 - C) * (1 + B) / 2 * a + (1 - T) * (1 + C) * (1 - B) / 2 * b) * 2 * dtPrevious /
                     (dtPrevious + dtNext);
    const float out = ((1 - T) * (1 + C) * (1 + B) / 2 * a + (1 - T) * (1 - C) * (1 - B) / 2 * b) * 2 * dtNext /
                      (dtPrevious + dtNext);
    return {in, out};
}

SgMatrix3x3 RotX(float a) { return {1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)}; }
SgMatrix3x3 RotZ(float a) { return {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1}; }

void ExpectMatrixNear(const SgMatrix3x3& a, const SgMatrix3x3& b, float tolerance = 1e-5f) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "element " << r << "," << c;
        }
    }
}

void ExpectVectorNear(const SgVector3& a, const SgVector3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A file of a keyframe controller (object 0, the only top-level object) and its data (object 1),
// laid out as the stream saves them.
std::vector<std::uint8_t> ControllerFile(float lo, float hi, const std::function<void(SceneBytes&)>& keys) {
    SceneBytes b;
    b.Header(2);
    b.String("SgKeyframeController").U32(kNone).U16(12).F32(1).F32(0).F32(lo).F32(hi).U32(kNone).U32(1);
    b.String("SgKeyframeData");
    keys(b);
    b.U32(1).U32(0);
    return b.Bytes();
}

// Euler rotation (X linear, Y empty, Z Bezier), Bezier positions, TCB scales.
std::vector<std::uint8_t> EulerBezierTCBFile() {
    return ControllerFile(0, 4, [](SceneBytes& b) {
        b.U32(1).U32(4);                                 // one Euler key
        b.U32(0);                                        // axis order X, Y, Z
        b.U32(2).U32(1).F32(0).F32(0).F32(2).F32(1.0f);  // X: linear 0 -> 1 rad over 2 s
        b.U32(0);                                        // Y: no keys
        b.U32(2).U32(2);                                 // Z: Bezier
        b.F32(0).F32(0).F32(0).F32(0.5f);
        b.F32(4).F32(1.2f).F32(0.3f).F32(0);
        b.U32(2).U32(2);  // positions: Bezier
        b.F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(3).F32(0).F32(0);
        b.F32(2).F32(1).F32(2).F32(0).F32(0).F32(3).F32(0).F32(0).F32(0).F32(0);
        b.U32(3).U32(3);  // scales: TCB
        b.F32(0).F32(1).F32(0).F32(0).F32(0);
        b.F32(1).F32(2).F32(0.5f).F32(0.2f).F32(-0.3f);
        b.F32(3).F32(1.5f).F32(0).F32(0).F32(0);
    });
}

// TCB rotations about z (half angles 0, 0.3, 0.5), TCB positions, linear scales.
std::vector<std::uint8_t> TCBLinearFile() {
    return ControllerFile(0, 3, [](SceneBytes& b) {
        b.U32(3).U32(3);
        const float halfAngles[] = {0.0f, 0.3f, 0.5f};
        for (int i = 0; i < 3; ++i) {
            b.F32(static_cast<float>(i)).F32(std::cos(halfAngles[i])).F32(0).F32(0).F32(std::sin(halfAngles[i]));
            b.F32(0).F32(0).F32(0);
        }
        b.U32(3).U32(3);
        b.F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0);
        b.F32(1).F32(1).F32(1).F32(0).F32(0).F32(0).F32(0);
        b.F32(3).F32(2).F32(0).F32(1).F32(0).F32(0).F32(0);
        b.U32(2).U32(1).F32(0).F32(1).F32(2).F32(3);
    });
}

struct Loaded {
    SgStream stream;
    SgPointer<SgKeyframeController> controller;
    SgPointer<SgNode> node = new SgNode;
};

// Loads a controller file and aims the controller at a fresh node.
void LoadController(const std::vector<std::uint8_t>& bytes, Loaded& out) {
    ASSERT_TRUE(out.stream.LoadFromMemory(bytes)) << out.stream.GetLastResult().detail;
    out.controller = SgDynamicCast<SgKeyframeController>(out.stream.GetTopObject(0));
    ASSERT_NE(out.controller, nullptr);
    out.controller->SetTarget(out.node);
}

TEST_F(SgKeyframeDataTest, EulerBezierAndTCBKeysSampleToTheirFormulas) {
    Loaded loaded;
    LoadController(EulerBezierTCBFile(), loaded);
    EXPECT_EQ(loaded.controller->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(loaded.controller->GetHiKeyTime(), 4.0f);

    // Scale tangents: the end keys mirror their neighbour with unit intervals; the middle key uses
    // its own tension, continuity and bias with intervals 1 and 2.
    const float p[] = {1.0f, 2.0f, 1.5f};
    const Tangents s0 = TCB(2 * p[0] - p[1], p[0], p[1], 1, 1, 0, 0, 0);
    const Tangents s1 = TCB(p[0], p[1], p[2], 1, 2, 0.5f, 0.2f, -0.3f);
    const Tangents s2 = TCB(p[1], p[2], 2 * p[2] - p[1], 1, 1, 0, 0, 0);
    const auto scaleAt = [&](float time) {
        if (time <= 0)
            return p[0];
        if (time >= 3)
            return p[2];
        if (time < 1)
            return HermiteBasis(time, p[0], s0.out, p[1], s1.in);
        return HermiteBasis((time - 1) / 2, p[1], s1.out, p[2], s2.in);
    };
    const auto positionAt = [](float time) {
        const float t = std::clamp(time / 2, 0.0f, 1.0f);
        return SgVector3(HermiteBasis(t, 0, 3, 1, 0), HermiteBasis(t, 0, 0, 2, 3), 0);
    };
    const auto rotationAt = [](float time) {
        const float x = std::clamp(time / 2, 0.0f, 1.0f) * 1.0f;
        const float z = HermiteBasis(std::clamp(time / 4, 0.0f, 1.0f), 0, 0.5f, 1.2f, 0.3f);
        return RotZ(z) * RotX(x);  // axis order X, Y, Z: X applied first
    };
    // Times go back twice, so the forward scans must restart.
    for (const float time : {0.5f, 1.0f, 2.5f, 0.25f, 3.5f, 1.5f, 4.5f, -1.0f}) {
        SCOPED_TRACE(time);
        loaded.controller->Update(time);
        ExpectMatrixNear(loaded.node->GetLocalRotation(), rotationAt(time));
        ExpectVectorNear(loaded.node->GetLocalTranslation(), positionAt(time));
        EXPECT_NEAR(loaded.node->GetLocalScale(), scaleAt(time), 1e-5f);
    }
}

TEST_F(SgKeyframeDataTest, TCBRotationsAndPositionsSampleToTheirFormulas) {
    Loaded loaded;
    LoadController(TCBLinearFile(), loaded);
    // Rotations about one axis commute, so the quaternion controls are half angles: the logs are
    // angle differences and squad blends angles linearly.
    const float h[] = {0.0f, 0.3f, 0.5f};
    const float times[] = {0.0f, 1.0f, 2.0f};
    float outgoing[3], incoming[3];
    for (int i = 0; i < 3; ++i) {
        const int prev = i == 0 ? 0 : i - 1, next = i == 2 ? 2 : i + 1;
        const float lp = h[i] - h[prev], ln = h[next] - h[i];
        const float fIn = (times[i] - times[prev]) / (times[next] - times[prev]);
        const float fOut = (times[next] - times[i]) / (times[next] - times[prev]);
        outgoing[i] = h[i] + 0.5f * (fIn * lp + fIn * ln - ln);
        incoming[i] = h[i] + 0.5f * (lp - (fOut * lp + fOut * ln));
    }
    const auto halfAngleAt = [&](float time) {
        if (time <= 0)
            return h[0];
        if (time >= 2)
            return h[2];
        const int i = time < 1 ? 0 : 1;
        const float t = time - static_cast<float>(i);
        const float outer = h[i] + (h[i + 1] - h[i]) * t;
        const float inner = outgoing[i] + (incoming[i + 1] - outgoing[i]) * t;
        return outer + (inner - outer) * 2 * t * (1 - t);
    };
    // Positions at 0, 1 and 3: tangents per component, intervals 1 and 2 around the middle key.
    const SgVector3 pk[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}};
    const auto component = [&](const SgVector3& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; };
    const auto positionAt = [&](float time) {
        float result[3];
        for (int c = 0; c < 3; ++c) {
            const float q[] = {component(pk[0], c), component(pk[1], c), component(pk[2], c)};
            const Tangents t0 = TCB(2 * q[0] - q[1], q[0], q[1], 1, 1, 0, 0, 0);
            const Tangents t1 = TCB(q[0], q[1], q[2], 1, 2, 0, 0, 0);
            const Tangents t2 = TCB(q[1], q[2], 2 * q[2] - q[1], 1, 1, 0, 0, 0);
            result[c] = time <= 0   ? q[0]
                        : time >= 3 ? q[2]
                        : time < 1  ? HermiteBasis(time, q[0], t0.out, q[1], t1.in)
                                    : HermiteBasis((time - 1) / 2, q[1], t1.out, q[2], t2.in);
        }
        return SgVector3(result[0], result[1], result[2]);
    };
    for (const float time : {0.5f, 1.5f, 0.25f, 2.5f, 1.0f, 3.0f}) {
        SCOPED_TRACE(time);
        loaded.controller->Update(time);
        ExpectMatrixNear(loaded.node->GetLocalRotation(), RotZ(2 * halfAngleAt(time)));
        ExpectVectorNear(loaded.node->GetLocalTranslation(), positionAt(time));
        EXPECT_NEAR(loaded.node->GetLocalScale(), 1 + std::clamp(time, 0.0f, 2.0f), 1e-5f);
    }
}

TEST_F(SgKeyframeDataTest, KeyframeFilesSaveBackToTheSameBytes) {
    for (const auto& bytes : {EulerBezierTCBFile(), TCBLinearFile()}) {
        SgStream stream;
        ASSERT_TRUE(stream.LoadFromMemory(bytes)) << stream.GetLastResult().detail;
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(stream.SaveToMemory(saved));
        EXPECT_EQ(saved, bytes);
        // A clone shares the data and compares equal.
        SgPointer<SgObject> clone = stream.GetTopObject(0)->Clone();
        EXPECT_TRUE(clone->IsEqualTo(stream.GetTopObject(0)));
        EXPECT_EQ(static_cast<SgKeyframeController*>(clone.Get())->GetKeyframeData(),
                  static_cast<SgKeyframeController*>(stream.GetTopObject(0))->GetKeyframeData());
    }
}

TEST_F(SgKeyframeDataTest, KeysOfTypeNoneLoadTheFieldsTheyAreSavedWith) {
    // Type 0 keys are saved with time and value; they must load the same way, or the rest of the
    // file would be misread.
    const auto bytes = ControllerFile(0, 2, [](SceneBytes& b) {
        b.U32(2).U32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(2).F32(1).F32(0).F32(0).F32(0);
        b.U32(2).U32(0).F32(0).F32(5).F32(6).F32(7).F32(2).F32(1).F32(1).F32(1);
        b.U32(2).U32(0).F32(0).F32(4).F32(2).F32(8);
    });
    Loaded loaded;
    LoadController(bytes, loaded);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(loaded.stream.SaveToMemory(saved));
    EXPECT_EQ(saved, bytes);
    // Between keys the "none" results: identity rotation, zero translation; at the ends the keys.
    loaded.controller->Update(1);
    EXPECT_EQ(loaded.node->GetLocalRotation(), SgMatrix3x3::IDENTITY);
    EXPECT_EQ(loaded.node->GetLocalTranslation(), SgVector3::ZERO);
    loaded.controller->Update(0);
    EXPECT_EQ(loaded.node->GetLocalTranslation(), SgVector3(5, 6, 7));
    EXPECT_EQ(loaded.node->GetLocalScale(), 4.0f);
}

TEST_F(SgKeyframeDataTest, UnknownKeyTypesAndAxisOrdersFailTheLoad) {
    struct Case {
        const char* what;
        std::function<void(SceneBytes&)> keys;
    };
    const Case cases[] = {
        {"key type 5", [](SceneBytes& b) { b.U32(1).U32(5).F32(0).F32(1).F32(0).F32(0).F32(0).U32(0).U32(0); }},
        {"Euler positions", [](SceneBytes& b) { b.U32(0).U32(1).U32(4).U32(0).U32(0).U32(0).U32(0).U32(0); }},
        {"Euler axis order 9", [](SceneBytes& b) { b.U32(1).U32(4).U32(9).U32(0).U32(0).U32(0).U32(0).U32(0); }},
        {"Euler axis of Euler type", [](SceneBytes& b) { b.U32(1).U32(4).U32(0).U32(1).U32(4).U32(0).U32(0).U32(0); }},
        {"key type 7 for scales", [](SceneBytes& b) { b.U32(0).U32(0).U32(1).U32(7).F32(0).F32(1); }},
        {"count beyond the file", [](SceneBytes& b) { b.U32(0x10000000).U32(1).F32(0).U32(0).U32(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SgStream stream;
        EXPECT_FALSE(stream.LoadFromMemory(ControllerFile(0, 1, c.keys)));
    }
}

TEST_F(SgKeyframeDataTest, SamplingClampsScansAndRestarts) {
    SgKeyArray keys(FLOAT_KEY);
    for (const auto& [time, value] : std::vector<std::pair<float, float>>{{0, 0}, {1, 10}, {2, 30}, {4, 50}}) {
        auto key = std::make_unique<FloatKey>();
        key->time = time;
        key->value = value;
        keys.Append(std::move(key));
    }
    keys.SetType(LINKEY);
    struct Step {
        float time, value;
        std::uint32_t lastIndex;
    };
    const Step steps[] = {
        {0.25f, 2.5f, 0}, {-5, 0, 0},   {7, 50, 3}, {1, 10, 1},  // an inner key's own time: t = 0 on the next segment
        {3, 40, 2},       {0.5f, 5, 0},                          // back in time: the scan starts again at 0
        {2, 30, 2},
    };
    std::uint32_t last = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        EXPECT_FLOAT_EQ(InterpolateFloatKeys(s.time, keys, last), s.value);
        EXPECT_EQ(last, s.lastIndex);
    }
    // A stale index beyond the keys and a NaN time stay inside the array.
    last = 99;
    EXPECT_FLOAT_EQ(InterpolateFloatKeys(1.5f, keys, last), 20);
    last = 3;
    InterpolateFloatKeys(std::nanf(""), keys, last);
    EXPECT_LT(last, 4u);
}

// The sampling rule written out plainly: clamp at both ends, else scan forward from the last index
// (from 0 when time went back or the index is stale), and interpolate the segment found linearly.
// Returns the value for linear keys; `inside` says whether the time fell between two keys.
float ReferenceSample(float time, const SgKeyArray& keys, std::uint32_t& last, bool& inside) {
    const std::uint32_t n = keys.GetCount();
    const auto timeOf = [&](std::uint32_t i) { return keys.GetKey(i).time; };
    const auto valueOf = [&](std::uint32_t i) { return keys.At<FloatKey>(i).value; };
    inside = false;
    if (n == 1 || timeOf(0) >= time) {
        last = 0;
        return valueOf(0);
    }
    if (timeOf(n - 1) <= time) {
        last = n - 1;
        return valueOf(n - 1);
    }
    if (last >= n - 1 || time < timeOf(last)) {
        last = 0;
    }
    std::uint32_t j = last + 1;
    while (j < n - 1 && timeOf(j) <= time) {
        last = j++;
    }
    inside = true;
    const float t = (time - timeOf(last)) / (timeOf(j) - timeOf(last));
    return (1.0f - t) * valueOf(last) + t * valueOf(j);
}

// Samples in the segment the previous one found are answered without the scan: they must give, bit
// for bit, the value and index the plain rule gives, for every kind, for keys out of order,
// repeated times and NaN.
TEST_F(SgKeyframeDataTest, SamplingInTheRememberedSegmentFollowsThePlainRule) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<float> times;
    };
    const Case cases[] = {
        {"linear", LINKEY, {0, 1, 2, 2, 4, 7}},
        {"linear, first key out of order", LINKEY, {3, 0, 1, 2, 5}},
        {"linear, keys out of order inside", LINKEY, {0, 2, 1, 3, 2.5f, 6}},
        {"linear, last key out of order", LINKEY, {0, 1, 2, 3, 1.5f}},
        {"linear, a NaN time inside", LINKEY, {0, 1, nan, 3, 4}},
        {"linear, one key", LINKEY, {2}},
        {"step", NOINTERP, {0, 1, 2, 4}},
        {"Bezier", BEZKEY, {0, 1, 2, 4}},
        {"TCB", TCBKEY, {0, 1, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SgKeyArray keys(FLOAT_KEY);
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            std::unique_ptr<FloatKey> key;
            if (c.type == BEZKEY) {
                auto bezier = std::make_unique<BezierFloatKey>();
                bezier->inTangent = 0.5f * static_cast<float>(i);
                bezier->outTangent = -1.5f + static_cast<float>(i);
                key = std::move(bezier);
            } else if (c.type == TCBKEY) {
                auto tcb = std::make_unique<TCBFloatKey>();
                tcb->tension = 0.25f;
                tcb->bias = -0.5f;
                key = std::move(tcb);
            } else {
                key = std::make_unique<FloatKey>();
            }
            key->time = c.times[i];
            key->value = static_cast<float>((i * 7) % 5) - 1.25f;
            keys.Append(std::move(key));
        }
        keys.SetType(c.type);
        keys.Fill();
        std::vector<float> times;
        for (float time = -0.5f; time < 8.0f; time += 0.37f) {
            times.push_back(time);
        }
        // Back in time, exactly on keys, and NaN.
        times.insert(times.end(), {1.1f, 0.9f, 2.0f, 2.0f, 1.0f, nan, 1.5f, 4.0f, 3.99f, 0.5f, 2.7f});
        std::uint32_t sampled = 0;
        std::uint32_t reference = 0;
        for (const float time : times) {
            SCOPED_TRACE(time);
            bool inside = false;
            float expected = ReferenceSample(time, keys, reference, inside);
            const bool otherKind = inside && c.type != LINKEY;
            if (otherKind && !std::isnan(time)) {
                // The kinds' own formulas: a scan from the first key finds the same segment in
                // keys in order.
                std::uint32_t stale = static_cast<std::uint32_t>(c.times.size()) + 5;
                expected = InterpolateFloatKeys(time, keys, stale);
                ASSERT_EQ(stale, reference);
            }
            const float value = InterpolateFloatKeys(time, keys, sampled);
            if (!otherKind || !std::isnan(time)) {
                EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected));
            }
            EXPECT_EQ(sampled, reference);
        }
    }
}

TEST_F(SgKeyframeDataTest, RotationFillTakesTheShortArcAndClampsW) {
    SgKeyArray keys(ROTATION_KEY);
    const SgQuat q(0.8f, 0.6f, 0, 0);
    for (const auto& [time, value] :
         std::vector<std::pair<float, SgQuat>>{{0, SgQuat(1.0000001f, 0, 0, 0)}, {1, q}, {2, -q}}) {
        auto key = std::make_unique<RotationKey>();
        key->time = time;
        key->value = value;
        keys.Append(std::move(key));
    }
    keys.SetType(LINKEY);
    keys.Fill();
    EXPECT_EQ(keys.At<RotationKey>(0).value.w, 1.0f);
    EXPECT_EQ(keys.At<RotationKey>(2).value, q);
    std::uint32_t last = 0;
    SgQuat mid;
    InterpolateRotationKeys(mid, 1.5f, keys, last);
    EXPECT_NEAR(mid.w, q.w, 1e-6f);
    EXPECT_NEAR(mid.x, q.x, 1e-6f);
}

TEST_F(SgKeyframeDataTest, EulerOrdersComposeInTheTableOrder) {
    // X = 0.3 and Z = 0.7 rad: order 0 applies X first, order 5 (Z, Y, X) applies Z first.
    const auto euler = [](std::uint32_t order) {
        SgKeyArray keys(ROTATION_KEY);
        auto key = std::make_unique<EulerRotationKey>();
        key->axisOrder = order;
        for (const auto& [axis, angle] : std::vector<std::pair<int, float>>{{0, 0.3f}, {2, 0.7f}}) {
            auto angleKey = std::make_unique<FloatKey>();
            angleKey->value = angle;
            key->axes[axis].Append(std::move(angleKey));
            key->axes[axis].SetType(LINKEY);
        }
        keys.Append(std::move(key));
        keys.SetType(EULERKEY);
        return keys;
    };
    for (const auto& [order, expected] : std::vector<std::pair<std::uint32_t, SgMatrix3x3>>{
             {0, RotZ(0.7f) * RotX(0.3f)}, {5, RotX(0.3f) * RotZ(0.7f)}}) {
        SCOPED_TRACE(order);
        const SgKeyArray keys = euler(order);
        SgQuat q;
        std::uint32_t last = 0;
        InterpolateRotationKeys(q, 1, keys, last);
        SgMatrix3x3 m;
        q.ToMatrix(m);
        ExpectMatrixNear(m, expected);
        // A deep copy samples alike.
        const SgKeyArray copy = keys.Copy();
        EXPECT_TRUE(copy.IsEqualTo(keys));
    }
}

TEST_F(SgKeyframeDataTest, StraightBezierHasNoCurvatureAndACurveHasAFrame) {
    const auto bezier = [](SgVector3 p1, SgVector3 out0, SgVector3 in1) {
        SgKeyArray keys(POSITION_KEY);
        auto k0 = std::make_unique<BezierPositionKey>();
        k0->outTangent = out0;
        auto k1 = std::make_unique<BezierPositionKey>();
        k1->time = 1;
        k1->value = p1;
        k1->inTangent = in1;
        keys.Append(std::move(k0));
        keys.Append(std::move(k1));
        keys.SetType(BEZKEY);
        keys.Fill();
        return keys;
    };
    const std::uint32_t kind = KeyKindIndex(POSITION_KEY, BEZKEY);
    const SgKeyArray straight = bezier({3, 0, 0}, {3, 0, 0}, {3, 0, 0});
    EXPECT_EQ(KeyFunctionTables::maximumCurvature[kind](straight), 0.0f);
    // A quarter-circle-like arc in the xy plane bends toward +y at its start.
    const SgKeyArray arc = bezier({1, 1, 0}, {1.5f, 0, 0}, {0, 1.5f, 0});
    EXPECT_GT(KeyFunctionTables::maximumCurvature[kind](arc), 0.0f);
    SgVector3 tangent, normal, binormal;
    float curvature = 0;
    PositionKeyCoordinateFrame(0, &arc.GetKey(0), &arc.GetKey(1), kind, tangent, normal, binormal, curvature);
    ExpectVectorNear(tangent, {1, 0, 0});
    ExpectVectorNear(normal, {0, 1, 0});
    ExpectVectorNear(binormal, {0, 0, 1});
    // Second derivative at 0 is 2a with a = 3 (p1 - p0) - 2 m0 - m1 = (0, 1.5, 0); |d1| = 1.5.
    EXPECT_NEAR(curvature, 1.5f * 3.0f / (1.5f * 1.5f), 1e-5f);
}

TEST_F(SgKeyframeDataTest, ControllerWritesOnlyTheChannelsItHasAndSkipsUnchangedTimes) {
    auto* data = new SgKeyframeData;
    SgKeyArray scales(FLOAT_KEY);
    for (const auto& [time, value] : std::vector<std::pair<float, float>>{{0.5f, 1}, {3, -1.5f}}) {
        auto key = std::make_unique<FloatKey>();
        key->time = time;
        key->value = value;
        scales.Append(std::move(key));
    }
    scales.SetType(LINKEY);
    data->ReplaceScaleKeys(std::move(scales));
    SgPointer<SgKeyframeController> controller = new SgKeyframeController(data);
    EXPECT_EQ(controller->GetLoKeyTime(), 0.5f);
    EXPECT_EQ(controller->GetHiKeyTime(), 3.0f);
    SgPointer<SgNode> node = new SgNode;
    node->SetLocalTranslation({1, 2, 3});
    controller->SetTarget(node);
    controller->Update(2.5f);  // interpolates to -1: stored as 0
    EXPECT_EQ(node->GetLocalScale(), 0.0f);
    EXPECT_EQ(node->GetLocalTranslation(), SgVector3(1, 2, 3));
    node->SetLocalScale(7);
    controller->Update(2.5f);  // same time: nothing
    EXPECT_EQ(node->GetLocalScale(), 7.0f);
    controller->ForceUpdate();
    controller->Update(2.5f);
    EXPECT_EQ(node->GetLocalScale(), 0.0f);
    // Clones share the data; the data outlives the first clone.
    SgPointer<SgObject> clone = controller->Clone();
    controller->SetTarget(nullptr);
    controller = nullptr;
    EXPECT_EQ(static_cast<SgKeyframeController*>(clone.Get())->GetKeyframeData()->GetNumScaleKeys(), 2u);
}

TEST_F(SgKeyframeDataTest, EulerKeyRangeSpansItsAxisChannels) {
    // X channel 0..2, Z channel 1..4: the controller's range is 0..4.
    const auto bytes = ControllerFile(0, 0, [](SceneBytes& b) {
        b.U32(1).U32(4).U32(0);
        b.U32(2).U32(1).F32(0).F32(0).F32(2).F32(1);
        b.U32(0);
        b.U32(2).U32(1).F32(1).F32(0).F32(4).F32(1);
        b.U32(0).U32(0);
    });
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(bytes));
    auto* controller = static_cast<SgKeyframeController*>(stream.GetTopObject(0));
    EXPECT_EQ(controller->GetLoKeyTime(), 0.0f);  // as stored
    controller->SetKeyframeData(controller->GetKeyframeData());
    EXPECT_EQ(controller->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(controller->GetHiKeyTime(), 4.0f);
    SgViewerStrings lines;
    controller->GetKeyframeData()->AddViewerStrings(lines);
    EXPECT_EQ(lines.back(), "m_uiNumScaleKeys = 0");
    EXPECT_EQ(lines[lines.size() - 3], "m_uiNumRotKeys = 1");
}

}  // namespace

}  // namespace sg_keyframe_data_test
