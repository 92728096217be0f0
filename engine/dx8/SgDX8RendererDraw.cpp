// The per-frame work of the renderer: frame bracket, clear, present, camera and screen-space
// transforms, the render target, world transforms, buffer packing and the draws.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/properties/SgDynamicEffect.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/dx8/SgDX8IndexBufferManager.h"
#include "engine/dx8/SgDX8LightManager.h"
#include "engine/dx8/SgDX8PassConfiguration.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8TexturePipelineManager.h"
#include "engine/dx8/SgDX8VertexBufferManager.h"
#include "engine/geometry/particle/SgParticlesData.h"
#include "engine/geometry/shape/SgLinesData.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "engine/geometry/shape/SgTriStripData.h"
#include "engine/geometry/shape/SgTriStripsData.h"
#include "engine/geometry/shape/SgTrianglesData.h"
#include "engine/geometry/skin/SgSkinData.h"

using namespace platform::d3d8;

namespace {

// Takes a repacked device buffer in place of the held one, releasing the old; true when it changed.
template <class Buffer>
bool AdoptRepacked(Buffer*& held, Buffer* packed) {
    if (packed == nullptr || packed == held) {
        return false;
    }
    if (held != nullptr) {
        held->Release();
    }
    held = packed;
    return true;
}

constexpr std::uint32_t kDynamicUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;

float Dot(const SgVector3& a, const SgVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void PutFloats(std::uint8_t* at, std::initializer_list<float> values) {
    std::memcpy(at, values.begin(), values.size() * sizeof(float));
}

}  // namespace

// --- Frame

bool SgDX8Renderer::CheckDeviceForFrame() { return device_ != nullptr && CheckDevice(); }

void SgDX8Renderer::BeginFrame(SgCamera* camera) {
    if (!CheckDeviceForFrame()) {
        return;
    }
    renderState_->ResetFrameCounters();
    lightManager_->BeginFrame();
    pipeline_->BeginFrame();
    if (Succeeded(device_->BeginScene())) {
        inFrame_ = true;
    }
}

void SgDX8Renderer::EndFrame() {
    batch_.clear();
    if (inFrame_ && Succeeded(device_->EndScene())) {
        inFrame_ = false;
    }
}

void SgDX8Renderer::DisplayFrame() {
    if (device_ != nullptr && currentTarget_ == &backBuffer_) {
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    }
}

void SgDX8Renderer::ClearBuffer(const Rect* rectangle, std::uint32_t flags) {
    if (!CheckDeviceForFrame() || currentTarget_ == nullptr) {
        return;
    }
    const std::uint32_t width = currentTarget_->width;
    const std::uint32_t height = currentTarget_->height;
    RECT rect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    if (rectangle != nullptr) {
        rect.left = static_cast<std::int32_t>(width * rectangle->left);
        rect.right = static_cast<std::int32_t>(width * rectangle->right);
        rect.top = static_cast<std::int32_t>(height * (1.0f - rectangle->top));
        rect.bottom = static_cast<std::int32_t>(height * (1.0f - rectangle->bottom));
    }
    const bool hasDepth = currentTarget_->depth != nullptr;
    std::uint32_t clear = 0;
    if ((flags & kClearColor) != 0)
        clear |= D3DCLEAR_TARGET;
    if ((flags & kClearDepth) != 0 && hasDepth)
        clear |= D3DCLEAR_ZBUFFER;
    if ((flags & kClearStencil) != 0 && (flags_ & kFlagStencil) != 0 && hasDepth)
        clear |= D3DCLEAR_STENCIL;
    D3DVIEWPORT8 whole;
    whole.Width = width;
    whole.Height = height;
    device_->SetViewport(&whole);
    device_->Clear(1, &rect, clear, backgroundColor_, clearDepth_, clearStencil_);
    // Draws after the clear go to the camera's viewport again, not the whole target.
    device_->SetViewport(&viewportPixels_);
}

void SgDX8Renderer::SetCameraData(const SgVector3& location, const SgVector3& direction, const SgVector3& up,
                                  const SgVector3& right, const SgViewFrustum& frustum, const Rect& viewport) {
    cameraLocation_ = location;
    cameraDirection_ = direction;
    cameraUp_ = up;
    cameraRight_ = right;
    modelUp_ = up;
    modelRight_ = right;
    frustum_ = frustum;
    viewport_ = viewport;
    if (pipeline_ != nullptr) {
        // Projected textures carry generated camera-space coordinates back to the world.
        pipeline_->SetCameraData(direction, up, right, location);
    }

    view_ = D3DMATRIX{};
    view_.m[0][0] = right.x, view_.m[0][1] = up.x, view_.m[0][2] = direction.x;
    view_.m[1][0] = right.y, view_.m[1][1] = up.y, view_.m[1][2] = direction.y;
    view_.m[2][0] = right.z, view_.m[2][1] = up.z, view_.m[2][2] = direction.z;
    view_.m[3][0] = -Dot(location, right);
    view_.m[3][1] = -Dot(location, up);
    view_.m[3][2] = -Dot(location, direction);

    const float nearValue = frustum.nearDistance;
    const float farValue = frustum.farDistance;
    screenSpaceNear_ = nearValue;
    screenSpaceDepthRange_ = farValue - nearValue;
    const float w = frustum.right - frustum.left;
    const float h = frustum.top - frustum.bottom;
    const float depthScale = farValue / (farValue - nearValue);
    const bool mirror = renderState_ != nullptr && renderState_->GetMirror();
    projection_ = D3DMATRIX{};
    projection_.m[0][0] = (mirror ? -2.0f : 2.0f) / w;
    projection_.m[1][1] = 2.0f / h;
    projection_.m[2][0] = (mirror ? 1.0f : -1.0f) * (frustum.right + frustum.left) / w;
    projection_.m[2][1] = -(frustum.top + frustum.bottom) / h;
    projection_.m[2][2] = depthScale;
    projection_.m[2][3] = 1.0f;
    projection_.m[3][2] = -nearValue * depthScale;
    projection_.m[3][3] = 0.0f;

    screenView_ = D3DMATRIX{};
    screenProjection_ = D3DMATRIX{};
    screenProjection_.m[0][0] = 2.0f;
    screenProjection_.m[1][1] = 2.0f;
    screenProjection_.m[2][0] = -1.0f;
    screenProjection_.m[2][1] = -1.0f;
    screenProjection_.m[2][2] = projection_.m[2][2];
    screenProjection_.m[2][3] = 1.0f;
    screenProjection_.m[3][2] = projection_.m[3][2];
    screenProjection_.m[3][3] = 0.0f;

    const std::uint32_t targetWidth = GetWidth();
    const std::uint32_t targetHeight = GetHeight();
    const auto pixels = [](std::uint32_t size, float fraction) {
        const float value = static_cast<float>(size) * fraction;
        return value > 0.0f ? static_cast<std::uint32_t>(value) : 0u;
    };
    viewportPixels_.X = pixels(targetWidth, viewport.left);
    viewportPixels_.Y = pixels(targetHeight, 1.0f - viewport.top);
    viewportPixels_.Width = pixels(targetWidth, viewport.right - viewport.left);
    viewportPixels_.Height = pixels(targetHeight, viewport.top - viewport.bottom);
    viewportPixels_.MinZ = 0.0f;
    viewportPixels_.MaxZ = 1.0f;
    if (renderState_ != nullptr) {
        renderState_->SetCameraRange(nearValue, farValue);
    }
    SendCameraTransforms();
}

void SgDX8Renderer::SendCameraTransforms() {
    if (device_ == nullptr) {
        return;
    }
    if (screenSpaceNesting_ == 0) {
        device_->SetTransform(D3DTS_VIEW, &view_);
        device_->SetTransform(D3DTS_PROJECTION, &projection_);
    } else {
        device_->SetTransform(D3DTS_VIEW, &screenView_);
        device_->SetTransform(D3DTS_PROJECTION, &screenProjection_);
    }
    device_->SetViewport(&viewportPixels_);
}

void SgDX8Renderer::BeginScreenSpace() {
    if (screenSpaceNesting_++ == 0 && device_ != nullptr) {
        device_->SetTransform(D3DTS_VIEW, &screenView_);
        device_->SetTransform(D3DTS_PROJECTION, &screenProjection_);
    }
}

void SgDX8Renderer::EndScreenSpace() {
    if (screenSpaceNesting_ == 0) {
        return;
    }
    if (--screenSpaceNesting_ == 0 && device_ != nullptr) {
        device_->SetTransform(D3DTS_VIEW, &view_);
        device_->SetTransform(D3DTS_PROJECTION, &projection_);
    }
}

bool SgDX8Renderer::SetRenderTarget(SgRenderedTexture* texture) {
    if (inFrame_ || device_ == nullptr) {
        return false;
    }
    if (texture != nullptr) {
        return SetRenderTargetToTexture(texture);
    }
    if (Failed(device_->SetRenderTarget(backBuffer_.color, backBuffer_.depth))) {
        return false;
    }
    currentTarget_ = &backBuffer_;
    return true;
}

bool SgDX8Renderer::GetMirrorProjection() const { return renderState_ != nullptr && renderState_->GetMirror(); }

bool SgDX8Renderer::SetMirrorProjection(bool mirror) {
    if (renderState_ != nullptr) {
        renderState_->SetMirror(mirror);
    }
    return true;
}

bool SgDX8Renderer::UseWBuffer(bool use) {
    const bool honoured = renderState_ != nullptr ? renderState_->SetWBuffer(use) : !use;
    return honoured && (!use || (flags_ & kFlagWBuffer) != 0);
}

float SgDX8Renderer::GetMaxFogValue() const { return renderState_ != nullptr ? renderState_->GetMaxFogValue() : 1.0f; }

void SgDX8Renderer::SetMaxFogValue(float value) {
    if (renderState_ != nullptr) {
        renderState_->SetMaxFogValue(value);
    }
}

void SgDX8Renderer::PurgeGeometryData(SgGeometryData* data) {
    geometryRecords_.erase(data);
    partitionSets_.erase(data);
}

void SgDX8Renderer::PurgeEffectData(SgDynamicEffect* effect) {
    // Called from the effect's destructor: only its plain fields may be read, not its kind.
    if (lightManager_ != nullptr && effect != nullptr) {
        lightManager_->RemoveLight(effect->GetIndex());
    }
}

// --- Transforms

D3DMATRIX SgDX8Renderer::WorldMatrix(const SgXform& world) {
    D3DMATRIX m;
    const float s = world.scale;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m.m[c][r] = s * world.rotation.GetEntry(r, c);
        }
        m.m[r][3] = 0.0f;
    }
    m.m[3][0] = world.translation.x;
    m.m[3][1] = world.translation.y;
    m.m[3][2] = world.translation.z;
    m.m[3][3] = 1.0f;
    return m;
}

