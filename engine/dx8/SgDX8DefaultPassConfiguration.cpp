/*
 * Builds and applies the texture passes of one draw. FirstPass resets the reused passes and
 * gathers the effect state's projected lights, shadows, environment and fog into preset stage
 * records. It then makes stages for the texturing property's maps and places them in a fixed
 * order: first either the lights followed by the base, or the base with its detail and dark maps;
 * then decals, shadows, environment with bump and gloss, glow and fog. Each stage joins the
 * current pass while the pipeline reports room, and every pass after the first takes the blend of
 * its first stage's kind. NextPass then applies the passes in order, so FirstPass must run before
 * it on each draw.
 */
#include "engine/dx8/SgDX8DefaultPassConfiguration.h"

#include <algorithm>

#include "engine/core/math/SgVec3.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgTextureEffect.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8TexturePipelineManager.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"

using namespace platform::d3d8;
using Kind = SgDX8TextureStage::Kind;

namespace {

using SgVec3::Dot;

// A new D3DMATRIX is the identity; texture matrices start from all zeros.
D3DMATRIX ZeroMatrix() {
    D3DMATRIX zero;
    for (auto& row : zero.m) {
        std::fill(std::begin(row), std::end(row), 0.0f);
    }
    return zero;
}

// Presets of the clip stages: camera-space position as coordinates, two of them transformed by a
// matrix that is filled per effect, clamped and nearest-filtered so that the 2 x 1 clip texture
// switches sharply at the plane.
void PresetClipStage(SgDX8TextureStage& stage, std::uint32_t kind) {
    stage.kind = kind;
    stage.SetClampMode(SgTexturingProperty::CLAMP_S_CLAMP_T);
    stage.SetFilterMode(0);
    stage.texCoordIndex = D3DTSS_TCI_CAMERASPACEPOSITION;
    stage.transformFlags = D3DTTFF_COUNT2;
    stage.matrix = ZeroMatrix();
    stage.usesDiffuse = false;
}

}  // namespace

SgDX8DefaultPassConfiguration::SgDX8DefaultPassConfiguration(SgDX8TexturePipelineManager& pipeline)
    : pipeline_(pipeline) {
    // Drawn in place of a missing base map: with no texture and the diffuse colour in use it
    // selects the vertex colour, so untextured geometry is lit and coloured.
    static constexpr std::uint32_t kModulate[6] = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                                   D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE};
    defaultStage_.SetOperations(kModulate);
    defaultStage_.texCoordIndex = 0;
    defaultStage_.addressU = defaultStage_.addressV = defaultStage_.addressW = 1;
    defaultStage_.SetFilterMode(0);
    defaultStage_.textureFactor = 0;
    defaultStage_.usesDiffuse = true;
    defaultStage_.kind = Kind::KIND_MODULATE;

    // Lights add to what lies under them and shadows multiply it. A clipped light is multiplied by
    // its clip stage, which keeps the light in front of the plane and blacks it out behind; a
    // clipped shadow's clip stage is added instead.
    for (SgDX8TextureStage& stage : lights_) {
        stage.kind = Kind::KIND_ADD;
    }
    for (SgDX8TextureStage& stage : clippedLights_.stages) {
        stage.kind = Kind::KIND_ADD;
    }
    for (SgDX8TextureStage& stage : clippedLights_.clips) {
        PresetClipStage(stage, Kind::KIND_MODULATE);
    }
    for (SgDX8TextureStage& stage : clippedShadows_.stages) {
        stage.kind = Kind::KIND_MODULATE;
    }
    for (SgDX8TextureStage& stage : clippedShadows_.clips) {
        PresetClipStage(stage, Kind::KIND_ADD);
    }
    for (SgDX8TextureStage& stage : shadows_) {
        stage.kind = Kind::KIND_MODULATE;
        stage.SetClampMode(SgTexturingProperty::CLAMP_S_CLAMP_T);
        stage.SetFilterMode(0);
        stage.texCoordIndex = 0;
        stage.transformFlags = 0;
        stage.usesDiffuse = false;
    }
    environment_.kind = Kind::KIND_ADD;
    fog_.kind = Kind::KIND_DECAL;
    // The texture must exist before the loop below hands it to the clip stages; when it cannot be
    // made, those stages get null.
    MakeClipTexture();
    // The clip stages of shadows carry the clip texture too: added to the shadow with the plane
    // reversed, it turns the shadow white (no darkening) behind the plane. Without a texture the
    // stage would add whatever an unbound stage reads, and the plane would clip nothing.
    for (EffectRecords* records : {&clippedLights_, &clippedShadows_}) {
        for (SgDX8TextureStage& stage : records->clips) {
            stage.SetTexture(clipTexture_.Get());
        }
    }
    passes_.reserve(2);
}

SgDX8DefaultPassConfiguration::~SgDX8DefaultPassConfiguration() = default;

