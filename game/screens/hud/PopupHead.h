#pragma once
// PopupHead: the loaded model of a talking head: its scene, its own camera "Camera_1", the chin
// node "Box01" with its rotation at load, and the mouth mesh whose texture coordinates shift to a
// cell of the grid of mouth pictures in its texture. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/geometry/shape/SgTexCoord.h"

class LipSync;
class SgAVObject;
class SgCamera;
class SgGeometryData;
class SgNode;

class PopupHead {
public:
    static constexpr const char* kCameraName = "Camera_1";
    static constexpr const char* kChinName = "Box01";

    PopupHead();
    ~PopupHead();
    PopupHead(const PopupHead&) = delete;
    PopupHead& operator=(const PopupHead&) = delete;

    // Loads the scene file (a data name) and finds its camera, chin and the named mouth mesh.
    // False, with nothing held, when the file does not load; a missing part is simply not there.
    bool Load(const char* fileName, const char* mouthName);
    // Takes an already loaded scene (for tests and tools).
    void Take(SgNode* root, const char* mouthName);

    // Puts the mouth's shift and the chin's turn of the lip sync on the model: the texture
    // coordinates are rewritten (and the mesh marked changed) only when the lip sync's revision
    // moved since the last call.
    void Apply(const LipSync& mouth);
    // The model's scene graph at `time` (controllers run).
    void Update(float time);

    SgNode* GetRoot() const { return root_.Get(); }
    SgCamera* GetCamera() const { return camera_; }
    SgAVObject* GetChin() const { return chin_; }
    SgGeometryData* GetMouth() const { return mouth_.Get(); }
    // The mouth texture's size in texels; 0 when the mouth has no texture of known size.
    std::uint32_t GetTextureWidth() const { return textureWidth_; }
    std::uint32_t GetTextureHeight() const { return textureHeight_; }

private:
    void FindParts(const char* mouthName);

    SgPointer<SgNode> root_;
    SgCamera* camera_ = nullptr;
    SgAVObject* chin_ = nullptr;
    SgMatrix3x3 chinBase_;
    SgPointer<SgGeometryData> mouth_;
    std::vector<SgTexCoord> baseCoords_;
    std::uint32_t textureWidth_ = 0;
    std::uint32_t textureHeight_ = 0;
    std::uint16_t appliedRevision_ = 0;
};
