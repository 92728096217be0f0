/*
 * Loads a head's scene through the data files, takes its first top node, gives that root a depth
 * test and write when it has none, then finds the camera, chin and mouth mesh by name and copies
 * the mouth's untouched texture coordinates and texture size. Apply rewrites those coordinates as
 * the copy plus the lip sync's offsets whenever its revision changes, and sets the chin's rotation
 * from its load rotation on every call. Update runs the scene with controllers. Until Load or Take
 * has found parts, Apply and Update do nothing.
 */
#include "game/screens/hud/PopupHead.h"

#include <optional>

#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgProperty.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/image/SgTexture.h"
#include "engine/geometry/shape/SgGeometry.h"
#include "engine/geometry/shape/SgGeometryData.h"
#include "framework/trace/TGTrace.h"
#include "game/screens/hud/LipSync.h"
#include "game/world/library/GameDataFiles.h"

// chinBase_ stays identity until FindParts finds a chin and copies its rotation.
PopupHead::PopupHead() : chinBase_(SgMatrix3x3::IDENTITY) {}

PopupHead::~PopupHead() = default;

bool PopupHead::Load(const char* fileName, const char* mouthName) {
    // A name that does not resolve fails without a trace, unlike a scene that does not load.
    const std::optional<std::string> path = ResolveNamedFile(fileName, "PopupManager");
    if (!path) {
        return false;
    }
    SgStream stream;
    const SgLoadResult result = stream.Load(path->c_str());
    if (!result) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Popups: head %s: %s\n", fileName, result.text.c_str());
        return false;
    }
    // Only the first top object that is a node becomes the head. When there is none, Take is not
    // called, so the head keeps whatever it held before.
    for (std::uint32_t i = 0; i < stream.GetTopObjectCount(); ++i) {
        if (auto* node = SgDynamicCast<SgNode>(stream.GetTopObject(i))) {
            Take(node, mouthName);
            return true;
        }
    }
    return false;
}

void PopupHead::Take(SgNode* root, const char* mouthName) {
    // Every part and the applied revision are reset first. Taking a null root leaves an empty
    // head, and the next Apply rewrites coordinates whenever the lip sync's revision is not 0.
    root_ = root;
    camera_ = nullptr;
    chin_ = nullptr;
    mouth_ = nullptr;
    baseCoords_.clear();
    textureWidth_ = textureHeight_ = 0;
    appliedRevision_ = 0;
    if (root_ != nullptr) {
        // The head is drawn as a scene of its own, so its looks are gathered from its own root,
        // which tests and writes depth as the world's root does.
        bool hasDepth = false;
        for (SgProperty* property : root_->GetProperties()) {
            hasDepth = hasDepth || property->GetType() == SgZBufferProperty::kType;
        }
        if (!hasDepth) {
            auto* depth = new SgZBufferProperty;
            depth->SetZBufferTest(true);
            depth->SetZBufferWrite(true);
            depth->SetTestFunction(SgZBufferProperty::TEST_LESSEQUAL);
            root_->AttachProperty(depth);
        }
        root_->UpdateProperties();
        root_->UpdateEffects();
        // The scene is brought up to date at time 0 before its parts are looked up.
        root_->Update(0.0f, false);
        FindParts(mouthName);
    }
}

void PopupHead::FindParts(const char* mouthName) {
    // A node with the camera's name that is not a camera leaves camera_ null, and DrawCurrent then
    // draws nothing.
    camera_ = SgDynamicCast<SgCamera>(root_->GetObjectByName(kCameraName));
    chin_ = root_->GetObjectByName(kChinName);
    if (chin_ != nullptr) {
        // The load rotation is kept so Apply always turns from it; turns never pile up from frame
        // to frame.
        chinBase_ = chin_->GetLocalRotation();
    }
    auto* mesh = mouthName != nullptr ? SgDynamicCast<SgGeometry>(root_->GetObjectByName(mouthName)) : nullptr;
    SgGeometryData* data = mesh != nullptr ? mesh->GetModelData() : nullptr;
    const SgTexCoord* coords = data != nullptr ? data->TexCoordsOfSet(0) : nullptr;
    // A null mouth name, a node that is not geometry, or geometry without a first coordinate set
    // leaves mouth_ null and the texture size 0.
    if (coords == nullptr) {
        return;
    }
    mouth_ = data;
    // Apply always adds the offset to this copy, never to the coordinates it already shifted.
    // Example: base u 0.25 with offset 0.5 gives 0.75 on every apply.
    baseCoords_.assign(coords, coords + data->GetVertexCount());
    // The grid is cut from the mouth's base texture.
    for (SgProperty* property : mesh->GetProperties()) {
        auto* texturing = SgDynamicCast<SgTexturingProperty>(property);
        const SgTexturingProperty::Map* map = texturing != nullptr ? texturing->GetBaseMap() : nullptr;
        if (SgTexture* texture = map != nullptr ? map->GetTexture() : nullptr) {
            // A texture not yet drawn has its size only once its picture is read.
            auto* source = SgDynamicCast<SgSourceTexture>(texture);
            if (source != nullptr && source->GetWidth() == 0 && source->GetFileName() != nullptr) {
                source->LoadPixelDataFromFile();
            }
            // Only the first texturing property with a base texture counts. When none has one, the
            // size stays 0 and PopupManager falls back to its default.
            textureWidth_ = texture->GetWidth();
            textureHeight_ = texture->GetHeight();
            break;
        }
    }
}

void PopupHead::Apply(const LipSync& mouth) {
    if (mouth_ != nullptr && mouth.GetRevision() != appliedRevision_) {
        appliedRevision_ = mouth.GetRevision();
        SgTexCoord* coords = mouth_->TexCoordsOfSet(0);
        // Only as many vertices as both the copy and the mesh hold are written.
        const std::size_t count = std::min<std::size_t>(baseCoords_.size(), mouth_->GetVertexCount());
        for (std::size_t i = 0; coords != nullptr && i < count; ++i) {
            coords[i] = SgTexCoord(baseCoords_[i].u + mouth.GetOffsetU(), baseCoords_[i].v + mouth.GetOffsetV());
        }
        // Marks the mesh data changed once after all coordinates are written.
        mouth_->IncrementRevision();
    }
    if (chin_ != nullptr) {
        SgMatrix3x3 turn;
        // For a chin angle a, the rotation becomes Z-turn(-a) times the base. The same a gives the
        // same rotation on every call.
        turn.MakeZRotation(-mouth.GetChinAngle());
        chin_->SetLocalRotation(turn * chinBase_);
    }
}

void PopupHead::Update(float time) {
    if (root_ != nullptr) {
        // Passes true here, where Take's update passes false.
        root_->Update(time, true);
    }
}