void SgDX8DefaultPassConfiguration::MakeClipTexture() {
    // One level of 2 x 1 texels.
    SgPointer<SgPixelData> pixels = SgPixelData::Create(2, 1, SgPixelLayout::RGBA32, 1);
    if (pixels == nullptr) {
        return;
    }
    // Texel 0 all bits clear (black, alpha 0), texel 1 all bits set (white, alpha 255), whatever
    // the layout's channel order.
    std::span<std::uint8_t> bytes = pixels->GetLevelPixels(0);
    // There are two texels, so half the bytes is exactly the first texel.
    const std::size_t half = bytes.size() / 2;
    std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half), std::uint8_t{0});
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(half), bytes.end(), std::uint8_t{0xFF});
    // Made directly rather than through the renderers' precache broadcast: the renderer that owns
    // this configuration is still being created, and its texture manager makes the device form
    // when the texture is first drawn.
    SgPointer<SgSourceTexture> texture = new SgSourceTexture;
    texture->SetPreferences(SgTexture::FormatPreferences{5, 0, 0});
    texture->SetPixelData(pixels.Get());
    clipTexture_ = texture.Get();
}

// --- Passes

void SgDX8DefaultPassConfiguration::ResetPasses() {
    // Passes from earlier draws are kept and emptied rather than freed. A value of -1 marks that
    // no pass has been started yet.
    for (auto& pass : passes_) {
        pass->Reset();
    }
    currentPass_ = -1;
    lastPassIndex_ = 0;
}

// Makes pass 0 on first use and creates passes up to the current index as needed. Passes are held
// by pointer, so a reference to one survives the vector growing.
SgDX8TexturePass& SgDX8DefaultPassConfiguration::CurrentPass() {
    if (currentPass_ < 0) {
        currentPass_ = 0;
    }
    while (passes_.size() <= static_cast<std::size_t>(currentPass_)) {
        if (passes_.size() == passes_.capacity()) {
            passes_.reserve(passes_.capacity() + 2);
        }
        passes_.push_back(std::make_unique<SgDX8TexturePass>());
    }
    return *passes_[static_cast<std::size_t>(currentPass_)];
}

// The new pass exists at once, so GetRoom and AddStage can be called on it right away.
void SgDX8DefaultPassConfiguration::MoveToNextPass() {
    ++currentPass_;
    CurrentPass();
}

SgDX8TexturePass& SgDX8DefaultPassConfiguration::GetPassWithRoom(std::uint32_t textures, std::uint32_t stages) {
    // When the current pass lacks room, the next pass is used without its room being checked; that
    // pass is either new or was emptied by ResetPasses.
    const SgDX8TexturePass::Room room = CurrentPass().GetRoom(pipeline_);
    if (room.stages >= stages && room.textures >= textures) {
        return CurrentPass();
    }
    MoveToNextPass();
    return CurrentPass();
}

void SgDX8DefaultPassConfiguration::StartNewPass() {
    // There is no move away from an empty pass, so repeated calls never leave empty passes between
    // full ones. Before any pass exists nothing happens, and pass 0 is made on first use.
    if (currentPass_ >= 0 && !CurrentPass().IsEmpty()) {
        MoveToNextPass();
    }
}

// On the first call pass 0 is made and no new pass is needed.
bool SgDX8DefaultPassConfiguration::NeedsNewPass(std::uint32_t kind, std::uint32_t stages, std::uint32_t textures) {
    if (currentPass_ < 0) {
        CurrentPass();
        return false;
    }
    SgDX8TexturePass& pass = CurrentPass();
    // Passes after the first are blended by the kind of their first stage, so a stage of another
    // kind cannot join them. Pass 0 has no blend and accepts any kind.
    if (currentPass_ != 0 && pass.GetStage(0) != nullptr && pass.GetStage(0)->kind != kind) {
        return true;
    }
    const SgDX8TexturePass::Room room = pass.GetRoom(pipeline_);
    return room.stages < stages || room.textures < textures;
}

void SgDX8DefaultPassConfiguration::UpdateBlend() {
    SgDX8TexturePass& pass = CurrentPass();
    // Pass 0 is drawn with the object's own alpha state, so only later passes get a blend.
    if (currentPass_ != 0 && pass.GetStage(0) != nullptr) {
        pass.SetBlend(pipeline_.GetKindBlend(pass.GetStage(0)->kind));
    }
}

bool SgDX8DefaultPassConfiguration::AddToPass(SgDX8TextureStage* stage, std::uint32_t textures, std::uint32_t stages) {
    // A null stage leaves the passes untouched, so callers can hand in maps that were never made.
    if (stage == nullptr) {
        return false;
    }
    const bool placed = GetPassWithRoom(textures, stages).AddStage(stage);
    UpdateBlend();
    return placed;
}

