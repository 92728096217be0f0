/*
 * Draws geometry through the renderer's device, reaching its render-state cache, texture pipeline,
 * camera and geometry packer anew at each call. Shapes and screen polygons go through DrawPasses:
 * the pipeline's first word gates transform, lights and the whole draw, and each later word gates
 * packing, shaders, streams and pass set-up for one pass until its passes-left bits run out.
 * Particles and lines write a dynamic vertex buffer by hand and draw once. The batch needs an
 * order of calls: KeepBatchState and Queue fill batch_, and DrawBatch draws everything under one
 * set-up, then clears both the queue and the kept states.
 */
#include "engine/dx8/SgDX8DrawPaths.h"

#include <algorithm>
#include <cstring>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/dx8/SgDX8FrameCamera.h"
#include "engine/dx8/SgDX8GeometryPacker.h"
#include "engine/dx8/SgDX8IndexBufferManager.h"
#include "engine/dx8/SgDX8LightManager.h"
#include "engine/dx8/SgDX8PassConfiguration.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8TexturePipelineManager.h"
#include "engine/dx8/SgDX8VertexBufferManager.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "engine/geometry/shape/SgTriBasedGeomData.h"
#include "engine/geometry/skin/SgSkinData.h"

using namespace platform::d3d8;

namespace {

// Usage for the per-draw vertex buffers of particles and lines, which are rewritten on every call
// and never read back.
constexpr std::uint32_t kDynamicUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;

// Writes the floats back to back at any byte offset; memcpy needs no float alignment at `at`. For
// example, {x, y, z} fills 12 bytes.
void PutFloats(std::uint8_t* at, std::initializer_list<float> values) {
    std::memcpy(at, values.begin(), values.size() * sizeof(float));
}

}  // namespace

// Each accessor dereferences the renderer's pointer without a check, so the device and managers
// must exist whenever a draw path runs.
IDirect3DDevice8& SgDX8DrawPaths::Device() const { return *renderer_.GetDevice(); }
SgDX8RenderState& SgDX8DrawPaths::RenderState() const { return *renderer_.GetRenderStateCache(); }
SgDX8TexturePipelineManager& SgDX8DrawPaths::Pipeline() const { return *renderer_.GetTexturePipeline(); }
SgDX8FrameCamera& SgDX8DrawPaths::Camera() const { return renderer_.GetFrameCamera(); }
SgDX8GeometryPacker& SgDX8DrawPaths::Packer() const { return renderer_.GetGeometryPacker(); }

// Both are counted pointers held until DrawBatch, which resets them. A null state makes DrawBatch
// fall back to the renderer's current one.
void SgDX8DrawPaths::KeepBatchState(SgPropertyBundle* properties, SgEffectState* effects) {
    batchProperties_ = properties;
    batchEffects_ = effects;
}

// The pass words returned by the pipeline are not read: exactly one pass's set-up is applied, and
// the context always carries the renderer's current property and effect states.
void SgDX8DrawPaths::ApplySinglePass(std::uint32_t textureSets, bool lighting) {
    // Particles and lines draw one pass of whichever configuration is current.
    const SgDX8DrawContext draw{renderer_.GetPropertyState(), renderer_.GetEffectState(), lighting, textureSets};
    Pipeline().FirstPass(draw);
    Pipeline().NextPass(draw);
    Pipeline().FinishDraw(draw);
}

// The render-state cache gets `properties` before the pipeline sets up its single pass.
void SgDX8DrawPaths::ApplyDrawState(SgPropertyBundle* properties, std::uint32_t textureSets, bool lighting) {
    RenderState().ApplyProperties(properties);
    ApplySinglePass(textureSets, lighting);
}

// The light manager also receives the bundle's texturing and vertex-colour properties, or null for
// both when there is no bundle.
void SgDX8DrawPaths::ApplyLights(SgPropertyBundle* properties, SgEffectState* effects, bool lighting) {
    if (lighting) {
        renderer_.GetLightManager()->SetState(
            effects, properties != nullptr ? properties->Get<SgTexturingProperty>() : nullptr,
            properties != nullptr ? properties->Get<SgVertexColorProperty>() : nullptr);
    } else {
        // Without normals there is nothing to light: the vertex colours (or the material) show.
        RenderState().SetRenderState(D3DRS_LIGHTING, 0);
    }
}

