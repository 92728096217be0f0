#include "engine/core/math/SgRandom.h"

namespace SgRandom {

namespace {

std::uint32_t seed_ = 1;

}  // namespace

void Seed(std::uint32_t seed) { seed_ = seed; }

std::uint32_t GetSeed() { return seed_; }

std::uint32_t Next() {
    seed_ = seed_ * 214013u + 2531011u;
    return (seed_ >> 16) & kMax;
}

// The factors are the single-precision constants the particle formulas are written with.
float Unit() { return static_cast<float>(Next()) * 3.051851e-05f; }

float Signed() { return static_cast<float>(Next()) * 6.103702e-05f - 1.0f; }

}  // namespace SgRandom