void SgDX8Renderer::SetWorldTransform(const SgXform& world) {
    worldMatrix_ = WorldMatrix(world);
    device_->SetTransform(D3DTS_WORLD, &worldMatrix_);
    // Model vector k = sum over r of S[r][k] v[r], S = s R; the world matrix holds S transposed.
    const auto toModel = [this](const SgVector3& v) {
        const auto& m = worldMatrix_.m;
        return SgVector3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                         m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    };
    modelRight_ = toModel(cameraRight_);
    modelUp_ = toModel(cameraUp_);
}

HRESULT SgDX8Renderer::SetWorldMatrixAt(const SgXform& world, std::uint32_t index) {
    const D3DMATRIX m = WorldMatrix(world);
    return device_->SetTransform(D3DTS_WORLDMATRIX(index), &m);
}

// --- Packing

SgDX8GeometryBufferData* SgDX8Renderer::FindGeometryRecord(const void* key) const {
    const auto it = geometryRecords_.find(key);
    return it != geometryRecords_.end() ? it->second.get() : nullptr;
}

bool SgDX8Renderer::PackGeometryBuffers(SgDX8GeometryBufferData& record, const ShapeInput& shape, bool skinned) {
    if (shape.source.positions == nullptr) {
        return false;
    }
    if ((record.flags & SgDX8GeometryBufferData::kFinal) != 0 && record.vertexBuffer != nullptr) {
        return true;
    }
    const std::uint32_t n = shape.source.vertexCount & 0xFFFF;
    const std::uint16_t* indexList = shape.type == D3DPT_TRIANGLELIST ? shape.triangleList : record.indexList;
    const std::uint32_t m = record.primitiveType == D3DPT_TRIANGLELIST
                                ? 3u * shape.triangleCount
                                : record.primitiveCount + 2 * record.drawCallCount;
    if (record.vertexBuffer == nullptr) {
        record.vertexBufferWord = 0;
        record.indexBufferWord = 0;
        record.vertexBuffer = vertexBuffers_->PackShape(shape.source, nullptr, record.vertexBufferWord, true,
                                                        D3DPOOL_MANAGED, 0, &record.vertexStride, &record.vertexFormat);
        if (indexList != nullptr) {
            record.indexBuffer =
                indexBuffers_->PackBuffer(indexList, nullptr, m, record.indexBufferWord, 0, D3DPOOL_MANAGED);
        }
        record.flags = 0;
        record.spare = 0;
        record.vertexCount = n;
        record.indexCount = m;
    } else {
        const bool reuseVertices = record.dataStamp == shape.revision && record.vertexCount >= n;
        const bool reuseIndices =
            reuseVertices && indexList != nullptr && record.indexBuffer != nullptr && record.indexCount >= m;
        if (!reuseVertices || skinned) {
            IDirect3DVertexBuffer8* buffer =
                vertexBuffers_->PackShape(shape.source, record.vertexBuffer, record.vertexBufferWord, !reuseVertices,
                                          D3DPOOL_MANAGED, 0, &record.vertexStride, &record.vertexFormat);
            if (AdoptRepacked(record.vertexBuffer, buffer)) {
                record.vertexCount = n;
            }
        }
        if (indexList != nullptr && !reuseIndices) {
            IDirect3DIndexBuffer8* buffer =
                indexBuffers_->PackBuffer(indexList, record.indexBuffer, m, record.indexBufferWord, 0, D3DPOOL_MANAGED);
            if (AdoptRepacked(record.indexBuffer, buffer)) {
                record.indexCount = m;
            }
        }
    }
    record.dataStamp = shape.revision;
    // A strip set keeps the count its lengths give: the index count, and so how much of the list
    // is read, follows it, and a stored triangle count that disagrees must not stretch it.
    if (record.stripLengths.empty()) {
        record.primitiveCount = shape.triangleCount;
    }
    return record.vertexBuffer != nullptr;
}