// The record always goes on stream 0 with base index 0. Without an index buffer the previous
// binding is left in place; DrawRecord then draws without indices.
void SgDX8DrawPaths::BindRecord(const SgDX8GeometryBufferData& record) {
    Device().SetStreamSource(0, record.vertexBuffer, record.vertexStride);
    if (record.indexBuffer != nullptr) {
        Device().SetIndices(record.indexBuffer, 0);
    }
}

template <class Pack>
void SgDX8DrawPaths::DrawPasses(SgDX8GeometryBufferData& record, const SgXform* world, bool normalsInData,
                                std::uint32_t textureSets, Pack&& pack) {
    using Config = SgDX8PassConfiguration;
    // A final record lights by its packed vertex format, not by the source. For example, a final
    // record packed without a normal draws unlit even when the data has normals.
    const bool lighting = (record.flags & SgDX8GeometryBufferData::kFinal) != 0
                              ? (record.vertexFormat & D3DFVF_NORMAL) != 0
                              : normalsInData;
    SgPropertyBundle* properties = renderer_.GetPropertyState();
    const SgDX8DrawContext draw{properties, renderer_.GetEffectState(), lighting, textureSets};
    Pipeline().SetupDraw(draw);
    RenderState().ApplyProperties(properties);
    const std::uint32_t first = Pipeline().FirstPass(draw);
    // Clears vertex blending that a skinned partition drawn earlier may have left on.
    RenderState().SetRenderState(D3DRS_VERTEXBLEND, 0);
    if (world != nullptr && (first & Config::kSkipTransforms) == 0) {
        Camera().SetWorldTransform(Device(), *world);
    }
    if ((first & Config::kSkipLights) == 0) {
        ApplyLights(properties, renderer_.GetEffectState(), lighting);
    }
    // FinishDraw still runs so the pipeline's draw is closed; nothing is packed or drawn.
    if ((first & Config::kSkipPass) != 0) {
        Pipeline().FinishDraw(draw);
        return;
    }
    // Packed before the first pass that is drawn (a skipped pass draws nothing to pack for).
    bool packed = false;
    std::uint32_t word = 0;
    // In a do-while, `continue` goes to the condition, so a skipped pass still reads its
    // passes-left bits. If packing fails or yields no vertex buffer, the loop breaks but
    // FinishDraw below still runs. Packing happens at most once per draw.
    do {
        word = Pipeline().NextPass(draw);
        if ((word & Config::kSkipPass) != 0) {
            continue;
        }
        if (!packed && (word & Config::kSkipPacking) == 0) {
            if (!pack() || record.vertexBuffer == nullptr) {
                break;
            }
            packed = true;
        }
        // Per-pass order: pixel shader, stream and index binding, vertex shader from the record's
        // format, pass set-up, then the draw calls. Each step is skipped when its bit is set.
        if ((word & Config::kSkipPixelShader) == 0) {
            Pipeline().ApplyPixelShader();
        }
        if ((word & Config::kSkipStreams) == 0) {
            BindRecord(record);
        }
        if ((word & Config::kSkipVertexShader) == 0) {
            Pipeline().ApplyVertexShader(record.vertexFormat);
        }
        if ((word & Config::kSkipPassSetup) == 0) {
            Pipeline().SetupPass(draw);
        }
        DrawRecord(record);
    } while ((word & Config::kPassesLeftMask) != 0);
    Pipeline().FinishDraw(draw);
}

// Without an index buffer there is one non-indexed call for primitiveCount primitives. With
// strips, each call draws length − 2 triangles, and start advances by count + 2 to the next strip.
// For example, strip lengths {5, 4} give 3 triangles from index 0, then 2 from index 5. A length
// below 2 draws nothing. Without strip lengths, each call draws primitiveCount.
void SgDX8DrawPaths::DrawRecord(const SgDX8GeometryBufferData& record) {
    if (record.vertexBuffer == nullptr) {
        return;
    }
    if (record.indexBuffer == nullptr) {
        Device().DrawPrimitive(record.primitiveType, 0, record.primitiveCount);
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
            Device().DrawIndexedPrimitive(record.primitiveType, 0, record.vertexCount, start, count);
        }
        start += count + 2;
    }
}

