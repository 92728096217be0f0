#pragma once
// Effect: a small scene (particles, flashes) loaded once and deep-copied for each playing; a
// playing is an EffectClone, attached to a node or placed in the world, scaled and drifting, and
// removed once the effect's length has passed.

#include <cstdint>
#include <string>

#include "engine/core/object/SgPointer.h"
#include "framework/containers/TGTList.h"

class EffectClone;
class SgNode;
class SgVector3;
class TGDataReader;
class WorldServices;

// Main thread only. Owns its clones.
class Effect {
public:
    static constexpr const char* kRootName = "Loaded Effect";

    Effect();
    // Deletes every clone.
    virtual ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Reads one "Effect" element the reader is inside: "Name", "Filename" (a scene, a data name) and
    // "DefaultRadius" (0 without it, the size the effect was made for). Every top-level node of the
    // scene goes under the root "Loaded Effect" (its dynamic effects moved to the root, its rotation
    // the inverse of its first child's); every controller is stopped and set to run from its start;
    // the duration is the latest controller end time. False without a name or file name, or when
    // the scene cannot be read.
    bool Load(TGDataReader& reader);

    // Plays a new clone and returns its object id. Without a node, or unattached, the clone is
    // placed in world space under the world's dynamic root: at `position` (taken from the node's
    // space when there is a node), turned as the node, scale 1, drifting with `velocity` (none:
    // still). Attached, it hangs under `node` at `position`, scaled by radius / default radius
    // when both are above 0. Its controllers start at the world's time.
    std::uint32_t Play(const SgVector3& position, SgNode* node, WorldServices* world, bool attach, float radius,
                       const SgVector3* velocity);
    // Removes the clones whose time is up (more than the duration since their start), oldest
    // first; the others that are placed in world space drift by velocity x dt.
    void Update(float time, float dt);
    void DeleteAllClones();

    const std::string& GetName() const { return name_; }
    float GetDefaultRadius() const { return defaultRadius_; }
    float GetDuration() const { return duration_; }
    SgNode* GetRoot() const { return root_.Get(); }
    std::int32_t GetCloneCount() const { return clones_.GetCount(); }
    // The clone with the object id, or null.
    EffectClone* FindClone(std::uint32_t cloneId) const;

private:
    bool LoadScene(const char* file);

    SgPointer<SgNode> root_;
    WorldServices* lastWorld_ = nullptr;
    std::string name_;
    float defaultRadius_ = 0.0f;
    float duration_ = 0.0f;
    TGTList<EffectClone*> clones_;
};
