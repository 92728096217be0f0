#pragma once
// A named frame of reference for 3D sounds: its member sounds are placed relative to its position
// and orientation, and state 1 silences them all. "Main" follows the camera. Main thread only.

#include <cstdint>
#include <list>
#include <string>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVector3.h"
#include "framework/core/TGObject.h"

class TGSound;
class TGStream;

class TGSoundRegion : public TGObject {
public:
    static constexpr std::int32_t TYPE_ID = 771;
    enum State : std::int32_t { kEnabled = 0, kDisabled = 1, kEnabledOther = 2 };

    // Enters the region under its name; a region of that name already there is deleted first
    // (traced). A null name (a region made to be read from a stream) enters nothing until its
    // name is read.
    explicit TGSoundRegion(const char* name, std::uint32_t objectId = 0);
    // Unlinks its sounds and leaves the map (and the loaded-object map when reading entered it).
    ~TGSoundRegion() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGObject::IsA(typeId); }
    const char* GetClassName() const override { return "TGSoundRegion"; }

    // --- Stream form ---
    // After the object's fields: the name (its length with the terminator, the characters, the
    // terminator), the state (32-bit), the position (three floats) and the rotation as a
    // quaternion (w, x, y, z). False when the stream took fewer bytes.
    bool SaveToStream(TGStream& stream) const override;
    // Reads that form; then the region is entered under its name (a region of that name already
    // there is deleted first, as at construction) and under its object id in the loaded-object map,
    // and takes the state. The quaternion is scaled to length 1. A short read, a name holding a zero
    // byte, a position or quaternion that is not finite, or a quaternion of length 0 fails the
    // read and changes nothing.
    bool LoadFromStream(TGStream& stream) override;

    // Null for a null or unknown name.
    static TGSoundRegion* FindRegion(const char* name);
    static void DeleteAllRegions();

    // Rotation columns: forward, up and forward x up.
    void SetTransform(const SgVector3& position, const SgVector3& forward, const SgVector3& up);
    const SgVector3& GetPosition() const { return position_; }
    const SgMatrix3x3& GetRotation() const { return rotation_; }
    // Members lose the old state's effect, then take the new one (1: disabled).
    void SetState(std::int32_t state);
    std::int32_t GetState() const { return state_; }
    // False for null; moves the sound from its former region and applies this region's state.
    bool AddSound(TGSound* sound);
    void RemoveSound(TGSound* sound);
    const char* GetName() const { return name_.c_str(); }
    std::size_t GetSoundCount() const { return sounds_.size(); }

private:
    // Leaves the region map when it is this region's entry; enters it under `name_`.
    void LeaveMap();
    void EnterMap();

    std::string name_;
    bool inMap_ = false;
    bool inLoadedMap_ = false;
    std::int32_t state_ = kEnabled;
    SgVector3 position_;
    SgMatrix3x3 rotation_;
    std::list<TGSound*> sounds_;
};