// Packing waits in the lambda until a pass needs it. The flag tells Pack whether the shape has a
// skin.
void SgDX8DrawPaths::DrawShape(const SgDX8ShapeInput& shape, const SgXform& world) {
    if (!renderer_.IsInFrame() || shape.source.positions == nullptr || shape.source.vertexCount == 0) {
        return;
    }
    SgDX8GeometryBufferData& record = Packer().RecordFor(shape);
    DrawPasses(record, &world, shape.source.normals != nullptr, shape.source.textureSets,
               [&] { return Packer().Pack(record, shape, shape.source.skin != nullptr); });
}

void SgDX8DrawPaths::DrawScreenPolygon(std::uint32_t count, const SgVector3* positions, const SgTexCoord* texCoords,
                                       const SgRGBA* colors) {
    // A fan needs three corners; fewer would hand the device a primitive count of 0 or below.
    if (!renderer_.IsInFrame() || count < 3 || count > 0xFFFF || positions == nullptr) {
        return;
    }
    // The cast below reads the texture coordinates as a flat array of u, v floats, which needs
    // this exact size.
    static_assert(sizeof(SgTexCoord) == 2 * sizeof(float), "texture coordinates are (u, v) float pairs");
    const auto* uv = reinterpret_cast<const float*>(texCoords);
    SgDX8GeometryBufferData* record = Packer().BuildScreenPolygon(
        count, positions, uv, colors, Camera().GetScreenSpaceNear(), Camera().GetScreenSpaceDepthRange());
    // Returning before BeginScreenSpace keeps BeginScreenSpace and EndScreenSpace paired.
    if (record == nullptr) {
        return;
    }
    renderer_.BeginScreenSpace();
    static const SgXform kIdentity;
    // The packer has already filled the record, so the pack step only reports success. Passing
    // false for normals leaves the polygon unlit unless the final record's format has normals.
    DrawPasses(*record, &kIdentity, false, texCoords != nullptr ? 1u : 0u, [] { return true; });
    renderer_.EndScreenSpace();
}

