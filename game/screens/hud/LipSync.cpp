/*
 * Keeps the grid, the chin angles and the mappings, and turns a shape into a cell offset in
 * ShowPhoneme. Step picks the shape either from the started line's phoneme list by elapsed time,
 * or at random after an idle wait. SetMouthShapes must come before SetMappings, because mappings
 * copy the angles when they are built.
 */
#include "game/screens/hud/LipSync.h"

#include <cmath>
#include <numbers>

void LipSync::SetGrid(float cellWidth, float cellHeight, std::uint32_t textureWidth, std::uint32_t textureHeight) {
    columns_ = 0;
    rows_ = 0;
    stepU_ = 0.0f;
    stepV_ = 0.0f;
    // Written as !(x > 0) so NaN sizes are rejected too.
    if (!(cellWidth > 0.0f) || !(cellHeight > 0.0f) || textureWidth == 0 || textureHeight == 0) {
        return;
    }
    const float columns = static_cast<float>(textureWidth) / cellWidth;
    const float rows = static_cast<float>(textureHeight) / cellHeight;
    // More cells than shapes are never needed.
    columns_ = columns < 1.0f ? 0 : static_cast<std::int32_t>(std::min(columns, 64.0f));
    rows_ = rows < 1.0f ? 0 : static_cast<std::int32_t>(std::min(rows, 64.0f));
    stepU_ = cellWidth / static_cast<float>(textureWidth);
    stepV_ = cellHeight / static_cast<float>(textureHeight);
}

void LipSync::SetMouthShapes(const std::vector<float>& chinDegrees) {
    shapeAngles_.clear();
    for (const float degrees : chinDegrees) {
        if (shapeAngles_.size() >= kMaxMouthShapes) {
            break;
        }
        shapeAngles_.push_back(std::isfinite(degrees) ? degrees * std::numbers::pi_v<float> / 180.0f : 0.0f);
    }
}

void LipSync::SetMappings(const std::vector<std::int32_t>& shapes) {
    mappings_.clear();
    for (const std::int32_t shape : shapes) {
        PhonemeMapping mapping;
        mapping.mouthShape = shape;
        // The angle is copied now, so a later SetMouthShapes call does not reach existing
        // mappings.
        mapping.chinAngle = shape >= 0 && static_cast<std::size_t>(shape) < shapeAngles_.size()
                                ? shapeAngles_[static_cast<std::size_t>(shape)]
                                : 0.0f;
        mappings_.push_back(mapping);
    }
}

bool LipSync::ShowPhoneme(std::int32_t phoneme) {
    if (phoneme < 0 || static_cast<std::size_t>(phoneme) >= mappings_.size() || columns_ <= 0 || rows_ <= 0) {
        return false;
    }
    const PhonemeMapping& mapping = mappings_[static_cast<std::size_t>(phoneme)];
    std::int32_t shape = mapping.mouthShape;
    if (shape < 0 || static_cast<std::size_t>(shape) >= shapeAngles_.size()) {
        return false;
    }
    // Repeating a shape shows shape 0 instead; if that shape is 0 already, it simply stays.
    if (shape == lastShape_) {
        shape = 0;
    }
    // With 4 columns and a 0.25 step, shape 6 lies in column 2, row 1, giving offsets 0.5 and
    // 0.25.
    const std::int32_t column = shape % columns_;
    const std::int32_t row = shape / columns_;
    if (row >= rows_) {
        return false;
    }
    lastShape_ = shape;
    offsetU_ = static_cast<float>(column) * stepU_;
    offsetV_ = static_cast<float>(row) * stepV_;
    chinAngle_ = mapping.chinAngle;
    // The 16-bit counter wraps from 65535 to 1, so 0 can only mean no change has happened yet.
    revision_ = static_cast<std::uint16_t>(revision_ + 1);
    if (revision_ == 0) {
        revision_ = 1;
    }
    return true;
}

void LipSync::Start(float time, const std::vector<Phoneme>* phonemes) {
    phonemes_ = phonemes;
    next_ = 0;
    started_ = false;
    clock_ = time;
    idleInterval_ = 0.0f;
}

void LipSync::Stop() {
    phonemes_ = nullptr;
    next_ = 0;
    started_ = false;
}

float LipSync::RandomFraction() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_); }

void LipSync::Step(float time) {
    if (shapeAngles_.empty()) {
        return;
    }
    if (phonemes_ != nullptr && !phonemes_->empty()) {
        const std::vector<Phoneme>& list = *phonemes_;
        // The first Step after Start shows the first phoneme and restarts the clock at this step's
        // time, not the time passed to Start.
        if (!started_) {
            started_ = true;
            next_ = 0;
            clock_ = time;
            ShowPhoneme(list[0].number);
        }
        // Durations of 0 or less would never let the clock catch up: such a phoneme passes at once.
        while (next_ + 1 < list.size() && time - clock_ >= list[next_].duration) {
            clock_ += std::max(0.0f, list[next_].duration);
            ++next_;
            ShowPhoneme(list[next_].number);
        }
        return;
    }
    if (time - clock_ < idleInterval_) {
        return;
    }
    // With fewer than two mappings, phoneme 0 is always picked.
    std::int32_t picked = 0;
    if (mappings_.size() >= 2) {
        const auto count = static_cast<std::int32_t>(mappings_.size());
        // One draw among the others: always different, never a retry loop.
        picked = static_cast<std::int32_t>(RandomFraction() * static_cast<float>(count - (lastPicked_ >= 0 ? 1 : 0)));
        picked = std::min(picked, count - 1 - (lastPicked_ >= 0 ? 1 : 0));
        if (lastPicked_ >= 0 && picked >= lastPicked_) {
            ++picked;
        }
    }
    lastPicked_ = picked;
    // The next idle change comes after 0 to 0.25 s.
    idleInterval_ = RandomFraction() * kMaxIdleInterval;
    ShowPhoneme(picked);
    clock_ = time;
}