SgDX8GeometryBufferData* SgDX8Renderer::BuildScreenPolygonRecord(std::uint32_t count, const SgVector3* positions,
                                                                 const float* texCoords, const SgRGBA* colors,
                                                                 float nearValue, float depthRange) {
    std::uint32_t stride = 0;
    std::uint32_t fvf = 0;
    IDirect3DVertexBuffer8* buffer =
        vertexBuffers_->PackScreenPolygon(count, positions, texCoords, colors, nearValue, depthRange, stride, fvf);
    if (buffer == nullptr) {
        return nullptr;
    }
    SgDX8GeometryBufferData& record = screenPolygonRecord_;
    // The ring keeps its own reference; the record holds one more while it names the buffer.
    buffer->AddRef();
    record.ReleaseBuffers();
    record.vertexBuffer = buffer;
    record.dataStamp = 0;
    record.flags = SgDX8GeometryBufferData::kFinal;
    record.vertexFormat = fvf;
    record.vertexStride = stride;
    record.vertexCount = count & 0xFFFF;
    record.indexCount = 0;
    record.spare = 0;
    record.primitiveType = D3DPT_TRIANGLEFAN;
    record.primitiveCount = count - 2;
    record.drawCallCount = 1;
    record.stripLengths.clear();
    record.indexList = nullptr;
    return &record;
}

// --- Draws

void SgDX8Renderer::ApplySinglePass(std::uint32_t textureSets, bool lighting) {
    // Particles and lines draw one pass of whichever configuration is current.
    const SgDX8DrawContext draw{GetPropertyState(), GetEffectState(), lighting, textureSets};
    pipeline_->FirstPass(draw);
    pipeline_->NextPass(draw);
    pipeline_->FinishDraw(draw);
}

void SgDX8Renderer::ApplyDrawState(SgPropertyBundle* properties, std::uint32_t textureSets, bool lighting) {
    renderState_->ApplyProperties(properties);
    ApplySinglePass(textureSets, lighting);
}

void SgDX8Renderer::ApplyLights(SgPropertyBundle* properties, SgEffectState* effects, bool lighting) {
    if (lighting) {
        lightManager_->SetState(effects, properties != nullptr ? properties->Get<SgTexturingProperty>() : nullptr,
                                properties != nullptr ? properties->Get<SgVertexColorProperty>() : nullptr);
    } else {
        // Without normals there is nothing to light: the vertex colours (or the material) show.
        renderState_->SetRenderState(D3DRS_LIGHTING, 0);
    }
}