void SgDX8DrawPaths::DrawParticles(const SgDX8ParticleInput& particles, const SgXform& world) {
    if (!renderer_.IsInFrame() || particles.active == 0 || particles.centres == nullptr) {
        return;
    }
    Camera().SetWorldTransform(Device(), world);
    const bool normals = particles.normals != nullptr;
    ApplyDrawState(renderer_.GetPropertyState(), 1, normals);
    RenderState().SetRenderState(D3DRS_VERTEXBLEND, 0);
    ApplyLights(renderer_.GetPropertyState(), renderer_.GetEffectState(), normals);
    const SgVector3& right = Camera().GetModelRight();
    const SgVector3& up = Camera().GetModelUp();
    // Each corner is the centre offset by ±(right − up) or ±(right + up), scaled by the particle
    // size. For example, with right (1,0,0), up (0,1,0), size 2 and centre at the origin, the
    // corners are (−2,2,0), (−2,−2,0), (2,−2,0) and (2,2,0).
    const SgVector3 a(right.x - up.x, right.y - up.y, right.z - up.z);
    const SgVector3 b(right.x + up.x, right.y + up.y, right.z + up.z);
    const std::uint32_t fvf = normals ? 0x152u : 0x142u;
    // The stride and colour offset follow the layout written below. A vertex holds a 12-byte
    // position, a 12-byte normal when present, a 4-byte colour and an 8-byte (u, v): 36 or 24
    // bytes.
    const std::uint32_t stride = normals ? 36u : 24u;
    const std::uint32_t colorOffset = normals ? 24u : 12u;
    // 16-bit indices reach 65,536 vertices: larger systems are drawn in chunks of 16,384 quads.
    for (std::uint32_t first = 0; first < particles.active; first += kParticleChunk) {
        const std::uint32_t count = std::min(kParticleChunk, particles.active - first);
        IDirect3DIndexBuffer8* indices = renderer_.GetIndexBufferManager()->ResizeTempPointConnectivity(
            count, false, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
        IDirect3DVertexBuffer8* vertices = renderer_.GetVertexBufferManager()->GetDynamicBuffer(
            4 * count * stride, kDynamicUsage, fvf, D3DPOOL_DEFAULT);
        std::uint8_t* data = nullptr;
        if (indices == nullptr || vertices == nullptr || Failed(vertices->Lock(0, 4 * count * stride, &data, 0))) {
            // A failure in a later chunk leaves the earlier chunks drawn and the rest undrawn.
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t p = first + i;
            // The half-extent is the radius times the particle's size, or the radius alone when
            // there are no sizes. Without colours, every channel is full.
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
        Device().SetStreamSource(0, vertices, stride);
        Device().SetIndices(indices, 0);
        RenderState().SetVertexShader(fvf);
        RenderState().SetPixelShader(0);
        // Draws four vertices and two triangles per quad.
        Device().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4 * count, 0, 2 * count);
    }
}

void SgDX8DrawPaths::DrawLines(const SgDX8VertexSource& source, const std::uint8_t* connect, const SgXform& world) {
    const std::uint32_t n = source.vertexCount;
    if (!renderer_.IsInFrame() || n == 0 || n > 0xFFFF || source.positions == nullptr || connect == nullptr) {
        return;
    }
    Camera().SetWorldTransform(Device(), world);
    RenderState().ApplyProperties(renderer_.GetPropertyState());
    RenderState().SetRenderState(D3DRS_VERTEXBLEND, 0);
    // Lighting is forced off, and the pass below is told there is no lighting.
    RenderState().SetRenderState(D3DRS_LIGHTING, 0);
    ApplySinglePass(source.texCoords != nullptr ? 1u : 0u, false);
    std::uint32_t indexCount = 0;
    IDirect3DIndexBuffer8* indices = renderer_.GetIndexBufferManager()->ResizeTempLineConnectivity(
        n, connect, indexCount, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    if (indices == nullptr || indexCount == 0) {
        return;
    }
    std::uint32_t fvf = D3DFVF_XYZ;
    std::uint32_t stride = 12;
    const bool colors = source.colors != nullptr;
    // Texture coordinates enter the layout only when there is at least one texture set. For
    // example, with colours and coordinates the stride is 24 and (u, v) sits at offset 16.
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
        renderer_.GetVertexBufferManager()->GetDynamicBuffer(n * stride, kDynamicUsage, fvf, D3DPOOL_DEFAULT);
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
            // Here texCoords is read as floats: two per vertex, 8 bytes copied.
            std::memcpy(vertex + (colors ? 16 : 12), source.texCoords + 2 * i, 8);
        }
    }
    vertices->Unlock();
    Device().SetStreamSource(0, vertices, stride);
    Device().SetIndices(indices, 0);
    RenderState().SetVertexShader(fvf);
    RenderState().SetPixelShader(0);
    // Two indices per line. For example, 6 indices draw 3 lines.
    Device().DrawIndexedPrimitive(D3DPT_LINELIST, 0, n, 0, indexCount / 2);
}

bool SgDX8DrawPaths::SetPartitionBones(const SgSkinInstance& skin, const SgSkinPartition::Partition& partition) {
    // Maps bones per vertex (0 to 4, kept in range by the check below) to the vertex-blend
    // setting.
    static constexpr std::uint32_t kBlendForBones[5] = {0, 1, 1, 2, 3};
    const SgSkinData* skinData = skin.GetSkinData();
    if (skinData == nullptr || partition.bonesPerVertex > 4 || partition.bones.size() < partition.boneCount) {
        return false;
    }
    // Every bone is checked before any state changes, so a false return leaves the blend setting
    // and the matrices untouched.
    for (std::uint32_t k = 0; k < partition.boneCount; ++k) {
        const std::uint16_t bone = partition.bones[k];
        if (bone >= skin.GetBones().size() || skin.GetBones()[bone] == nullptr || bone >= skinData->GetBones().size()) {
            return false;
        }
    }
    RenderState().SetRenderState(D3DRS_VERTEXBLEND, kBlendForBones[partition.bonesPerVertex]);
    // Matrix k belongs to the partition's k-th bone, not to the bone's own index. For example,
    // with bones {7, 2}, matrix 0 comes from bone 7 and matrix 1 from bone 2.
    for (std::uint32_t k = 0; k < partition.boneCount; ++k) {
        const std::uint16_t bone = partition.bones[k];
        const D3DMATRIX m = SgDX8FrameCamera::WorldMatrix(skin.GetBones()[bone]->GetWorldTransform() *
                                                          skinData->GetBones()[bone].skinToBone);
        Device().SetTransform(D3DTS_WORLDMATRIX(k), &m);
    }
    return true;
}

