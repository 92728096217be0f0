/*
 * Gives tests tolerant checks for vectors, 3x3 matrices and quaternions that return gtest
 * assertion results, so EXPECT_TRUE can report the values that failed. Each check compares
 * components by absolute difference against one tolerance, inclusive. SameRotation builds on
 * QuatNear to accept either sign of a quaternion.
 */
#pragma once
// Tolerant comparisons of the math records for tests.

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgQuat.h"
#include "engine/core/math/SgVector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halvorn::test {

// Each component must lie within the tolerance on its own; a NaN in either vector makes its
// comparison false and fails the check.
inline testing::AssertionResult VectorNear(const SgVector3& actual, const SgVector3& expected, float tolerance) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
                                       << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z
                                       << ")";
}

inline testing::AssertionResult MatrixNear(const SgMatrix3x3& actual, const SgMatrix3x3& expected, float tolerance) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Written as the negation of within-tolerance so a NaN difference also counts as a
            // failure.
            if (!(std::fabs(actual.m[r][c] - expected.m[r][c]) <= tolerance)) {
                // Scanning goes row by row, so the message names only the first element out of
                // tolerance.
                return testing::AssertionFailure() << "element (" << r << ", " << c << ") is " << actual.m[r][c]
                                                   << ", expected " << expected.m[r][c] << " within " << tolerance;
            }
        }
    }
    return testing::AssertionSuccess();
}

// Components are compared in w, x, y, z order, the order the message also prints.
inline testing::AssertionResult QuatNear(const SgQuat& actual, const SgQuat& expected, float tolerance) {
    if (std::fabs(actual.w - expected.w) <= tolerance && std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance && std::fabs(actual.z - expected.z) <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "(" << actual.w << ", " << actual.x << ", " << actual.y << ", " << actual.z
                                       << ") is not within " << tolerance << " of (" << expected.w << ", " << expected.x
                                       << ", " << expected.y << ", " << expected.z << ")";
}

// The same rotation: q or -q.
inline testing::AssertionResult SameRotation(const SgQuat& actual, const SgQuat& expected, float tolerance) {
    if (QuatNear(actual, expected, tolerance) || QuatNear(actual, -expected, tolerance)) {
        return testing::AssertionSuccess();
    }
    // Reruns the plain comparison only to produce a failure message against the expected value as
    // given.
    return QuatNear(actual, expected, tolerance);
}

}  // namespace halvorn::test