void SgDX8Renderer::BindRecord(const SgDX8GeometryBufferData& record) {
    device_->SetStreamSource(0, record.vertexBuffer, record.vertexStride);
    if (record.indexBuffer != nullptr) {
        device_->SetIndices(record.indexBuffer, 0);
    }
}

template <class Pack>
void SgDX8Renderer::DrawPasses(SgDX8GeometryBufferData& record, const SgXform* world, bool normalsInData,
                               std::uint32_t textureSets, Pack&& pack) {
    using Config = SgDX8PassConfiguration;
    const bool lighting = (record.flags & SgDX8GeometryBufferData::kFinal) != 0
                              ? (record.vertexFormat & D3DFVF_NORMAL) != 0
                              : normalsInData;
    SgPropertyBundle* properties = GetPropertyState();
    const SgDX8DrawContext draw{properties, GetEffectState(), lighting, textureSets};
    pipeline_->SetupDraw(draw);
    renderState_->ApplyProperties(properties);
    const std::uint32_t first = pipeline_->FirstPass(draw);
    renderState_->SetRenderState(D3DRS_VERTEXBLEND, 0);
    if (world != nullptr && (first & Config::kSkipTransforms) == 0) {
        SetWorldTransform(*world);
    }
    if ((first & Config::kSkipLights) == 0) {
        ApplyLights(properties, GetEffectState(), lighting);
    }
    if ((first & Config::kSkipPass) != 0) {
        pipeline_->FinishDraw(draw);
        return;
    }
    // Packed before the first pass that is drawn (a skipped pass draws nothing to pack for).
    bool packed = false;
    std::uint32_t word = 0;
    do {
        word = pipeline_->NextPass(draw);
        if ((word & Config::kSkipPass) != 0) {
            continue;
        }
        if (!packed && (word & Config::kSkipPacking) == 0) {
            if (!pack() || record.vertexBuffer == nullptr) {
                break;
            }
            packed = true;
        }
        if ((word & Config::kSkipPixelShader) == 0) {
            pipeline_->ApplyPixelShader();
        }
        if ((word & Config::kSkipStreams) == 0) {
            BindRecord(record);
        }
        if ((word & Config::kSkipVertexShader) == 0) {
            pipeline_->ApplyVertexShader(record.vertexFormat);
        }
        if ((word & Config::kSkipPassSetup) == 0) {
            pipeline_->SetupPass(draw);
        }
        DrawRecord(record);
    } while ((word & Config::kPassesLeftMask) != 0);
    pipeline_->FinishDraw(draw);
}

void SgDX8Renderer::DrawRecord(const SgDX8GeometryBufferData& record) {
    if (record.vertexBuffer == nullptr) {
        return;
    }
    if (record.indexBuffer == nullptr) {
        device_->DrawPrimitive(record.primitiveType, 0, record.primitiveCount);
        return;
    }
    std::uint32_t start = 0;
    for (std::uint32_t call = 0; call < record.drawCallCount; ++call) {
        const std::uint32_t count =
            !record.stripLengths.empty()
                ? (call < record.stripLengths.size() && record.stripLengths[call] >= 2 ? record.stripLengths[call] - 2
                                                                                       : 0)
                : record.primitiveCount;
        if (count != 0) {
            device_->DrawIndexedPrimitive(record.primitiveType, 0, record.vertexCount, start, count);
        }
        start += count + 2;
    }
}

SgDX8GeometryBufferData& SgDX8Renderer::RecordFor(const ShapeInput& shape) {
    std::unique_ptr<SgDX8GeometryBufferData>& slot = geometryRecords_[shape.key];
    if (slot == nullptr) {
        slot = std::make_unique<SgDX8GeometryBufferData>();
        slot->primitiveType = shape.type;
        if (shape.type == D3DPT_TRIANGLESTRIP && shape.stripLengths != nullptr) {
            slot->stripLengths.assign(shape.stripLengths, shape.stripLengths + shape.stripCount);
            slot->drawCallCount = shape.stripCount;
            std::uint32_t sum = 0;
            for (std::uint32_t i = 0; i < shape.stripCount; ++i) {
                sum += shape.stripLengths[i];
            }
            slot->primitiveCount = sum >= 2 * shape.stripCount ? sum - 2 * shape.stripCount : 0;
            slot->indexList = shape.stripIndices;
        } else {
            slot->primitiveCount = shape.triangleCount;
            slot->drawCallCount = 1;
            slot->indexList = shape.type == D3DPT_TRIANGLELIST ? shape.triangleList : nullptr;
        }
    }
    SgDX8GeometryBufferData& record = *slot;
    if (shape.type == D3DPT_TRIANGLESTRIP) {
        // The data may have replaced its lists since the record was made.
        record.indexList = shape.stripIndices;
    }
    return record;
}

void SgDX8Renderer::DrawShapeSet(const ShapeInput& shape, const SgXform& world) {
    if (!inFrame_ || shape.source.positions == nullptr || shape.source.vertexCount == 0) {
        return;
    }
    SgDX8GeometryBufferData& record = RecordFor(shape);
    DrawPasses(record, &world, shape.source.normals != nullptr, shape.source.textureSets,
               [&] { return PackGeometryBuffers(record, shape, shape.source.skin != nullptr); });
}