// No world transform is set, since each bone matrix already carries its bone's world transform.
// Records are indexed in step with the partitions. A partition that fails to pack or bind is
// skipped, and true is still returned.
bool SgDX8DrawPaths::DrawSkinnedShape(const SgDX8ShapeInput& shape, SgTriBasedGeomData& data, SgSkinInstance& skin) {
    SgDX8GeometryPacker::PartitionSet* set = Packer().PartitionsFor(shape.key, data, skin);
    if (set == nullptr) {
        return false;
    }
    const bool lighting = shape.source.normals != nullptr;
    ApplyDrawState(renderer_.GetPropertyState(), shape.source.textureSets, lighting);
    ApplyLights(renderer_.GetPropertyState(), renderer_.GetEffectState(), lighting);
    const auto& partitions = set->partitions->GetPartitions();
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        SgDX8GeometryBufferData& record = *set->records[i];
        if (Packer().PackPartition(record, shape, partitions[i]) && SetPartitionBones(skin, partitions[i])) {
            BindRecord(record);
            DrawRecord(record);
        }
    }
    return true;
}

// With hardware skinning, partitions are packed now, and only those that pack are queued, by
// index. Without a partition set, the shape falls through to an unskinned entry, which is packed
// at draw time. Its record pointer is held until then, so the packer's record must stay put. The
// cast expects tri-based data.
void SgDX8DrawPaths::Queue(SgGeometryData* data, SgSkinInstance* skin, const SgXform& world,
                           const SgDX8ShapeInput& shape) {
    if (renderer_.UsesHardwareSkinning(skin)) {
        if (SgDX8GeometryPacker::PartitionSet* set =
                Packer().PartitionsFor(shape.key, static_cast<SgTriBasedGeomData&>(*data), *skin)) {
            const auto& partitions = set->partitions->GetPartitions();
            for (std::size_t i = 0; i < partitions.size(); ++i) {
                if (Packer().PackPartition(*set->records[i], shape, partitions[i])) {
                    batch_.push_back(BatchEntry{data, skin, shape, world, nullptr, static_cast<std::int32_t>(i)});
                }
            }
            return;
        }
    }
    batch_.push_back(BatchEntry{data, skin, shape, world, &Packer().RecordFor(shape), -1});
}

void SgDX8DrawPaths::DrawBatch() {
    if (renderer_.IsInFrame() && !batch_.empty()) {
        // The kept states win over the renderer's current ones.
        SgPropertyBundle* properties = batchProperties_ ? batchProperties_.Get() : renderer_.GetPropertyState();
        SgEffectState* effects = batchEffects_ ? batchEffects_.Get() : renderer_.GetEffectState();
        // One set-up for the whole batch, from its first entry.
        const SgDX8ShapeInput& first = batch_.front().shape;
        // The first entry's texture sets and normals set up every entry in the batch.
        ApplyDrawState(properties, first.source.textureSets, first.source.normals != nullptr);
        ApplyLights(properties, effects, first.source.normals != nullptr);
        for (BatchEntry& entry : batch_) {
            if (entry.partition >= 0) {
                // Looked up again: the shape's partitions may have been rebuilt since it was queued.
                const SgDX8GeometryPacker::PartitionSet* set = Packer().FindPartitionSet(entry.shape.key);
                const auto index = static_cast<std::size_t>(entry.partition);
                if (set != nullptr && index < set->records.size() && set->records[index]->vertexBuffer != nullptr &&
                    SetPartitionBones(*entry.skin, set->partitions->GetPartitions()[index])) {
                    BindRecord(*set->records[index]);
                    DrawRecord(*set->records[index]);
                }
                continue;
            }
            SgDX8GeometryBufferData& record = *entry.record;
            // Each unskinned entry resets blending, which an earlier partition entry may have set,
            // and sets its own world transform.
            RenderState().SetRenderState(D3DRS_VERTEXBLEND, 0);
            Camera().SetWorldTransform(Device(), entry.world);
            if (Packer().Pack(record, entry.shape, entry.shape.source.skin != nullptr) &&
                record.vertexBuffer != nullptr) {
                BindRecord(record);
                DrawRecord(record);
            }
        }
    }
    // The queue and kept states are dropped even outside a frame, so entries queued then are never
    // drawn.
    batch_.clear();
    batchProperties_ = nullptr;
    batchEffects_ = nullptr;
}
