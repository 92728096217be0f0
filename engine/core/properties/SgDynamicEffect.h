#pragma once
// Base of the scene-graph objects that act on parts of the graph instead of being drawn: lights
// and texture effects. An effect keeps the nodes it affects; each of those nodes lists the effect,
// and the effect states built from those lists decide which effects reach each drawable.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/scene/SgAVObject.h"

class SgNode;

class SgDynamicEffect : public SgAVObject {
    SG_DECLARE_CLASS(SgDynamicEffect, SgAVObject)

public:
    // Kind numbers.
    enum EffectType : std::uint32_t {
        AMBIENT_LIGHT = 0,
        DIRECTIONAL_LIGHT = 1,
        POINT_LIGHT = 2,
        SPOT_LIGHT = 3,
        TEXTURE_EFFECT = 4,
    };
    // Kinds below this are lights.
    static constexpr std::uint32_t kFirstNonLight = TEXTURE_EFFECT;
    // GetTextureMode of effects that are not texture effects.
    static constexpr std::uint32_t kNoTextureMode = 0xFFFFFFFFu;

    // Takes the effect out of every node it affects.
    ~SgDynamicEffect() override;

    // The kind number.
    virtual std::uint32_t GetEffectType() const = 0;
    // The texture mode by which an effect state files a texture effect (0 projected light,
    // 1 projected shadow, 2 environment map, 3 fog map; any other value files nothing);
    // kNoTextureMode for every other effect.
    virtual std::uint32_t GetTextureMode() const { return kNoTextureMode; }

    // On at construction; kept for the renderer.
    bool GetSwitch() const { return switch_; }
    void SetSwitch(bool on) { switch_ = on; }
    // Unique per effect of the program: each constructed effect takes the next value of a
    // program-wide counter that starts at 1. Clones get their own.
    std::uint32_t GetIndex() const { return index_; }
    // 1 at construction; grows whenever the data a renderer converts from the effect change
    // (world data recomputed, colours set), so renderers rebuild only what changed.
    std::uint32_t GetRevision() const { return revision_; }
    // Adds one to the revision.
    void IncrementRevision() { ++revision_; }
    // A word kept for the renderer, 0 at construction, copied by clones, not stored in files.
    std::uint32_t GetRendererWord() const { return rendererWord_; }
    void SetRendererWord(std::uint32_t word) { rendererWord_ = word; }

    // --- Affected nodes (not counted; the node lists the effect in turn) ---
    // Puts `node` first and attaches the effect to the node; nothing when the node is listed
    // already. `node` must not be null (null is ignored).
    void AttachAffectedNode(SgNode* node);
    // Takes `node` out of the list and detaches the effect from the node; nothing when the node is
    // not listed.
    void DetachAffectedNode(SgNode* node);
    // Detaches every node, first to last.
    void DetachAllAffectedNodes();
    // Most recently attached first.
    std::span<SgNode* const> GetAffectedNodes() const { return affectedNodes_; }
    std::uint32_t GetAffectedNodeCount() const { return static_cast<std::uint32_t>(affectedNodes_.size()); }
    bool IsAffecting(const SgNode* node) const;

    // Effects have no bound and add nothing to their parent's.
    bool HasBound() const override { return false; }

    // Record after the SgAVObject part: affected-node count n, then n words that readers skip (a
    // node's own record lists its effects and attaches them when linked).
    void LoadFromStream(SgStream& stream) override;
    // Writes the count and the link id of each affected node, in ascending order (nodes not saved
    // with the file last, as 0xFFFFFFFF), so the bytes do not depend on the order of attaching.
    void SaveToStream(SgStream& stream) override;
    // The SgAVObject comparison and equal numbers of affected nodes.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgAVObject lines, "--- SgDynamicEffect ---", then "node[i]" with each affected node's
    // address, in list order.
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    // Switch on, the next effect index, revision 1, no affected nodes.
    SgDynamicEffect();
    // The SgAVObject copy step, the renderer word and the revision. The copy keeps its own switch
    // and index and affects no node.
    void CopyMembersTo(SgDynamicEffect* copy);

private:
    bool switch_ = true;
    std::uint32_t index_;
    std::uint32_t rendererWord_ = 0;
    std::uint32_t revision_ = 1;
    std::vector<SgNode*> affectedNodes_;
};