void SgDX8Renderer::DrawScreenPolygon(std::uint32_t count, const SgVector3* positions, const SgTexCoord* texCoords,
                                      const SgRGBA* colors) {
    // A fan needs three corners; fewer would hand the device a primitive count of 0 or below.
    if (!inFrame_ || count < 3 || count > 0xFFFF || positions == nullptr) {
        return;
    }
    static_assert(sizeof(SgTexCoord) == 2 * sizeof(float), "texture coordinates are (u, v) float pairs");
    const auto* uv = reinterpret_cast<const float*>(texCoords);
    SgDX8GeometryBufferData* record =
        BuildScreenPolygonRecord(count, positions, uv, colors, screenSpaceNear_, screenSpaceDepthRange_);
    if (record == nullptr) {
        return;
    }
    BeginScreenSpace();
    static const SgXform kIdentity;
    DrawPasses(*record, &kIdentity, false, texCoords != nullptr ? 1u : 0u, [] { return true; });
    EndScreenSpace();
}

void SgDX8Renderer::DrawParticleSet(const ParticleInput& particles, const SgXform& world) {
    if (!inFrame_ || particles.active == 0 || particles.centres == nullptr) {
        return;
    }
    SetWorldTransform(world);
    const bool normals = particles.normals != nullptr;
    ApplyDrawState(GetPropertyState(), 1, normals);
    renderState_->SetRenderState(D3DRS_VERTEXBLEND, 0);
    ApplyLights(GetPropertyState(), GetEffectState(), normals);
    const SgVector3 a(modelRight_.x - modelUp_.x, modelRight_.y - modelUp_.y, modelRight_.z - modelUp_.z);
    const SgVector3 b(modelRight_.x + modelUp_.x, modelRight_.y + modelUp_.y, modelRight_.z + modelUp_.z);
    const std::uint32_t fvf = normals ? 0x152u : 0x142u;
    const std::uint32_t stride = normals ? 36u : 24u;
    const std::uint32_t colorOffset = normals ? 24u : 12u;
    // 16-bit indices reach 65,536 vertices: larger systems are drawn in chunks of 16,384 quads.
    for (std::uint32_t first = 0; first < particles.active; first += kParticleChunk) {
        const std::uint32_t count = std::min(kParticleChunk, particles.active - first);
        IDirect3DIndexBuffer8* indices =
            indexBuffers_->ResizeTempPointConnectivity(count, false, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
        IDirect3DVertexBuffer8* vertices =
            vertexBuffers_->GetDynamicBuffer(4 * count * stride, kDynamicUsage, fvf, D3DPOOL_DEFAULT);
        std::uint8_t* data = nullptr;
        if (indices == nullptr || vertices == nullptr || Failed(vertices->Lock(0, 4 * count * stride, &data, 0))) {
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t p = first + i;
            const float size = particles.radius * (particles.sizes != nullptr ? particles.sizes[p] : 1.0f);
            const SgVector3& c = particles.centres[p];
            const std::uint32_t argb = particles.colors != nullptr ? SgDX8PackColor(particles.colors[p]) : 0xFFFFFFFFu;
            const float corners[4][5] = {
                {c.x - a.x * size, c.y - a.y * size, c.z - a.z * size, 0.0f, 0.0f},
                {c.x - b.x * size, c.y - b.y * size, c.z - b.z * size, 1.0f, 0.0f},
                {c.x + a.x * size, c.y + a.y * size, c.z + a.z * size, 1.0f, 1.0f},
                {c.x + b.x * size, c.y + b.y * size, c.z + b.z * size, 0.0f, 1.0f},
            };
            for (int k = 0; k < 4; ++k) {
                std::uint8_t* vertex = data + (4 * i + k) * stride;
                PutFloats(vertex, {corners[k][0], corners[k][1], corners[k][2]});
                if (normals) {
                    const SgVector3& nrm = particles.normals[p];
                    PutFloats(vertex + 12, {nrm.x, nrm.y, nrm.z});
                }
                std::memcpy(vertex + colorOffset, &argb, 4);
                PutFloats(vertex + colorOffset + 4, {corners[k][3], corners[k][4]});
            }
        }
        vertices->Unlock();
        device_->SetStreamSource(0, vertices, stride);
        device_->SetIndices(indices, 0);
        renderState_->SetVertexShader(fvf);
        renderState_->SetPixelShader(0);
        device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4 * count, 0, 2 * count);
    }
}