std::uint32_t SgDX8DefaultPassConfiguration::AddPairToPass(SgDX8TextureStage* first, SgDX8TextureStage* second,
                                                           bool refuseSecondAlone, std::uint32_t textures,
                                                           std::uint32_t stages) {
    // Callers read a result of 3 as both stages placed and 0 as none placed; refuseSecondAlone is
    // passed on to the pass.
    const std::uint32_t placed =
        GetPassWithRoom(textures, stages).AddStagePair(first, second, refuseSecondAlone, pipeline_);
    UpdateBlend();
    return placed;
}

bool SgDX8DefaultPassConfiguration::Place(SgDX8TextureStage* stage) {
    if (!AddToPass(stage, 1, 1)) {
        return false;
    }
    // Operations are set after placing because they depend on whether the stage landed at index 0
    // of its pass.
    SetStageOperations(stage, false);
    return true;
}

void SgDX8DefaultPassConfiguration::SetStageOperations(SgDX8TextureStage* stage, bool forceFollowing) {
    if (stage == nullptr) {
        return;
    }
    // A stage that leads its pass takes the first operations of its kind. Without the diffuse
    // colour it shows its texture alone; with the diffuse colour but no texture it selects
    // argument 2.
    if (stage->stageIndex == 0 && !forceFollowing) {
        stage->SetOperations(pipeline_.GetFirstOperations(stage->kind));
        if (!stage->usesDiffuse) {
            stage->colorOp = stage->alphaOp = D3DTOP_SELECTARG1;
            stage->colorArg1 = stage->alphaArg1 = D3DTA_TEXTURE;
        } else if (stage->GetTexture() == nullptr) {
            stage->colorOp = stage->alphaOp = D3DTOP_SELECTARG2;
        }
    } else {
        // Any other stage combines with the stages before it through the following operations of
        // its kind.
        stage->SetOperations(pipeline_.GetFollowingOperations(stage->kind));
    }
}

SgDX8TextureStage* SgDX8DefaultPassConfiguration::MakeMapStage(SgTexture* texture, std::uint32_t clampMode,
                                                               std::uint32_t filterMode, std::uint32_t kind,
                                                               std::uint32_t textureSet, const void* source) {
    // Maps beyond the eighth textured one are not drawn.
    if (texture == nullptr || mapStagesInUse_ >= kMaxMapStages) {
        return nullptr;
    }
    // Records come from a fixed array that FirstPass resets, so returned pointers stay valid for
    // the whole draw. Every field is set again because a record keeps the values of its last use.
    SgDX8TextureStage& stage = mapStages_[mapStagesInUse_++];
    stage.SetTexture(texture);
    stage.SetClampMode(clampMode);
    stage.SetFilterMode(filterMode);
    stage.texCoordIndex = textureSet;
    stage.kind = kind;
    stage.transformFlags = 0;
    stage.usesDiffuse = false;
    stage.bump = false;
    stage.source = source;
    return &stage;
}

// --- Effects

std::uint32_t SgDX8DefaultPassConfiguration::Activate() {
    // Clearing gathered_ makes the next GatherEffects rebuild even for the same state.
    lightCount_ = 0;
    shadowCount_ = 0;
    clippedLights_.count = 0;
    clippedShadows_.count = 0;
    hasEnvironment_ = false;
    hasFog_ = false;
    effectStageCount_ = 0;
    lastEffectState_ = nullptr;
    gathered_ = false;
    return 0;
}

void SgDX8DefaultPassConfiguration::GatherEffects(const SgEffectState* state) {
    // The records are kept while the same effect state comes again, compared by pointer.
    if (gathered_ && state == lastEffectState_.Get()) {
        return;
    }
    Activate();
    gathered_ = true;
    // Held as a counted pointer, so the state being compared cannot be freed and its address
    // reused while it is cached.
    lastEffectState_ = const_cast<SgEffectState*>(state);
    pipeline_.SetLastEffectState(state);
    if (state == nullptr) {
        return;
    }
    // Only texture effects make stages; effects of other types in the lists are skipped.
    const auto asTextureEffect = [](SgDynamicEffect* effect) -> const SgTextureEffect* {
        return effect != nullptr && effect->GetEffectType() == SgDynamicEffect::TEXTURE_EFFECT
                   ? static_cast<const SgTextureEffect*>(effect)
                   : nullptr;
    };
    const auto gather = [&](SgEffectState::EffectList list, EffectRecords& clipped,
                            std::array<SgDX8TextureStage, kMaxEffects>& plain, std::uint32_t& plainCount,
                            bool reversed) {
        for (const SgPointer<SgDynamicEffect>& entry : list) {
            const SgTextureEffect* effect = asTextureEffect(entry.Get());
            if (effect == nullptr) {
                continue;
            }
            // A clipped effect fills a paired record: its texture stage plus a clip stage. The
            // extra increment counts the clip stage, so a clipped effect uses two of the
            // kMaxEffects stages.
            if (effect->GetClippingPlaneEnable() != 0) {
                if (clipped.count < kMaxEffects && MakeEffectStage(effect, clipped.stages[clipped.count])) {
                    ComputeClipStage(*effect, reversed, clipped.clips[clipped.count]);
                    ++effectStageCount_;
                    ++clipped.count;
                }
            } else if (plainCount < kMaxEffects && MakeEffectStage(effect, plain[plainCount])) {
                ++plainCount;
            }
        }
    };
    // Shadow clip planes are reversed, so their clip stage is black in front of the plane.
    gather(state->GetProjectedLights(), clippedLights_, lights_, lightCount_, false);
    gather(state->GetProjectedShadows(), clippedShadows_, shadows_, shadowCount_, true);
    // Environment and fog are made after lights and shadows, so they get a stage only while the
    // effect count still has room.
    hasEnvironment_ = MakeEffectStage(asTextureEffect(state->GetEnvironmentMap()), environment_);
    hasFog_ = MakeEffectStage(asTextureEffect(state->GetFogMap()), fog_);
}

