#pragma once
// A dynamic effect that projects one texture onto the geometry of the nodes it affects, as a
// projected light, a projected shadow, an environment map or a fog map. Its projection and its
// clipping plane are given in the effect's model space and brought to world space whenever the
// effect's world transform is computed; the renderer reads the world forms.

#include <cstdint>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgPlaneEq.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/properties/SgDynamicEffect.h"
#include "engine/core/properties/SgTexturingProperty.h"

class SgTexture;

class SgTextureEffect : public SgDynamicEffect {
    SG_DECLARE_CLASS(SgTextureEffect, SgDynamicEffect)

public:
    // How the effect state files the effect; modes above FOG_MAP are filed nowhere.
    enum TextureMode : std::uint32_t {
        PROJECTED_LIGHT = 0,
        PROJECTED_SHADOW = 1,
        ENVIRONMENT_MAP = 2,
        FOG_MAP = 3,
    };
    static constexpr const char* kTextureModeNames[] = {"PROJECTED_LIGHT", "PROJECTED_SHADOW", "ENVIRONMENT_MAP",
                                                        "FOG_MAP"};
    static constexpr std::uint32_t kTextureModeCount = 4;

    // How texture coordinates are generated.
    enum CoordGenMode : std::uint32_t {
        WORLD_PARALLEL = 0,
        WORLD_PERSPECTIVE = 1,
        SPHERE_MAP = 2,
        SPECULAR_CUBE_MAP = 3,
        DIFFUSE_CUBE_MAP = 4,
    };
    static constexpr const char* kCoordGenModeNames[] = {"WORLD_PARALLEL", "WORLD_PERSPECTIVE", "SPHERE_MAP",
                                                         "SPECULAR_CUBE_MAP", "DIFFUSE_CUBE_MAP"};
    static constexpr std::uint32_t kCoordGenModeCount = 5;

    using ClampMode = SgTexturingProperty::ClampMode;
    using FilterMode = SgTexturingProperty::FilterMode;

    // Identity projections, no texture, FILTER_NEAREST, WRAP_S_WRAP_T, PROJECTED_LIGHT,
    // WORLD_PARALLEL, plane off with normal (1, 0, 0) and constant 0, L 0, K -75, flags off.
    SgTextureEffect();
    // Tells every renderer (from the head of the list) to drop its data for the effect first.
    ~SgTextureEffect() override;

    std::uint32_t GetEffectType() const override { return TEXTURE_EFFECT; }
    std::uint32_t GetTextureMode() const override { return textureMode_; }
    void SetTextureMode(std::uint32_t mode) { textureMode_ = mode; }

    // The projection in model space: texture coordinates = matrix * model point + translation.
    const SgMatrix3x3& GetModelProjectionMatrix() const { return modelProjectionMatrix_; }
    void SetModelProjectionMatrix(const SgMatrix3x3& matrix) { modelProjectionMatrix_ = matrix; }
    const SgVector3& GetModelProjectionTranslation() const { return modelProjectionTranslation_; }
    void SetModelProjectionTranslation(const SgVector3& translation) { modelProjectionTranslation_ = translation; }
    // The same for world points; valid after the effect's world transform was computed.
    const SgMatrix3x3& GetWorldProjectionMatrix() const { return worldProjectionMatrix_; }
    const SgVector3& GetWorldProjectionTranslation() const { return worldProjectionTranslation_; }

    SgTexture* GetTexture() const { return texture_.Get(); }
    // Replaces the counted texture reference.
    void SetTexture(SgTexture* texture);
    FilterMode GetTextureFilter() const { return filter_; }
    void SetTextureFilter(FilterMode filter) { filter_ = filter; }
    ClampMode GetTextureClamp() const { return clamp_; }
    void SetTextureClamp(ClampMode clamp) { clamp_ = clamp; }
    CoordGenMode GetTextureCoordGen() const { return coordGen_; }
    void SetTextureCoordGen(CoordGenMode mode) { coordGen_ = mode; }