void SgDX8Renderer::DrawLineSet(const SgDX8VertexSource& source, const std::uint8_t* connect, const SgXform& world) {
    const std::uint32_t n = source.vertexCount;
    if (!inFrame_ || n == 0 || n > 0xFFFF || source.positions == nullptr || connect == nullptr) {
        return;
    }
    SetWorldTransform(world);
    renderState_->ApplyProperties(GetPropertyState());
    renderState_->SetRenderState(D3DRS_VERTEXBLEND, 0);
    renderState_->SetRenderState(D3DRS_LIGHTING, 0);
    ApplySinglePass(source.texCoords != nullptr ? 1u : 0u, false);
    std::uint32_t indexCount = 0;
    IDirect3DIndexBuffer8* indices =
        indexBuffers_->ResizeTempLineConnectivity(n, connect, indexCount, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    if (indices == nullptr || indexCount == 0) {
        return;
    }
    std::uint32_t fvf = D3DFVF_XYZ;
    std::uint32_t stride = 12;
    const bool colors = source.colors != nullptr;
    const bool tex = source.texCoords != nullptr && source.textureSets != 0;
    if (colors) {
        fvf |= D3DFVF_DIFFUSE;
        stride += 4;
    }
    if (tex) {
        fvf |= D3DFVF_TEX1;
        stride += 8;
    }
    IDirect3DVertexBuffer8* vertices =
        vertexBuffers_->GetDynamicBuffer(n * stride, kDynamicUsage, fvf, D3DPOOL_DEFAULT);
    std::uint8_t* data = nullptr;
    if (vertices == nullptr || Failed(vertices->Lock(0, n * stride, &data, 0))) {
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t* vertex = data + i * stride;
        const SgVector3& p = source.positions[i];
        PutFloats(vertex, {p.x, p.y, p.z});
        if (colors) {
            const std::uint32_t argb = SgDX8PackColor(source.colors[i]);
            std::memcpy(vertex + 12, &argb, 4);
        }
        if (tex) {
            std::memcpy(vertex + (colors ? 16 : 12), source.texCoords + 2 * i, 8);
        }
    }
    vertices->Unlock();
    device_->SetStreamSource(0, vertices, stride);
    device_->SetIndices(indices, 0);
    renderState_->SetVertexShader(fvf);
    renderState_->SetPixelShader(0);
    device_->DrawIndexedPrimitive(D3DPT_LINELIST, 0, n, 0, indexCount / 2);
}

// --- The engine's geometry kinds

SgDX8Renderer::ShapeInput SgDX8Renderer::ShapeOf(SgGeometryData* data, SgSkinInstance* skin) {
    static_assert(sizeof(SgTexCoord) == 2 * sizeof(float), "texture coordinates are (u, v) float pairs");
    ShapeInput shape;
    shape.key = data;
    shape.source.vertexCount = data->GetVertexCount();
    shape.source.positions = data->GetVertices();
    shape.source.normals = data->GetNormals();
    shape.source.colors = data->GetColors();
    shape.source.texCoords = reinterpret_cast<const float*>(data->GetTextures());
    shape.source.textureSets = data->GetTextures() != nullptr ? data->GetTextureSets() : 0;
    shape.source.skin = skin;
    shape.revision = data->GetRevision();
    return shape;
}

bool SgDX8Renderer::TriShapeInput(SgTriShapeData* data, SgSkinInstance* skin, ShapeInput& shape) {
    if (data == nullptr) {
        return false;
    }
    shape = ShapeOf(data, skin);
    shape.triangleCount = data->GetActiveTriangleCount();
    shape.triangleList = data->GetTriList();
    // A list shorter than its triangles would be read past its end; without a list the
    // triangles are the vertices in threes.
    if (shape.triangleList != nullptr && data->GetTriListLength() < 3u * shape.triangleCount) {
        return false;
    }
    if (shape.triangleList == nullptr) {
        shape.triangleCount =
            static_cast<std::uint16_t>(std::min<std::uint32_t>(shape.triangleCount, data->GetVertexCount() / 3));
    }
    return true;
}

bool SgDX8Renderer::TriStripsInput(SgTriStripsData* data, SgSkinInstance* skin, ShapeInput& shape) {
    if (data == nullptr || data->GetStripCount() == 0 || data->GetStripLengths() == nullptr ||
        data->GetStripLists() == nullptr) {
        return false;
    }
    shape = ShapeOf(data, skin);
    shape.type = D3DPT_TRIANGLESTRIP;
    shape.triangleCount = data->GetTriangleCount();
    shape.stripLengths = data->GetStripLengths();
    shape.stripCount = data->GetStripCount();
    shape.stripIndices = data->GetStripLists();
    return true;
}

void SgDX8Renderer::DrawTriShape(SgTriShapeData* data, SgSkinInstance* skin, const SgXform& world,
                                 const SgSphereBound&) {
    ShapeInput shape;
    if (!inFrame_ || !TriShapeInput(data, skin, shape)) {
        return;
    }
    if (UsesHardwareSkinning(skin) && DrawSkinnedShape(shape, *data, *skin)) {
        return;
    }
    DrawShapeSet(shape, world);
}

void SgDX8Renderer::DrawTriangles(SgTrianglesData* data, SgSkinInstance* skin, const SgXform& world,
                                  const SgSphereBound&) {
    if (data == nullptr) {
        return;
    }
    ShapeInput shape = ShapeOf(data, skin);
    shape.triangleCount = std::min<std::uint32_t>(data->GetActiveTriangleCount(), data->GetVertexCount() / 3);
    DrawShapeSet(shape, world);
}

void SgDX8Renderer::DrawTriStrip(SgTriStripData* data, SgSkinInstance* skin, const SgXform& world,
                                 const SgSphereBound&) {
    if (data == nullptr) {
        return;
    }
    ShapeInput shape = ShapeOf(data, skin);
    shape.type = D3DPT_TRIANGLESTRIP;
    const std::uint32_t most = data->GetVertexCount() >= 2 ? data->GetVertexCount() - 2u : 0u;
    shape.triangleCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(data->GetActiveTriangleCount(), most));
    if (shape.triangleCount != 0) {
        DrawShapeSet(shape, world);
    }
}

void SgDX8Renderer::DrawTriStrips(SgTriStripsData* data, SgSkinInstance* skin, const SgXform& world,
                                  const SgSphereBound&) {
    ShapeInput shape;
    if (!inFrame_ || !TriStripsInput(data, skin, shape)) {
        return;
    }
    if (UsesHardwareSkinning(skin) && DrawSkinnedShape(shape, *data, *skin)) {
        return;
    }
    DrawShapeSet(shape, world);
}

void SgDX8Renderer::DrawLines(SgLinesData* data, SgSkinInstance*, const SgXform& world, const SgSphereBound&) {
    if (data == nullptr) {
        return;
    }
    const ShapeInput shape = ShapeOf(data, nullptr);
    DrawLineSet(shape.source, data->GetFlags(), world);
}