bool SgDX8DefaultPassConfiguration::MakeEffectStage(const SgTextureEffect* effect, SgDX8TextureStage& stage) {
    // A texture whose format the pipeline cannot take (kNoFormat) is skipped just like a missing
    // one.
    if (effect == nullptr || effectStageCount_ >= kMaxEffects || !effect->GetSwitch() ||
        effect->GetTexture() == nullptr || pipeline_.GetFormatKind(effect->GetTexture()) == kNoFormat) {
        return false;
    }
    stage.SetTexture(effect->GetTexture());
    stage.bump = false;
    // GenerateCoordinates fills texCoordIndex, transformFlags and the matrix.
    GenerateCoordinates(*effect, stage);
    ++effectStageCount_;
    stage.source = effect;
    stage.usesDiffuse = false;
    stage.SetFilterMode(effect->GetTextureFilter());
    stage.SetClampMode(effect->GetTextureClamp());
    return true;
}

void SgDX8DefaultPassConfiguration::GenerateCoordinates(const SgTextureEffect& effect, SgDX8TextureStage& stage) const {
    const std::uint32_t type = effect.GetTextureCoordGen();
    bool position = true;
    // Only the two world projections use the camera-space position, and only they take the camera
    // location into the translation row. The default case uses the camera-space normal.
    switch (type) {
        case SgTextureEffect::WORLD_PARALLEL:
            stage.texCoordIndex = D3DTSS_TCI_CAMERASPACEPOSITION;
            stage.transformFlags = D3DTTFF_COUNT2;
            break;
        case SgTextureEffect::WORLD_PERSPECTIVE:
            stage.texCoordIndex = D3DTSS_TCI_CAMERASPACEPOSITION;
            // The projected, three-coordinate form is used only when the pipeline reports
            // kProjectedTextures.
            stage.transformFlags = (pipeline_.GetFlags() & SgDX8TexturePipelineManager::kProjectedTextures) != 0
                                       ? (D3DTTFF_COUNT3 | D3DTTFF_PROJECTED)
                                       : D3DTTFF_COUNT2;
            break;
        case SgTextureEffect::SPHERE_MAP:
            stage.texCoordIndex = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
            stage.transformFlags = D3DTTFF_COUNT2;
            position = false;
            break;
        case SgTextureEffect::SPECULAR_CUBE_MAP:
            stage.texCoordIndex = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
            stage.transformFlags = D3DTTFF_COUNT3;
            position = false;
            break;
        default:
            stage.texCoordIndex = D3DTSS_TCI_CAMERASPACENORMAL;
            stage.transformFlags = D3DTTFF_COUNT3;
            position = false;
            break;
    }
    // The generated camera-space vector is carried back to world space by the camera's axes (and
    // location, for positions), then through the effect's projection of world points.
    const SgMatrix3x3& projection = effect.GetWorldProjectionMatrix();
    const SgVector3& translation = effect.GetWorldProjectionTranslation();
    const SgVector3 axes[3] = {pipeline_.GetCameraRight(), pipeline_.GetCameraUp(), pipeline_.GetCameraDirection()};
    const float t[3] = {translation.x, translation.y, translation.z};
    D3DMATRIX& m = stage.matrix;
    m = ZeroMatrix();
    // Direct3D multiplies a row vector by the matrix, so m[j][i] is the weight of camera axis j in
    // output i. For a camera-space vector (r, u, d), output i is row i . (r right + u up + d
    // direction), plus row i . location for positions, plus t[i]. With an identity projection and
    // a camera on the world axes, the top 3 x 3 is the identity and row 3 is the location plus t.
    for (int i = 0; i < 3; ++i) {
        const SgVector3 row = projection.GetRow(i);
        for (int j = 0; j < 3; ++j) {
            m.m[j][i] = Dot(row, axes[j]);
        }
        m.m[3][i] = position ? Dot(row, pipeline_.GetCameraLocation()) + t[i] : t[i];
    }
}

