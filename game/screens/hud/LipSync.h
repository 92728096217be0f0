#pragma once
// LipSync: the mouth of a talking head. Mouth shapes are cells of a grid of mouth pictures in one
// texture; a phoneme picks a shape through its mapping, and the mouth mesh's texture coordinates
// shift to that cell while the chin turns by the shape's angle. A line's phonemes follow one
// another by their durations; a line without phonemes changes to a random other shape every 0 to
// 0.25 s. Main thread only.

#include <cstdint>
#include <random>
#include <vector>

#include "audio/voice/Phoneme.h"

class PhonemeMapping {
public:
    virtual ~PhonemeMapping() = default;
    // Radians, from the mouth shape it maps to.
    float chinAngle = 0.0f;
    std::int32_t mouthShape = 0;
};

class LipSync {
public:
    static constexpr std::size_t kMaxMouthShapes = 32;
    static constexpr float kMaxIdleInterval = 0.25f;

    explicit LipSync(std::uint32_t seed = 1) : random_(seed) {}

    // The grid of a texture of the given size cut into cells of the given size (texels). A grid
    // of no column or no row (a cell larger than the texture, or of no size) moves nothing.
    void SetGrid(float cellWidth, float cellHeight, std::uint32_t textureWidth, std::uint32_t textureHeight);
    // Chin angles of the mouth shapes, in degrees (at most 32 are kept).
    void SetMouthShapes(const std::vector<float>& chinDegrees);
    // Phoneme k maps to shape shapes[k]; each takes its shape's chin angle (0 for a shape that
    // does not exist).
    void SetMappings(const std::vector<std::int32_t>& shapes);

    // Shows the shape of phoneme p; false (nothing changes) for a phoneme without mapping, a shape
    // that does not exist or lies outside the grid. The same shape twice shows shape 0 instead.
    bool ShowPhoneme(std::int32_t phoneme);

    // A line starts at `time` with its phonemes (null or empty: idle mouth). The list must live
    // until Stop.
    void Start(float time, const std::vector<Phoneme>* phonemes);
    void Stop();
    // Steps the mouth to `time`.
    void Step(float time);

    // The current shift of the texture coordinates and the chin's turn (radians).
    float GetOffsetU() const { return offsetU_; }
    float GetOffsetV() const { return offsetV_; }
    float GetChinAngle() const { return chinAngle_; }
    std::int32_t GetLastShape() const { return lastShape_; }
    std::int32_t GetColumns() const { return columns_; }
    std::int32_t GetRows() const { return rows_; }
    // Goes up by one (skipping 0) at every change of the texture coordinates.
    std::uint16_t GetRevision() const { return revision_; }
    std::size_t GetMappingCount() const { return mappings_.size(); }
    std::size_t GetShapeCount() const { return shapeAngles_.size(); }

private:
    float RandomFraction();

    std::vector<float> shapeAngles_;
    std::vector<PhonemeMapping> mappings_;
    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    float stepU_ = 0.0f;
    float stepV_ = 0.0f;

    const std::vector<Phoneme>* phonemes_ = nullptr;
    std::size_t next_ = 0;
    bool started_ = false;
    float clock_ = 0.0f;
    float idleInterval_ = 0.0f;
    std::int32_t lastPicked_ = -1;
    std::int32_t lastShape_ = -1;
    float offsetU_ = 0.0f;
    float offsetV_ = 0.0f;
    float chinAngle_ = 0.0f;
    std::uint16_t revision_ = 0;
    std::mt19937 random_;
};