SgDX8Renderer::ParticleInput SgDX8Renderer::ParticlesOf(const SgParticlesData& data) {
    ParticleInput particles;
    // The data keeps its active count within its vertex count; the arrays hold vertex-count entries.
    particles.active = std::min<std::uint32_t>(data.GetActiveVertexCount(), data.GetVertexCount());
    particles.centres = data.GetVertices();
    particles.sizes = data.GetSizes();
    particles.colors = data.GetColors();
    particles.normals = data.GetNormals();
    particles.radius = data.GetRadius();
    return particles;
}

void SgDX8Renderer::DrawParticles(SgParticlesData* data, SgSkinInstance*, const SgXform& world, const SgSphereBound&) {
    if (data == nullptr) {
        return;
    }
    DrawParticleSet(ParticlesOf(*data), world);
}

// --- Hardware skinning

const SgDX8Renderer::PartitionSet* SgDX8Renderer::FindPartitionSet(const void* key) const {
    const auto it = partitionSets_.find(key);
    return it != partitionSets_.end() ? it->second.get() : nullptr;
}

SgDX8Renderer::PartitionSet* SgDX8Renderer::PartitionsFor(const void* key, SgTriBasedGeomData& data,
                                                          SgSkinInstance& skin) {
    SgSkinData* skinData = skin.GetSkinData();
    if (skinData == nullptr) {
        return nullptr;
    }
    // Without bone indices a vertex blends the first matrices of its partition, and the vertex
    // formats carry at most 3 weights: partitions beyond the device's limits (or 4 weights) are
    // built again for them.
    const std::uint32_t perPartition = maxVertexBlendMatrices_;
    const std::uint32_t perVertex = std::min<std::uint32_t>(maxVertexBlendMatrices_, 4);
    SgSkinPartition* partitions = skinData->GetPartition();
    const auto fits = [&](const SgSkinPartition& set) {
        return std::all_of(set.GetPartitions().begin(), set.GetPartitions().end(), [&](const auto& p) {
            return p.boneCount <= perPartition && p.bonesPerVertex >= 1 && p.bonesPerVertex <= perVertex;
        });
    };
    if (partitions == nullptr || !fits(*partitions)) {
        SgPointer<SgSkinPartition> built(new SgSkinPartition);
        if (!built->BuildPartitions(data, *skinData, perPartition, perVertex) || !fits(*built)) {
            return nullptr;
        }
        skinData->SetPartition(built.Get());
        partitions = built.Get();
    }
    std::unique_ptr<PartitionSet>& slot = partitionSets_[key];
    if (slot == nullptr || slot->partitions.Get() != partitions) {
        slot = std::make_unique<PartitionSet>();
        slot->partitions = partitions;
        for (const SgSkinPartition::Partition& partition : partitions->GetPartitions()) {
            auto record = std::make_unique<SgDX8GeometryBufferData>();
            record->indexList = partition.triangles.empty() ? nullptr : partition.triangles.data();
            if (partition.stripCount == 0) {
                record->primitiveType = D3DPT_TRIANGLELIST;
                record->primitiveCount = partition.triangleCount;
                record->drawCallCount = 1;
            } else {
                record->primitiveType = D3DPT_TRIANGLESTRIP;
                record->stripLengths = partition.stripLengths;
                record->drawCallCount = partition.stripCount;
                std::uint32_t sum = 0;
                for (const std::uint16_t length : partition.stripLengths) {
                    sum += length;
                }
                record->primitiveCount = sum >= 2u * partition.stripCount ? sum - 2u * partition.stripCount : 0;
            }
            slot->records.push_back(std::move(record));
        }
    }
    return slot.get();
}

bool SgDX8Renderer::PackPartitionBuffers(SgDX8GeometryBufferData& record, const ShapeInput& shape,
                                         const SgSkinPartition::Partition& partition) {
    if (shape.source.positions == nullptr) {
        return false;
    }
    const std::uint32_t n = partition.vertexCount;
    const std::uint32_t m = record.primitiveType == D3DPT_TRIANGLELIST
                                ? 3u * record.primitiveCount
                                : record.primitiveCount + 2u * record.drawCallCount;
    // The list is the partition's own: it must hold what the record's counts read.
    if (record.indexList == nullptr || partition.triangles.size() < m) {
        return false;
    }
    SgDX8VertexSource source = shape.source;
    source.skin = nullptr;
    if (record.vertexBuffer == nullptr) {
        record.vertexBufferWord = 0;
        record.indexBufferWord = 0;
        record.vertexBuffer = vertexBuffers_->PackPartition(source, partition, record.vertexBufferWord, D3DPOOL_MANAGED,
                                                            0, &record.vertexStride, &record.vertexFormat);
        record.indexBuffer =
            indexBuffers_->PackBuffer(record.indexList, nullptr, m, record.indexBufferWord, 0, D3DPOOL_MANAGED);
        record.flags = 0;
        record.spare = 0;
        record.vertexCount = n;
        record.indexCount = m;
    } else {
        const bool reuseVertices = record.dataStamp == shape.revision && record.vertexCount >= n;
        const bool reuseIndices = reuseVertices && record.indexBuffer != nullptr && record.indexCount >= m;
        if (!reuseVertices) {
            IDirect3DVertexBuffer8* buffer = vertexBuffers_->PackPartition(source, partition, record.vertexBufferWord,
                                                                           D3DPOOL_MANAGED, 0, nullptr, nullptr);
            if (AdoptRepacked(record.vertexBuffer, buffer)) {
                record.vertexCount = n;
            }
        }
        if (!reuseIndices) {
            IDirect3DIndexBuffer8* buffer = indexBuffers_->PackBuffer(record.indexList, record.indexBuffer, m,
                                                                      record.indexBufferWord, 0, D3DPOOL_MANAGED);
            if (AdoptRepacked(record.indexBuffer, buffer)) {
                record.indexCount = m;
            }
        }
    }
    record.dataStamp = shape.revision;
    return record.vertexBuffer != nullptr && record.indexBuffer != nullptr;
}