void SgDX8DefaultPassConfiguration::ComputeClipStage(const SgTextureEffect& effect, bool reversed,
                                                     SgDX8TextureStage& clip) const {
    const SgPlaneEq& plane = effect.GetWorldClippingPlane();
    // Flipping both the normal and the constant swaps the two sides of the plane.
    const float sign = reversed ? -1.0f : 1.0f;
    const SgVector3 n(plane.normal.x * sign, plane.normal.y * sign, plane.normal.z * sign);
    const float c = plane.constant * sign;
    // Coordinate u = n . x - c + 0.5 for the world point x: the clamped, nearest-filtered 2 x 1
    // texture is white in front of the plane and black behind it.
    clip.matrix = ZeroMatrix();
    // Example: a point where n . x - c is 0.3 gets u = 0.8 and the white texel, and a point where
    // it is -0.3 gets u = 0.2 and the black one. Only column 0 is filled, so v stays at 0.
    clip.matrix.m[0][0] = Dot(n, pipeline_.GetCameraRight());
    clip.matrix.m[1][0] = Dot(n, pipeline_.GetCameraUp());
    clip.matrix.m[2][0] = Dot(n, pipeline_.GetCameraDirection());
    clip.matrix.m[3][0] = Dot(n, pipeline_.GetCameraLocation()) + 0.5f - c;
}

// --- Building

std::uint32_t SgDX8DefaultPassConfiguration::FirstPass(const SgDX8DrawContext& draw) {
    // Passes from earlier draws are reset before anything is placed, and the map-stage count is
    // cleared after the effects are gathered.
    ResetPasses();
    GatherEffects(draw.effects);
    mapStagesInUse_ = 0;
    const SgTexturingProperty* texturing =
        draw.properties != nullptr ? draw.properties->Get<SgTexturingProperty>() : nullptr;
    // An apply mode of zero turns the diffuse colour off for the base, dark, decal and gloss
    // stages.
    applyMode_ = texturing != nullptr ? texturing->GetApplyMode() : SgTexturingProperty::kDefaultApplyMode;
    const bool useDiffuse = applyMode_ != 0;
    const std::uint32_t sets = draw.textureSets;
    const auto mapAt = [&](std::uint32_t slot) -> const SgTexturingProperty::Map* {
        return texturing != nullptr ? texturing->GetMap(slot) : nullptr;
    };
    // A map's coordinate set is clamped to the last one the draw has, or 0 when it has none.
    // Example: set 3 on a draw with 2 sets gives set 1.
    const auto setOf = [&](const SgTexturingProperty::Map& map) {
        return sets == 0 ? 0u : std::min(map.GetTextureCoordinateSet(), sets - 1);
    };
    const auto stageOf = [&](std::uint32_t slot, std::uint32_t kind) -> SgDX8TextureStage* {
        const SgTexturingProperty::Map* map = mapAt(slot);
        if (map == nullptr) {
            return nullptr;
        }
        return MakeMapStage(map->GetTexture(), map->GetClampMode(), map->GetFilterMode(), kind, setOf(*map), map);
    };

    const SgTexturingProperty::Map* baseMap = mapAt(SgTexturingProperty::BASE_MAP);
    // The base map always reads coordinate set 0.
    SgDX8TextureStage* base = baseMap != nullptr
                                  ? MakeMapStage(baseMap->GetTexture(), baseMap->GetClampMode(),
                                                 baseMap->GetFilterMode(), Kind::KIND_MODULATE, 0, baseMap)
                                  : nullptr;
    bool clippedRan = false;
    const bool multiTexture = texturing != nullptr && texturing->HasMultiTexture();
    // With no effect stages and a single map, the base draws alone in pass 0. The default stage
    // stands in when there is no base or it cannot be made.
    if (effectStageCount_ == 0 && !multiTexture) {
        SgDX8TextureStage* stage = base;
        if (AddToPass(base, 1, 1)) {
            // usesDiffuse must be set before SetStageOperations below, which reads it.
            base->usesDiffuse = useDiffuse;
        } else {
            stage = &defaultStage_;
            AddToPass(stage, 1, 1);
        }
        SetStageOperations(stage, false);
    } else {
        SgDX8TextureStage* detail = nullptr;
        SgDX8TextureStage* glow = nullptr;
        SgDX8TextureStage* dark = nullptr;
        const SgTexturingProperty::Map* glossMap = nullptr;
        std::uint32_t decalCount = 0;
        // Without coordinate sets only the base map is used. Map stages are made in this order, so
        // under the stage cap the base, detail, glow and dark maps come before decals, bump and
        // gloss.
        if (sets != 0 && texturing != nullptr) {
            const std::uint32_t mapCount = texturing->GetMapCount();
            // Every slot from DECAL_MAP to the end of the map list counts as a decal.
            decalCount = mapCount > SgTexturingProperty::DECAL_MAP ? mapCount - SgTexturingProperty::DECAL_MAP : 0;
            detail = stageOf(SgTexturingProperty::DETAIL_MAP, Kind::KIND_DETAIL);
            glow = stageOf(SgTexturingProperty::GLOW_MAP, Kind::KIND_ADD);
            dark = stageOf(SgTexturingProperty::DARK_MAP, Kind::KIND_MODULATE);
            glossMap = mapAt(SgTexturingProperty::GLOSS_MAP);
        }
        // With projected lights, the lights go into the frame buffer before the base. Without
        // them, the base, detail and dark maps open the first pass.
        if (lightCount_ == 0 && clippedLights_.count == 0) {
            PlaceBaseWithoutLights(base, detail, dark, useDiffuse);
        } else {
            clippedRan = PlaceLights(base, detail, dark, useDiffuse) || clippedRan;
        }
        for (std::uint32_t i = 0; i < decalCount; ++i) {
            SgDX8TextureStage* decal = stageOf(SgTexturingProperty::DECAL_MAP + i, Kind::KIND_DECAL);
            if (decal == nullptr) {
                continue;
            }
            decal->usesDiffuse = useDiffuse;
            // Each decal starts its own pass unless the current pass is still empty.
            StartNewPass();
            Place(decal);
        }
        if (shadowCount_ != 0 || clippedShadows_.count != 0) {
            clippedRan = PlaceShadows(draw.properties, base, useDiffuse) || clippedRan;
        }
        if (hasEnvironment_) {
            SgDX8TextureStage* bump = nullptr;
            // Bump maps are used only when the pipeline reports a bump operation.
            if (pipeline_.GetBumpOperation() != 0) {
                bump = stageOf(SgTexturingProperty::BUMP_MAP, Kind::KIND_BUMP);
            }
            SgDX8TextureStage* gloss = nullptr;
            if (glossMap != nullptr) {
                gloss = MakeMapStage(glossMap->GetTexture(), glossMap->GetClampMode(), glossMap->GetFilterMode(),
                                     Kind::KIND_MODULATE, setOf(*glossMap), glossMap);
                if (gloss != nullptr) {
                    gloss->usesDiffuse = useDiffuse;
                }
            }
            PlaceEnvironment(bump, gloss);
        }
        if (glow != nullptr) {
            // Glow joins the current pass when that pass's kind allows an add stage and it has
            // room for one more stage.
            if (NeedsNewPass(Kind::KIND_ADD, 1, 1)) {
                StartNewPass();
            }
            Place(glow);
        }
        if (hasFog_) {
            // Fog always goes in a pass of its own, after everything else.
            StartNewPass();
            fog_.usesDiffuse = false;
            Place(&fog_);
        }
    }
    // The index of the last pass; a value of -1, meaning nothing was placed, counts as 0.
    lastPassIndex_ = currentPass_ > 0 ? static_cast<std::uint32_t>(currentPass_) : 0;
    nextPassToApply_ = 0;
    // Three or more passes with no clipped effect report kManyPlainPasses; anything else reports
    // 0.
    return lastPassIndex_ >= 2 && !clippedRan ? kManyPlainPasses : 0;
}

