/*
 * Chooses which accumulator the camera's renderer uses while this node's children are culled: the
 * renderer's own, none at all, or the node's own accumulator, which is started before the children
 * and finished after them. Whatever accumulator the renderer had is put back once the children are
 * done. A stream load reads the mode and a link id, and the link pass that runs later turns that
 * id into the accumulator. A save registers the accumulator and then writes its link id.
 */
#include "engine/core/scene/SgSortAdjustNode.h"

#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgViewerStrings.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"

namespace {

// Indexed by the mode's value (0, 1, 2); AddViewerStrings passes the count 3 along with it.
constexpr const char* kSortingModeNames[] = {"SORTING_INHERIT", "SORTING_OFF", "SORTING_SUBSORT"};

}  // namespace

SgSortAdjustNode::SgSortAdjustNode() = default;

SgSortAdjustNode::~SgSortAdjustNode() { accumulator_ = nullptr; }

void SgSortAdjustNode::OnVisible(SgCamera& camera) {
    // Held: the subtree may change the camera's renderer while it is drawn.
    const SgPointer<SgRenderer> renderer = camera.GetRenderer();
    // Without a renderer there is no accumulator to switch, so the children are culled as a plain
    // node would cull them.
    if (!renderer) {
        SgNode::OnVisible(camera);
        return;
    }
    // Taken before any switch and restored after the switch statement for every mode. An enclosing
    // accumulator, such as the one set by a SORTING_SUBSORT node higher up, therefore takes over
    // again after this subtree.
    const SgPointer<SgAccumulator> saved = renderer->GetAccumulator();
    switch (mode_) {
        case SORTING_OFF:
            renderer->SetAccumulator(nullptr);
            SgNode::OnVisible(camera);
            break;
        case SORTING_SUBSORT: {
            // Held in a local reference, like the renderer, for the whole start-to-finish span.
            const SgPointer<SgAccumulator> own = accumulator_;
            renderer->SetAccumulator(own);
            // StartAccumulating refuses while its accumulator is already collecting a frame, for
            // instance when it is reached a second time in the same frame. In that case, or when
            // there is no accumulator, the subtree is drawn at once with no accumulator.
            if (own && own->StartAccumulating(&camera)) {
                SgNode::OnVisible(camera);
                own->FinishAccumulating();
            } else {
                renderer->SetAccumulator(nullptr);
                SgNode::OnVisible(camera);
            }
            break;
        }
        // SORTING_INHERIT, and any value outside the enum, leaves the renderer's accumulator
        // untouched.
        default:
            SgNode::OnVisible(camera);
            break;
    }
    renderer->SetAccumulator(saved);
}

SgObject* SgSortAdjustNode::CreateClone() {
    auto* copy = new SgSortAdjustNode;
    CopyMembersTo(copy);
    return copy;
}

void SgSortAdjustNode::CopyMembersTo(SgSortAdjustNode* copy) {
    SgNode::CopyMembersTo(copy);
    copy->mode_ = mode_;
    if (accumulator_) {
        // The copy gets its own clone, so the original and the copy never share one collector. The
        // cast takes the clone to be an SgAccumulator.
        copy->accumulator_ = static_cast<SgAccumulator*>(accumulator_->CreateClone());
    }
}

void SgSortAdjustNode::LoadFromStream(SgStream& stream) {
    SgNode::LoadFromStream(stream);
    stream.ReadInt32(mode_);
    // Only the id is read here. LinkFromStream resolves it, so the load must read fields in the
    // order SaveToStream writes them: mode first, then link.
    stream.ReadLinkId();
}

void SgSortAdjustNode::LinkFromStream(SgStream& stream) {
    SgNode::LinkFromStream(stream);
    // After a failed base link step the accumulator stays as it was and no link is consumed.
    if (stream.HasFailed()) {
        return;
    }
    accumulator_ = stream.ResolveNextLink<SgAccumulator>();
}

bool SgSortAdjustNode::RegisterForSave(SgStream& stream) {
    if (!SgNode::RegisterForSave(stream)) {
        return false;
    }
    if (accumulator_) {
        accumulator_->RegisterForSave(stream);
    }
    return true;
}

void SgSortAdjustNode::SaveToStream(SgStream& stream) {
    SgNode::SaveToStream(stream);
    stream.WriteInt32(mode_);
    stream.WriteLinkId(accumulator_.Get());
}

bool SgSortAdjustNode::IsEqualTo(const SgObject* other) const {
    if (!SgNode::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgSortAdjustNode*>(other);
    // A null on only one side makes the nodes unequal before IsEqualTo can be called on a null.
    if (mode_ != o->mode_ || (accumulator_ == nullptr) != (o->accumulator_ == nullptr)) {
        return false;
    }
    return !accumulator_ || accumulator_->IsEqualTo(o->accumulator_.Get());
}

void SgSortAdjustNode::AddViewerStrings(SgViewerStrings& lines) const {
    SgNode::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringEnum("m_eSortingMode", static_cast<std::uint32_t>(mode_), kSortingModeNames, 3));
    lines.push_back(SgViewerStringPointer("m_spAccum", accumulator_.Get()));
}
