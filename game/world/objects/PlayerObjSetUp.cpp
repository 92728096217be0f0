// PlayerObj's set-up when it joins the world, its display models and its teardown.
#include <cmath>

#include "engine/animation/SgLookAtController.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/mission/SpaceDust.h"
#include "game/world/objects/Component.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/PlayerObj.h"
#include "net/game/NetPlayerObject.h"

namespace {

// Single-precision pi for the set-up rotations.
constexpr float kSetUpPi = 3.1415927f;

SgMatrix3x3 AboutAxis(float angle, const SgVector3& axis) {
    SgMatrix3x3 rotation;
    rotation.MakeRotationAboutVector(angle, axis);
    return rotation;
}

void DetachFromParent(SgAVObject* node) {
    // A node without a parent is left alone.
    if (node != nullptr && node->GetParent() != nullptr) {
        node->GetParent()->DetachChild(node);
    }
}

}  // namespace

void PlayerObj::SetModel(std::unique_ptr<Model> model, std::int32_t proxyMode) {
    ComponentObj::SetModel(std::move(model), proxyMode);
    // The firing flag is set on whichever components exist once the base set-up returns.
    for (std::int32_t i = 0; i < GetComponentCount(); ++i) {
        GetComponent(i)->SetFlag(Component::FLAG_FIRING, true);
    }
}

bool PlayerObj::CreateGrapple() {
    // Made once; later calls keep the existing grapple.
    if (grapple_ != nullptr) {
        return true;
    }
    WorldServices* world = GetWorld();
    ObjStatsTable* types = world != nullptr ? world->GetTypeTable() : nullptr;
    BaseObj* made = types != nullptr ? types->CreateObject("Grapple", world) : nullptr;
    grapple_ = TGObjectCast<Grapple>(made);
    if (grapple_ == nullptr) {
        // An object of a type other than Grapple is handed back to its type instead of being kept.
        if (made != nullptr && made->GetStats() != nullptr) {
            made->GetStats()->ReleaseObject(made);
        }
        return false;
    }
    // The id lets teardown check that the same grapple still exists before releasing it.
    grappleId_ = grapple_->GetObjectId();
    SetGrapple(grapple_);
    grapple_->Attach(this);
    // Stays inactive until it is fired.
    grapple_->SetActive(false);
    return true;
}

void PlayerObj::SetUpPlayer(bool local) {
    local_ = local;
    EnableCollision();
    Region* region = GetRegion();
    // Space dust is made only for the local player and only once; if Create fails, it is dropped.
    if (local && region != nullptr && spaceDust_ == nullptr) {
        spaceDust_ = std::make_unique<SpaceDust>(this);
        if (!spaceDust_->Create(*region)) {
            spaceDust_.reset();
        }
    }
    // Each creator returns early when its part already exists, so a repeated set-up does not
    // duplicate the grapple, cross-hairs, shield or dizzy model.
    CreateGrapple();
    CreateCrossHairs(local);
    CreateShieldModel();
    CreateDizzyModel();
}