void SgDX8DefaultPassConfiguration::PlaceBaseWithoutLights(SgDX8TextureStage* base, SgDX8TextureStage* detail,
                                                           SgDX8TextureStage* dark, bool useDiffuse) {
    // Detail is refused without its base.
    const std::uint32_t placed = AddPairToPass(base, detail, true, 2, 2);
    // When no base is placed, the dark map takes the leading place along with the diffuse colour.
    // If there is no dark map either, the default stage stands in.
    if (placed != 0) {
        base->usesDiffuse = useDiffuse;
        SetStageOperations(base, false);
        if (placed == 3) {
            SetStageOperations(detail, false);
        }
    } else if (dark == nullptr) {
        Place(&defaultStage_);
    } else {
        dark->usesDiffuse = useDiffuse;
    }
    // Place ignores a null dark map, so this does nothing when there is none.
    Place(dark);
}

bool SgDX8DefaultPassConfiguration::PlaceLights(SgDX8TextureStage* base, SgDX8TextureStage* detail,
                                                SgDX8TextureStage* dark, bool useDiffuse) {
    // The larger of the stage and texture limits is taken as the number of stages a pass can hold.
    const std::uint32_t room =
        std::max(SgDX8TexturePipelineManager::GetStageLimit(), SgDX8TexturePipelineManager::GetTextureLimit());
    std::uint32_t lightsLeft = lightCount_;
    bool darkPlaced = false;
    // Each clipped light opens a pass with its clip stage. While the room is larger than 2, the
    // first such pass also takes the dark map, and each takes up to room - 2 plain lights from the
    // end of the list. Example: with room 4, two clipped lights and five plain lights, the first
    // pass takes lights 4 and 3, the second takes 2 and 1, and light 0 is placed after the loop.
    for (std::uint32_t i = 0; i < clippedLights_.count; ++i) {
        StartNewPass();
        AddPairToPass(&clippedLights_.stages[i], &clippedLights_.clips[i], true, 2, 2);
        SetStageOperations(&clippedLights_.stages[i], false);
        SetStageOperations(&clippedLights_.clips[i], false);
        if (room > 2) {
            if (!darkPlaced) {
                Place(dark);
                darkPlaced = true;
            }
            for (std::uint32_t n = 0; n < room - 2 && lightsLeft > 0; ++n) {
                Place(&lights_[--lightsLeft]);
            }
        }
    }
    if (!darkPlaced) {
        Place(dark);
    }
    while (lightsLeft > 0) {
        Place(&lights_[--lightsLeft]);
    }
    // The lights are added into the frame buffer first; the base pass multiplies them by the base
    // with the blend of its kind.
    StartNewPass();
    // The base with its detail, or else the default stage, opens the last pass of this group.
    if (AddPairToPass(base, detail, true, 2, 2) != 0) {
        base->usesDiffuse = useDiffuse;
        SetStageOperations(base, false);
        SetStageOperations(detail, false);
    } else {
        Place(&defaultStage_);
    }
    // True when a clipped light was placed, which keeps FirstPass from reporting kManyPlainPasses.
    return clippedLights_.count != 0;
}