    // The clipping plane: switch, model form, and world form (valid after the world transform was
    // computed).
    std::uint8_t GetClippingPlaneEnable() const { return planeEnable_; }
    void SetClippingPlaneEnable(std::uint8_t enable) { planeEnable_ = enable; }
    const SgPlaneEq& GetModelClippingPlane() const { return modelPlane_; }
    void SetModelClippingPlane(const SgPlaneEq& plane) { modelPlane_ = plane; }
    const SgPlaneEq& GetWorldClippingPlane() const { return worldPlane_; }

    // Carried for the renderer, like the same fields of a texturing map.
    std::int16_t GetL() const { return l_; }
    void SetL(std::int16_t l) { l_ = l; }
    std::int16_t GetK() const { return k_; }
    void SetK(std::int16_t k) { k_ = k; }
    bool GetFirstFlag() const { return firstFlag_; }
    void SetFirstFlag(bool on) { firstFlag_ = on; }
    bool GetSecondFlag() const { return secondFlag_; }
    void SetSecondFlag(bool on) { secondFlag_ = on; }

    // The SgAVObject world transform (rotation R, translation T, scale s), then the world
    // projection: W = M R^T / s and W's translation = t - W T (for SPHERE_MAP instead rows
    // 0.5 R column 2, -0.5 R column 1, zero, translation (0.5, 0.5, 0)); the world plane: normal
    // R n, constant c s + (R n) . T; then the revision grows by 1. A world scale of 0 (or one
    // whose reciprocal is not finite) gives the zero matrix and W's translation t, instead of an
    // infinite projection.
    void ComputeWorldTransform() override;

    // A copy with the same texture (shared), model projection, modes, planes and carried fields;
    // its world projection is computed at its next update.
    SgObject* CreateClone() override;
    // Record after the SgDynamicEffect part: model projection matrix (9 floats, row by row) and
    // translation (3 floats), filter, clamp, texture and coordinate modes (u32 each), the texture's
    // link id, the plane switch (u8), the model plane (normal x, y, z, constant), L and K (i16),
    // the two flag bytes. A filter, clamp or coordinate mode outside its table fails the load.
    void LoadFromStream(SgStream& stream) override;
    // The SgAVObject links, then the texture.
    void LinkFromStream(SgStream& stream) override;
    // The SgAVObject registration, then the texture.
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgDynamicEffect comparison, then the model projection, the four modes, the plane switch
    // and model plane, the flags, L and K. Textures are not compared.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgDynamicEffect lines, the class header, "m_kModelProjMat", "m_kModelProjTrans",
    // "m_eTextureMode", "m_eFilter", "m_eClamp", "m_eCoordMode", "m_bPlaneEnable", "m_kModelPlane",
    // "m_sL", "m_sK".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgTextureEffect* copy);

private:
    void ComputeWorldProjection();
    void ComputeWorldPlane();

    SgMatrix3x3 modelProjectionMatrix_;
    SgVector3 modelProjectionTranslation_;
    SgMatrix3x3 worldProjectionMatrix_;
    SgVector3 worldProjectionTranslation_;
    SgPointer<SgTexture> texture_;
    FilterMode filter_ = SgTexturingProperty::FILTER_NEAREST;
    ClampMode clamp_ = SgTexturingProperty::WRAP_S_WRAP_T;
    std::uint32_t textureMode_ = PROJECTED_LIGHT;
    CoordGenMode coordGen_ = WORLD_PARALLEL;
    std::uint8_t planeEnable_ = 0;
    SgPlaneEq modelPlane_{{1.0f, 0.0f, 0.0f}, 0.0f};
    SgPlaneEq worldPlane_{{1.0f, 0.0f, 0.0f}, 0.0f};
    std::int16_t l_ = 0;
    std::int16_t k_ = -75;
    bool firstFlag_ = false;
    bool secondFlag_ = false;
};