void PlayerObj::CreateCrossHairs(bool local) {
    Region* region = GetRegion();
    ModelLibrary* library = GetWorld() != nullptr ? GetWorld()->GetModelLibrary() : nullptr;
    SgCamera* camera = region != nullptr ? region->GetMainCamera() : nullptr;
    SgNode* mount = camera != nullptr ? camera->GetParent() : nullptr;
    // The cross-hairs hang on the camera's parent (the mount), and an existing cross-hair node
    // means they are already made.
    if (library == nullptr || mount == nullptr || crossHairNode_) {
        return;
    }
    crossHair_ = library->CreateModel("CrossHair");
    greenCrossHair_ = library->CreateModel("CrossHairGreen");
    // A single vertex-colour property is shared by both cross-hair roots.
    SgPointer<SgVertexColorProperty> colours = new SgVertexColorProperty;
    colours->SetSourceMode(SgVertexColorProperty::SOURCE_AMB_DIFF);
    colours->SetLightingMode(SgVertexColorProperty::LIGHTING_E);
    // A half turn about y, applied to both cross-hair models.
    const SgMatrix3x3 turned = AboutAxis(kSetUpPi, {0.0f, 1.0f, 0.0f});
    crossHairNode_ = new SgNode;
    crossHairNode_->SetName("CrossHair3");
    // Both models hang under one node, so Update's placement moves them together.
    for (Model* model : {crossHair_.get(), greenCrossHair_.get()}) {
        SgNode* root = model != nullptr ? model->GetRoot() : nullptr;
        if (root == nullptr) {
            continue;
        }
        root->SetLocalTranslation({});
        root->SetLocalRotation(turned);
        root->AttachProperty(colours.Get());
        crossHairNode_->AttachChild(root);
    }
    if (crossHair_ != nullptr && crossHair_->GetRoot() != nullptr) {
        crossHairRoot_ = crossHair_->GetRoot();
        // The plain cross-hair shows only for the local player; the green one stays hidden until
        // ShowCrossHairs picks it.
        crossHairRoot_->SetAppCulled(!local);
    }
    if (greenCrossHair_ != nullptr && greenCrossHair_->GetRoot() != nullptr) {
        greenCrossHair_->GetRoot()->SetAppCulled(true);
    }
    mount->AttachChild(crossHairNode_.Get());
    if (crossHair_ != nullptr) {
        crossHair_->SetScene(crossHairNode_.Get(), true, false);
    }

    crossHairTurner_ = new SgLookAtController(camera);
    crossHairTurner_->SetFlip(false);
    crossHairTurner_->SetAxis(1);
    crossHairTurner_->SetTarget(crossHairNode_.Get());
    // Update points this controller at the craft's root again on every frame.
    crossHairTurner_->SetLookAt(GetRootNode());
    crossHairTurner_->Start(0.0f);

    cameraAimNode_ = new SgNode;
    cameraAimNode_->SetName("CrossHair2");
    // The camera's aim node is turned a quarter turn about z under the mount.
    cameraAimNode_->SetLocalRotation(AboutAxis(kSetUpPi * 0.5f, {0.0f, 0.0f, 1.0f}));
    mount->AttachChild(cameraAimNode_.Get());
    // World transforms and properties are brought up to date so the first frame sees placed nodes.
    crossHairNode_->Update(0.0f, true);
    crossHairNode_->UpdateProperties();
    crossHairNode_->UpdateEffects();
    // The region is non-null here, since the mount was reached through its main camera.
    if (Camera* rig = region->GetCameraRig()) {
        rig->Update(0.0f);
    }
}

void PlayerObj::AddDisplayLight(Model& model) {
    // A single white ambient light is made on first use and shared by the display models.
    if (!displayLight_) {
        displayLight_ = new SgAmbientLight;
        displayLight_->SetAmbientColor({1.0f, 1.0f, 1.0f});
        displayLight_->SetDimmer(1.0f);
    }
    displayLight_->AttachAffectedNode(model.GetRoot());
}

void PlayerObj::CreateShieldModel() {
    ModelLibrary* library = GetWorld() != nullptr ? GetWorld()->GetModelLibrary() : nullptr;
    if (library == nullptr || shield_ != nullptr || !library->LoadModel("Models/Shield.scn", "Shield")) {
        return;
    }
    shield_ = library->CreateModel("Shield");
    SgNode* root = shield_ != nullptr ? shield_->GetRoot() : nullptr;
    if (root == nullptr || GetRootNode() == nullptr) {
        shield_.reset();
        return;
    }
    shield_->Update(0.0f, true);
    // The light is reset so the shield starts a fresh one; the dizzy model, made next in
    // SetUpPlayer, shares it.
    displayLight_ = nullptr;
    AddDisplayLight(*shield_);
    // Existing properties are dropped and depth testing and writing turned off, so the shield
    // draws over the scene.
    root->DetachAllProperties();
    auto* depth = new SgZBufferProperty;
    depth->SetZBufferTest(false);
    depth->SetZBufferWrite(false);
    depth->SetTestFunction(SgZBufferProperty::TEST_LESSEQUAL);
    root->AttachProperty(depth);
    root->UpdateProperties();
    root->UpdateEffects();
    // A child of the craft's root, so it moves with the craft; its scale matches the craft's
    // radius.
    GetRootNode()->AttachChild(root);
    const float scale = shield_->GetRadius() > 0.0f ? GetRadius() / shield_->GetRadius() : 0.0f;
    root->SetLocalScale(scale > 0.0f ? scale : 0.0f);
    shield_->SetVisible(false);
}