bool SgDX8DefaultPassConfiguration::PlaceShadows(const SgPropertyBundle* properties, SgDX8TextureStage* base,
                                                 bool useDiffuse) {
    const SgAlphaProperty* alpha = properties != nullptr ? properties->Get<SgAlphaProperty>() : nullptr;
    SgAlphaProperty* extraBlend = nullptr;
    std::uint32_t baseKind = Kind::KIND_MODULATE;
    std::uint32_t firstShadowKind = Kind::KIND_MODULATE;
    // Alpha testing wins over alpha blending. An alpha-tested or alpha-blended object redraws its
    // base with each shadow pass, using the matching base kind, and the first shadow after it
    // takes the matching shadow kind.
    if (alpha != nullptr && alpha->GetAlphaTesting()) {
        extraBlend = pipeline_.GetKindBlend(Kind::KIND_TESTED_BASE);
        // The test reference is written into the pipeline's blend for this kind, which all draws
        // share.
        extraBlend->SetTestRef(alpha->GetTestRef());
        baseKind = Kind::KIND_TESTED_BASE;
        firstShadowKind = Kind::KIND_TESTED_SHADOW;
    } else if (alpha != nullptr && alpha->GetAlphaBlending()) {
        extraBlend = pipeline_.GetKindBlend(Kind::KIND_BLENDED_BASE);
        baseKind = Kind::KIND_BLENDED_BASE;
        firstShadowKind = Kind::KIND_BLENDED_SHADOW;
    }
    // The base is redrawn only when there is both an extra blend and a base map.
    const bool withBase = extraBlend != nullptr && base != nullptr;
    const auto placeBase = [&]() {
        if (!AddToPass(base, 1, 1)) {
            return false;
        }
        base->kind = baseKind;
        base->usesDiffuse = useDiffuse;
        SetStageOperations(base, false);
        return true;
    };
    const std::uint32_t room =
        std::max(SgDX8TexturePipelineManager::GetStageLimit(), SgDX8TexturePipelineManager::GetTextureLimit());
    std::uint32_t shadowsLeft = shadowCount_;
    const auto placePlainShadow = [&](bool afterBase) {
        // Shadows are taken from the end of the list.
        SgDX8TextureStage& shadow = shadows_[--shadowsLeft];
        shadow.kind = afterBase ? firstShadowKind : Kind::KIND_MODULATE;
        Place(&shadow);
    };
    for (std::uint32_t i = 0; i < clippedShadows_.count; ++i) {
        SgDX8TextureStage& shadow = clippedShadows_.stages[i];
        // The record is reused by later draws whose alpha may differ: its kind is set each time.
        shadow.kind = Kind::KIND_MODULATE;
        StartNewPass();
        if (withBase && placeBase()) {
            shadow.kind = firstShadowKind;
        }
        const std::uint32_t placed = AddPairToPass(&shadow, &clippedShadows_.clips[i], true, 1, 1);
        SetStageOperations(&shadow, false);
        if (placed == 3) {
            SetStageOperations(&clippedShadows_.clips[i], false);
        }
        // After each clipped shadow, up to room plain shadows follow; they spill into a new pass
        // when the current one fills.
        for (std::uint32_t n = 0; n < room && shadowsLeft > 0; ++n) {
            placePlainShadow(false);
        }
    }
    if (clippedShadows_.count == 0) {
        // Shadows never share a pass with what came before (StartNewPass does nothing on an empty
        // pass).
        StartNewPass();
    }
    while (shadowsLeft > 0) {
        bool afterBase = false;
        std::uint32_t batch = room;
        // With an extra blend, each round opens a pass that holds the base, so one slot fewer is
        // left for shadows. Example: with room 4, alpha testing and five shadows, the first round
        // is the base and three shadows, and the second is the base and two.
        if (extraBlend != nullptr) {
            StartNewPass();
            afterBase = base != nullptr && placeBase();
            batch = room - 1;
        }
        // At least one shadow per round, so that a device reporting a single stage still ends.
        batch = std::max<std::uint32_t>(batch, 1);
        for (std::uint32_t n = 0; n < batch && shadowsLeft > 0; ++n) {
            placePlainShadow(afterBase && n == 0);
        }
    }
    return clippedShadows_.count != 0;
}

