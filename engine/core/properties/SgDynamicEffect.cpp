/*
 * Keeps the list of nodes an effect affects, linked both ways with SgNode. Attach and detach
 * change the list before telling the node, whose callback then stops at the list check. Saving
 * writes the nodes as sorted link ids.
 */
#include "engine/core/properties/SgDynamicEffect.h"

#include <algorithm>
#include <string>

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"

namespace {

// Main thread only, like every engine object.
std::uint32_t g_nextEffectIndex = 1;

}  // namespace

// Numbers start at 1 and rise by one per construction. CopyMembersTo copies neither index_ nor the
// node list, so a clone keeps its own number and starts with no nodes.
SgDynamicEffect::SgDynamicEffect() : index_(g_nextEffectIndex++) {}

// Detaching here tells every affected node before the effect goes away.
SgDynamicEffect::~SgDynamicEffect() { DetachAllAffectedNodes(); }

bool SgDynamicEffect::IsAffecting(const SgNode* node) const {
    return std::find(affectedNodes_.begin(), affectedNodes_.end(), node) != affectedNodes_.end();
}

void SgDynamicEffect::AttachAffectedNode(SgNode* node) {
    if (node == nullptr || IsAffecting(node)) {
        return;
    }
    // Newest first: attaching A then B lists B, A.
    affectedNodes_.insert(affectedNodes_.begin(), node);
    // The node calls back here and finds itself listed.
    node->AttachEffect(this);
}

void SgDynamicEffect::DetachAffectedNode(SgNode* node) {
    const auto it = std::find(affectedNodes_.begin(), affectedNodes_.end(), node);
    if (it == affectedNodes_.end()) {
        return;
    }
    affectedNodes_.erase(it);
    // The node calls back here and finds itself gone.
    node->DetachEffect(this);
}

void SgDynamicEffect::DetachAllAffectedNodes() {
    while (!affectedNodes_.empty()) {
        // Takes the front each time because every detach erases from the vector, which would
        // invalidate an iterator loop.
        DetachAffectedNode(affectedNodes_.front());
    }
}

void SgDynamicEffect::CopyMembersTo(SgDynamicEffect* copy) {
    SgAVObject::CopyMembersTo(copy);
    copy->rendererWord_ = rendererWord_;
    copy->revision_ = revision_;
}

void SgDynamicEffect::LoadFromStream(SgStream& stream) {
    SgAVObject::LoadFromStream(stream);
    std::uint32_t count = 0;
    // CheckCount gets four bytes per id before any id is read. The ids are only consumed to move
    // past them, and no nodes are restored.
    if (!stream.ReadUInt32(count) || !stream.CheckCount(count, sizeof(std::uint32_t))) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t skipped = 0;
        if (!stream.ReadUInt32(skipped)) {
            return;
        }
    }
}

void SgDynamicEffect::SaveToStream(SgStream& stream) {
    SgAVObject::SaveToStream(stream);
    std::vector<std::uint32_t> ids;
    ids.reserve(affectedNodes_.size());
    for (const SgNode* node : affectedNodes_) {
        ids.push_back(stream.LinkIdOf(node));
    }
    // Sorting makes the record independent of attach order: ids 7 and 3 are written as 3, 7.
    std::sort(ids.begin(), ids.end());
    stream.WriteUInt32(static_cast<std::uint32_t>(ids.size()));
    for (const std::uint32_t id : ids) {
        stream.WriteUInt32(id);
    }
}

bool SgDynamicEffect::IsEqualTo(const SgObject* other) const {
    // Only the numbers of affected nodes are compared, not which nodes they are.
    return SgAVObject::IsEqualTo(other) &&
           affectedNodes_.size() == static_cast<const SgDynamicEffect*>(other)->affectedNodes_.size();
}

void SgDynamicEffect::AddViewerStrings(SgViewerStrings& lines) const {
    SgAVObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    for (std::size_t i = 0; i < affectedNodes_.size(); ++i) {
        const std::string name = "node[" + std::to_string(i) + "]";
        lines.push_back(SgViewerStringPointer(name.c_str(), affectedNodes_[i]));
    }
}