void PlayerObj::CreateDizzyModel() {
    Region* region = GetRegion();
    ModelLibrary* library = GetWorld() != nullptr ? GetWorld()->GetModelLibrary() : nullptr;
    if (library == nullptr || dizzy_ != nullptr || !library->LoadModel("Models/Dizzy.scn", "Dizzy")) {
        return;
    }
    dizzy_ = library->CreateModel("Dizzy");
    SgNode* root = dizzy_ != nullptr ? dizzy_->GetRoot() : nullptr;
    if (root == nullptr) {
        dizzy_.reset();
        return;
    }
    dizzy_->Update(0.0f, true);
    AddDisplayLight(*dizzy_);
    root->DetachAllProperties();
    auto* depth = new SgZBufferProperty;
    depth->SetZBufferTest(false);
    depth->SetZBufferWrite(false);
    depth->SetTestFunction(SgZBufferProperty::TEST_LESSEQUAL);
    root->AttachProperty(depth);
    root->UpdateProperties();
    root->UpdateEffects();
    // Hung on the render root rather than on the craft, which is why UpdateSpin places it in world
    // coordinates.
    if (region != nullptr && region->GetRenderRoot() != nullptr) {
        region->GetRenderRoot()->AttachChild(root);
    }
    dizzy_->SetVisible(false);
}

void PlayerObj::ReleaseDisplays() {
    spaceDust_.reset();
    ModelLibrary* library = GetWorld() != nullptr ? GetWorld()->GetModelLibrary() : nullptr;
    // Each model is detached, returned to the library when there is one, and the pointer is
    // cleared.
    const auto giveBack = [library](std::unique_ptr<Model>& model) {
        if (model == nullptr) {
            return;
        }
        DetachFromParent(model->GetRoot());
        if (library != nullptr) {
            library->DestroyModel(std::move(model));
        }
        model.reset();
    };
    if (crossHairTurner_) {
        // The turner is unhooked from its nodes before they are let go.
        crossHairTurner_->SetLookAt(nullptr);
        crossHairTurner_->SetTarget(nullptr);
        crossHairTurner_ = nullptr;
    }
    DetachFromParent(crossHairRoot_.Get());
    crossHairRoot_ = nullptr;
    giveBack(crossHair_);
    giveBack(greenCrossHair_);
    DetachFromParent(cameraAimNode_.Get());
    DetachFromParent(crossHairNode_.Get());
    cameraAimNode_ = nullptr;
    crossHairNode_ = nullptr;
    ownedNetObject_ = nullptr;
    netObject_ = nullptr;
    if (displayLight_) {
        // The light's hold on the shield and dizzy roots is removed before those models are
        // returned.
        displayLight_->DetachAllAffectedNodes();
    }
    giveBack(shield_);
    giveBack(dizzy_);
    statistics_ = nullptr;
    displayLight_ = nullptr;
    if (grapple_ != nullptr) {
        // The grapple goes back to its type with the craft.
        Grapple* grapple = grapple_;
        grapple_ = nullptr;
        SetGrapple(nullptr);
        // The grapple is released only if its id still finds that same grapple in the world.
        if (TGObjectCast<Grapple>(FindObjectById(grappleId_)) == grapple) {
            grapple->Attach(nullptr);
            if (grapple->GetStats() != nullptr) {
                grapple->GetStats()->ReleaseObject(grapple);
            } else {
                // A grapple without a type is deleted directly.
                delete grapple;
            }
        }
    }
}

// All teardown happens in ReleaseDisplays.
PlayerObj::~PlayerObj() { ReleaseDisplays(); }