void SgDX8DefaultPassConfiguration::PlaceEnvironment(SgDX8TextureStage* bump, SgDX8TextureStage* gloss) {
    // The environment needs one stage, plus one for gloss and one for bump.
    std::uint32_t stages = gloss != nullptr ? 2 : 1;
    if (bump != nullptr) {
        // Bump and gloss together need three stages and three textures; below that the gloss map
        // is dropped.
        if (gloss != nullptr &&
            (SgDX8TexturePipelineManager::GetStageLimit() < 3 || SgDX8TexturePipelineManager::GetTextureLimit() < 3)) {
            gloss = nullptr;
        } else {
            ++stages;
        }
    }
    // With gloss, the environment always opens a new pass; otherwise it opens one only when the
    // current pass cannot take add stages of that number.
    if (gloss != nullptr) {
        StartNewPass();
    } else if (NeedsNewPass(Kind::KIND_ADD, stages, stages)) {
        StartNewPass();
    }
    bool environmentPlaced = false;
    if (bump != nullptr) {
        const auto* map = static_cast<const SgTexturingProperty::Map*>(bump->source);
        // The bump matrix and the luminance scale and offset are copied only when the map really
        // is a bump map.
        if (map != nullptr && map->IsBumpMap()) {
            const auto* bumpMap = static_cast<const SgTexturingProperty::BumpMap*>(map);
            bump->bump = true;
            for (int row = 0; row < 2; ++row) {
                for (int column = 0; column < 2; ++column) {
                    bump->bumpMatrix[row][column] = bumpMap->GetBumpMat(row, column);
                }
            }
            bump->luminanceScale = bumpMap->GetLumaScale();
            bump->luminanceOffset = bumpMap->GetLumaOffset();
        }
        bump->usesDiffuse = true;
        // Bump and environment go in as a pair, and the environment is never placed here without
        // its bump.
        const std::uint32_t placed = AddPairToPass(bump, &environment_, true, 2, 2);
        SetStageOperations(bump, false);
        SetStageOperations(&environment_, false);
        if (placed == 3) {
            // When both landed, the environment selects its first argument in any pass but pass 0.
            if (currentPass_ != 0) {
                environment_.colorOp = D3DTOP_SELECTARG1;
            }
            environmentPlaced = true;
        }
    }
    if (gloss != nullptr) {
        if (!environmentPlaced) {
            // Without the bump pair, environment and gloss go in as a pair; when the pair was
            // placed, the gloss follows alone.
            AddPairToPass(&environment_, gloss, true, 2, 2);
            SetStageOperations(&environment_, false);
            environmentPlaced = true;
        } else {
            AddToPass(gloss, 1, 1);
        }
        SetStageOperations(gloss, false);
    }
    if (!environmentPlaced) {
        Place(&environment_);
    }
}

// --- Drawing

std::uint32_t SgDX8DefaultPassConfiguration::NextPass(const SgDX8DrawContext&) {
    // A result of 0 means every pass up to lastPassIndex_ has been applied.
    if (nextPassToApply_ > lastPassIndex_ || nextPassToApply_ >= passes_.size()) {
        return 0;
    }
    const std::uint32_t index = nextPassToApply_;
    // currentPass_ follows the pass being applied, so GetCurrentPass reports that pass during
    // drawing.
    currentPass_ = static_cast<int>(index);
    SgDX8TexturePass& pass = *passes_[index];
    if (index != 0) {
        // Later passes are blended into what the earlier ones drew, replacing the object's own
        // alpha state for this pass.
        const SgAlphaProperty* blend = pass.GetBlend();
        pipeline_.GetRenderState().ApplyAlphaProperty(blend != nullptr ? blend : pipeline_.GetDefaultAlpha());
    }
    std::uint32_t word = pass.Apply(pipeline_);
    // The number of passes still to come is ORed into the word. Example: with lastPassIndex_ at 2,
    // the calls return the word ORed with 2, then with 1, then the bare word, and a fourth call
    // returns 0.
    if (lastPassIndex_ != index) {
        word |= lastPassIndex_ - index;
    }
    ++nextPassToApply_;
    return word;
}

const SgDX8TexturePass* SgDX8DefaultPassConfiguration::GetCurrentPass() const {
    // Null before any pass exists and while currentPass_ is -1.
    return currentPass_ >= 0 && static_cast<std::size_t>(currentPass_) < passes_.size()
               ? passes_[static_cast<std::size_t>(currentPass_)].get()
               : nullptr;
}