bool SgDX8Renderer::SetPartitionBones(const SgSkinInstance& skin, const SgSkinPartition::Partition& partition) {
    static constexpr std::uint32_t kBlendForBones[5] = {0, 1, 1, 2, 3};
    const SgSkinData* skinData = skin.GetSkinData();
    if (skinData == nullptr || partition.bonesPerVertex > 4 || partition.bones.size() < partition.boneCount) {
        return false;
    }
    for (std::uint32_t k = 0; k < partition.boneCount; ++k) {
        const std::uint16_t bone = partition.bones[k];
        if (bone >= skin.GetBones().size() || skin.GetBones()[bone] == nullptr || bone >= skinData->GetBones().size()) {
            return false;
        }
    }
    renderState_->SetRenderState(D3DRS_VERTEXBLEND, kBlendForBones[partition.bonesPerVertex]);
    for (std::uint32_t k = 0; k < partition.boneCount; ++k) {
        const std::uint16_t bone = partition.bones[k];
        SetWorldMatrixAt(skin.GetBones()[bone]->GetWorldTransform() * skinData->GetBones()[bone].skinToBone, k);
    }
    return true;
}

bool SgDX8Renderer::DrawSkinnedShape(const ShapeInput& shape, SgTriBasedGeomData& data, SgSkinInstance& skin) {
    PartitionSet* set = PartitionsFor(shape.key, data, skin);
    if (set == nullptr) {
        return false;
    }
    const bool lighting = shape.source.normals != nullptr;
    ApplyDrawState(GetPropertyState(), shape.source.textureSets, lighting);
    ApplyLights(GetPropertyState(), GetEffectState(), lighting);
    const auto& partitions = set->partitions->GetPartitions();
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        SgDX8GeometryBufferData& record = *set->records[i];
        if (PackPartitionBuffers(record, shape, partitions[i]) && SetPartitionBones(skin, partitions[i])) {
            BindRecord(record);
            DrawRecord(record);
        }
    }
    return true;
}

// --- Batch path

void SgDX8Renderer::SetRenderState(SgPropertyBundle* properties, SgEffectState* effects) {
    SgRenderer::SetRenderState(properties, effects);
    batchProperties_ = properties;
    batchEffects_ = effects;
}

void SgDX8Renderer::QueueShape(SgGeometryData* data, SgSkinInstance* skin, const SgXform& world,
                               const ShapeInput& shape) {
    if (UsesHardwareSkinning(skin)) {
        if (PartitionSet* set = PartitionsFor(shape.key, static_cast<SgTriBasedGeomData&>(*data), *skin)) {
            const auto& partitions = set->partitions->GetPartitions();
            for (std::size_t i = 0; i < partitions.size(); ++i) {
                if (PackPartitionBuffers(*set->records[i], shape, partitions[i])) {
                    batch_.push_back(BatchEntry{data, skin, shape, world, nullptr, static_cast<std::int32_t>(i)});
                }
            }
            return;
        }
    }
    batch_.push_back(BatchEntry{data, skin, shape, world, &RecordFor(shape), -1});
}

void SgDX8Renderer::BatchTriShape(SgTriShapeData* data, SgSkinInstance* skin, const SgXform& world,
                                  const SgSphereBound&) {
    ShapeInput shape;
    if (inFrame_ && TriShapeInput(data, skin, shape) && shape.source.positions != nullptr &&
        shape.source.vertexCount != 0) {
        QueueShape(data, skin, world, shape);
    }
}

void SgDX8Renderer::BatchTriStrips(SgTriStripsData* data, SgSkinInstance* skin, const SgXform& world,
                                   const SgSphereBound&) {
    ShapeInput shape;
    if (inFrame_ && TriStripsInput(data, skin, shape) && shape.source.positions != nullptr &&
        shape.source.vertexCount != 0) {
        QueueShape(data, skin, world, shape);
    }
}

void SgDX8Renderer::DrawBatch() {
    if (inFrame_ && !batch_.empty()) {
        SgPropertyBundle* properties = batchProperties_ ? batchProperties_.Get() : GetPropertyState();
        SgEffectState* effects = batchEffects_ ? batchEffects_.Get() : GetEffectState();
        // One set-up for the whole batch, from its first entry.
        const ShapeInput& first = batch_.front().shape;
        ApplyDrawState(properties, first.source.textureSets, first.source.normals != nullptr);
        ApplyLights(properties, effects, first.source.normals != nullptr);
        for (BatchEntry& entry : batch_) {
            if (entry.partition >= 0) {
                // Looked up again: the shape's partitions may have been rebuilt since it was queued.
                const PartitionSet* set = FindPartitionSet(entry.shape.key);
                const auto index = static_cast<std::size_t>(entry.partition);
                if (set != nullptr && index < set->records.size() && set->records[index]->vertexBuffer != nullptr &&
                    SetPartitionBones(*entry.skin, set->partitions->GetPartitions()[index])) {
                    BindRecord(*set->records[index]);
                    DrawRecord(*set->records[index]);
                }
                continue;
            }
            SgDX8GeometryBufferData& record = *entry.record;
            renderState_->SetRenderState(D3DRS_VERTEXBLEND, 0);
            SetWorldTransform(entry.world);
            if (PackGeometryBuffers(record, entry.shape, entry.shape.source.skin != nullptr) &&
                record.vertexBuffer != nullptr) {
                BindRecord(record);
                DrawRecord(record);
            }
        }
    }
    batch_.clear();
    batchProperties_ = nullptr;
    batchEffects_ = nullptr;
}
