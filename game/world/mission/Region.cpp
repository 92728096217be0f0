/*
 * Builds, runs and tears down one mission world. LoadMission first unloads any earlier mission,
 * then makes the four nested roots, the broad phase and the object pools. It reads the world file
 * (lighting, sky box, environment scenes, voice file, special target groups) and fails without a
 * main camera. Otherwise it sets up the cameras and the Camera rig and creates one or two crafts.
 * With a second player it adds a rendered-texture overlay of the partner's view. Unload undoes
 * this, resets the per-mission counters and flags, and also runs from the destructor. Players,
 * result records and event objects are looked up by place or id.
 */
#include "game/world/mission/Region.h"

#include <string>

#include "app/DataHelpers.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "framework/data/TGImporter.h"
#include "framework/trace/TGTrace.h"
#include "game/world/Globals.h"
#include "game/world/ShipTypes.h"
#include "game/world/library/GameDataFiles.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/mission/Camera.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/PlayerObj.h"
#include "net/Object.h"
#include "net/game/GameConnection.h"

namespace {

// The names are listed in nesting order, outermost first, matching MakeRoots.
constexpr const char* kRootNames[4] = {"m_spSceneRoot", "m_spRenderRoot", "m_spUpdateRoot", "m_spDynamicRoot"};

SgNode* NewRoot(const char* name) {
    auto* node = new SgNode;
    node->SetName(name);
    return node;
}

// When on, depth is tested and written with less-or-equal, so a pixel at equal depth still draws.
// The sky box gets the off version.
SgZBufferProperty* DepthProperty(bool on) {
    auto* depth = new SgZBufferProperty;
    depth->SetZBufferTest(on);
    depth->SetZBufferWrite(on);
    depth->SetTestFunction(SgZBufferProperty::TEST_LESSEQUAL);
    return depth;
}

SgMaterialProperty* WhiteMaterial() {
    auto* material = new SgMaterialProperty;
    material->SetAmbientColor({1.0f, 1.0f, 1.0f});
    material->SetDiffuseColor({1.0f, 1.0f, 1.0f});
    material->SetEmittance({0.0f, 0.0f, 0.0f});
    return material;
}

SgVertexColorProperty* VertexColors(SgVertexColorProperty::SourceMode source,
                                    SgVertexColorProperty::LightingMode mode) {
    auto* colors = new SgVertexColorProperty;
    colors->SetSourceMode(source);
    colors->SetLightingMode(mode);
    return colors;
}

// A moving light of the world: dimmer 1, ambient grey, diffuse and specular white.
template <class Light>
Light* MovingLight() {
    auto* light = new Light;
    light->SetDimmer(1.0f);
    light->SetAmbientColor({0.5f, 0.5f, 0.5f});
    light->SetDiffuseColor({1.0f, 1.0f, 1.0f});
    light->SetSpecularColor({1.0f, 1.0f, 1.0f});
    return light;
}

// Null becomes the empty string, so no std::string is built from a null pointer.
std::string TextOf(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

Region::Region(Globals& globals, ModelLibrary* models, EffectLibrary* effects, ObjStatsTable* types,
               WeaponStatsTable* weapons, AnimationLibrary* animations)
    : globals_(globals),
      models_(models),
      effects_(effects),
      types_(types),
      weapons_(weapons),
      animations_(animations) {}

Region::~Region() { Unload(); }

// --- Building the mission ------------------------------------------------------------------------

bool Region::LoadMission(const char* worldFile, SgRenderer* renderer, std::int32_t shipType1, std::int32_t shipType2) {
    // Loading over a loaded mission unloads it first, so roots, objects and lights from the old
    // one do not remain.
    if (IsLoaded()) {
        Unload();
    }
    missionFile_ = TextOf(worldFile);
    MakeRoots();
    // The broad phase takes pairs_ as its policy and exists before any object below is created or
    // added to it.
    broadPhase_ = std::make_unique<BroadPhase>(pairs_);
    if (types_ != nullptr) {
        types_->FillPools(this);
    }
    LoadWorldFile(worldFile);
    // What was built so far stays until Unload or the destructor.
    if (!mainCamera_) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Region: the world %s has no main camera (Camera_1); the mission cannot run\n",
                missionFile_.c_str());
        return false;
    }
    SetUpCameras(renderer);
    rig_ = std::make_unique<Camera>(this);
    rig_->SetCamera(mainCamera_.Get());
    sceneRoot_->AttachProperty(DepthProperty(true));

    const ShipType* first = FindShipType(shipType1);
    const ShipType* second = FindShipType(shipType2);
    // Each side falls back on its own: a valid first id with a bad second id keeps the first type
    // and takes kDefaultSecondShipType for the second.
    if (first == nullptr || second == nullptr) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Region: ship types %d and %d are not both 0 to 5; the default crafts fly\n",
                static_cast<int>(shipType1), static_cast<int>(shipType2));
        first = first != nullptr ? first : FindShipType(kDefaultLocalShipType);
        second = second != nullptr ? second : FindShipType(kDefaultSecondShipType);
    }
    // The first craft created becomes the local player inside CreatePlayer. The second craft is
    // made only when globals ask for it.
    CreatePlayer(first->playerModel);
    if (globals_.createSecondPlayer) {
        CreatePlayer(second->playerModel);
    }

    sceneRoot_->AttachProperty(WhiteMaterial());
    sceneRoot_->AttachProperty(
        VertexColors(SgVertexColorProperty::SOURCE_EMISSIVE, SgVertexColorProperty::LIGHTING_E_A_D));
    // Runs at time 0 after the material and vertex-colour properties are attached, then pushes
    // properties and effects down the tree.
    sceneRoot_->Update(0.0f, true);
    sceneRoot_->UpdateProperties();
    sceneRoot_->UpdateEffects();
    if (globals_.createSecondPlayer) {
        // Needs the main camera's renderer and frustum, which SetUpCameras has already given it.
        SetUpSecondView();
    }
    // The chained assignment clears all four outcome flags.
    won_ = lossAnnounced_ = lossRequested_ = loss_ = false;
    TGTRACE(TGTRACE_MISSION, "Mission: %s begins with %zu craft(s)\n", missionFile_.c_str(), players_.size());
    return true;
}

void Region::MakeRoots() {
    sceneRoot_ = NewRoot(kRootNames[0]);
    renderRoot_ = NewRoot(kRootNames[1]);
    updateRoot_ = NewRoot(kRootNames[2]);
    dynamicRoot_ = NewRoot(kRootNames[3]);
    sceneRoot_->AttachChild(renderRoot_.Get());
    renderRoot_->AttachChild(updateRoot_.Get());
    updateRoot_->AttachChild(dynamicRoot_.Get());
}

void Region::SetUpCameras(SgRenderer* renderer) {
    mainCamera_->SetRenderer(renderer);
    mainCamera_->SetScene(renderRoot_.Get());
    if (secondCamera_) {
        // The second camera is attached to the main camera's mount, so it moves with it. Without a
        // mount it stays unattached.
        if (SgNode* mount = mainCamera_->GetParent()) {
            mount->AttachChild(secondCamera_.Get());
        }
        secondCamera_->SetRenderer(renderer);
        secondCamera_->SetScene(renderRoot_.Get());
        secondCamera_->Update(0.0f, false);
    }
}

PlayerObj* Region::CreatePlayer(const char* modelName) {
    PlayerObj* player = nullptr;
    if (types_ != nullptr) {
        BaseObj* made = types_->CreateObject(modelName, this);
        player = TGObjectCast<PlayerObj>(made);
        // An object that is made but is not a PlayerObj is released, and the fallback below builds
        // a plain PlayerObj instead.
        if (made != nullptr && player == nullptr) {
            TGTRACE(TGTRACE_GAME_GENERAL, "Region: the craft type %s is no player type\n", modelName);
            ReleaseObject(*made);
        }
    }
    if (player == nullptr) {
        // A craft without a type record of its own still flies with its model.
        player = new PlayerObj;
        // Without a model library the craft has no model and so no root, and the root steps below
        // are skipped.
        player->SetModel(models_ != nullptr ? models_->CreateModel(modelName) : nullptr, 1);
    }
    player->SetWorld(this);
    // Handles start at 1, which Unload restores, and rise by one per craft.
    RegisterHandle(*player, nextHandle_);
    nextHandle_ = static_cast<std::uint16_t>(nextHandle_ + 1);
    if (SgNode* root = player->GetRootNode()) {
        // The root starts at the origin and at rest.
        root->SetLocalTranslation({});
        root->SetLocalVelocity({});
        root->AttachProperty(WhiteMaterial());
        root->AttachProperty(VertexColors(SgVertexColorProperty::SOURCE_IGNORE, SgVertexColorProperty::LIGHTING_E_A_D));
        sceneRoot_->AttachChild(root);
    }
    players_.push_back(player);
    player->AddToBroadPhase();
    player->SetInWorld(true);
    // Each craft gets its own zeroed record at the same place in results_ as the craft has in
    // players_. The craft writes through the raw data pointer, which is why Unload clears that
    // pointer before freeing the records.
    results_.push_back(std::make_unique<ResultRecord>());
    results_.back()->fill(0);
    player->SetStatistics(results_.back()->data());
    // Only the first craft is local and gets a net player object.
    const bool local = players_.size() == 1;
    player->SetUpPlayer(local);
    if (local) {
        player->CreateNetPlayerObject();
    }
    return player;
}

void Region::SetUpSecondView() {
    SgRenderer* renderer = mainCamera_->GetRenderer();
    if (renderer == nullptr) {
        return;
    }
    // With an alpha channel: the partner's pass clears it see-through, so only what it draws is laid
    // over the scene.
    SgTexture::FormatPreferences withAlpha = SgTextureDefaultPrefs;
    withAlpha.alpha = kSecondViewAlphaPreference;
    secondViewTarget_ = SgRenderedTexture::Create(kSecondViewSize, kSecondViewSize, renderer, withAlpha);
    if (!secondViewTarget_) {
        return;
    }
    secondViewCamera_ = new SgCamera;
    secondViewCamera_->SetFrustumWithNearClamp(mainCamera_->GetFrustum());
    secondViewCamera_->SetViewPort(SgViewPort{0.0f, 1.0f, 1.0f, 0.25f});
    secondViewCamera_->SetRenderer(renderer);

    const SgVector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const SgTexCoord coordinates[4] = {{0.0f, 0.75f}, {1.0f, 0.75f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    const SgRGBA colors[4] = {{1, 1, 1, 0.75f}, {1, 1, 1, 0.75f}, {1, 1, 1, 0.75f}, {1, 1, 1, 0.75f}};
    secondViewScreen_ = new SgScreenPolygon(4, corners, coordinates, colors);
    auto* texturing = new SgTexturingProperty;
    texturing->SetApplyMode(SgTexturingProperty::kDefaultApplyMode);
    texturing->SetMap(
        SgTexturingProperty::BASE_MAP,
        std::make_unique<SgTexturingProperty::Map>(secondViewTarget_.Get(), 0, SgTexturingProperty::CLAMP_S_CLAMP_T,
                                                   SgTexturingProperty::FILTER_BILERP));
    // The partner's view lies over the scene at three quarters of its strength: blended by the
    // vertices' alpha.
    auto* alpha = new SgAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(SgAlphaProperty::ALPHA_SRCALPHA);
    alpha->SetDestBlendMode(SgAlphaProperty::ALPHA_INVSRCALPHA);
    alpha->SetTestRef(0);
    SgPropertyBundle* bundle = secondViewScreen_->GetPropertyBundle();
    bundle->SetProperty(SgTexturingProperty::kType, texturing);
    bundle->SetProperty(SgVertexColorProperty::kType,
                        VertexColors(SgVertexColorProperty::SOURCE_EMISSIVE, SgVertexColorProperty::LIGHTING_E));
    bundle->SetProperty(SgAlphaProperty::kType, alpha);
    secondViewCamera_->Update(0.0f, false);
}

// --- The world file ------------------------------------------------------------------------------

bool Region::LoadWorldFile(const char* worldFile) {
    TGImporter reader;
    if (worldFile == nullptr || !OpenGameDataFile(reader, worldFile)) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Region: the world file %s does not open\n", TextOf(worldFile).c_str());
        return false;
    }
    const bool read = ReadWorldFile(reader);
    // The reader is closed whether the reading succeeded or not.
    reader.Close();
    return read;
}

bool Region::ReadWorldFile(TGDataReader& reader) {
    // Every child element is optional; only World itself is required.
    if (!reader.EnterElement("World")) {
        return false;
    }
    if (reader.EnterElement("Lighting")) {
        ReadLighting(reader);
        reader.LeaveElement();
    }
    if (reader.EnterElement("Skybox")) {
        const char* modelName = nullptr;
        reader.ReadString("ModelName", modelName);
        MakeSkyBox(modelName);
        reader.LeaveElement();
    }
    if (reader.EnterElement("Environment")) {
        ReadEnvironment(reader);
        reader.LeaveElement();
    }
    const char* text = nullptr;
    if (reader.ReadString("VoiceFile", text)) {
        voiceFile_ = TextOf(text);
    }
    // Reset so that a value left over from VoiceFile is not taken as the target groups.
    text = nullptr;
    if (reader.ReadString("SpecialTargetGroups", text) && text != nullptr) {
        specialTargets_.Load(text);
    }
    reader.LeaveElement();
    return true;
}

void Region::ReadLighting(TGDataReader& reader) {
    // Nothing of the static lighting is read.
    if (reader.EnterElement("Static")) {
        reader.LeaveElement();
    }
    if (!reader.EnterElement("Moving")) {
        return;
    }
    SgPointer<SgAmbientLight> ambient(MovingLight<SgAmbientLight>());
    SgPointer<SgDirectionalLight> directional(MovingLight<SgDirectionalLight>());
    SgMatrix3x3 noTurn;
    noTurn.MakeRotationAboutAxis(0.0f, 0.0f, -1.0f, 0.0f);
    directional->SetLocalRotation(noTurn);
    // Both lights light the dynamic root and are kept in lights_, so Unload can detach them.
    for (SgLight* light : {static_cast<SgLight*>(ambient.Get()), static_cast<SgLight*>(directional.Get())}) {
        if (dynamicRoot_) {
            light->AttachAffectedNode(dynamicRoot_.Get());
        }
        lights_.emplace_back(light);
    }
    ReadAmbientLight(reader, *ambient);
    ReadDirectionalLight(reader, *directional);
    // Updated at time 0 after the file's values are read into it.
    directional->Update(0.0f, false);
    reader.LeaveElement();
}

void Region::MakeSkyBox(const char* modelName) {
    ReleaseSkyBox();
    // A missing library, name or root leaves no sky box, and the earlier one is already released.
    skyBox_ = models_ != nullptr && modelName != nullptr ? models_->CreateModel(modelName) : nullptr;
    SgNode* root = skyBox_ != nullptr ? skyBox_->GetRoot() : nullptr;
    if (root == nullptr) {
        skyBox_.reset();
        return;
    }
    // One sky light is made per mission and reused when the sky box is remade. Unload clears it.
    if (!skyLight_) {
        skyLight_ = new SgAmbientLight;
        skyLight_->SetAmbientColor({1.0f, 1.0f, 1.0f});
        skyLight_->SetDimmer(1.0f);
        lights_.emplace_back(skyLight_.Get());
    }
    skyLight_->AttachAffectedNode(root);
    root->AttachProperty(DepthProperty(false));
    if (sceneRoot_) {
        sceneRoot_->AttachChild(root);
        sceneRoot_->UpdateProperties();
        sceneRoot_->UpdateEffects();
    }
}

void Region::ReleaseSkyBox() {
    if (skyBox_ == nullptr) {
        return;
    }
    if (SgNode* root = skyBox_->GetRoot()) {
        if (skyLight_) {
            skyLight_->DetachAffectedNode(root);
        }
        if (root->GetParent() != nullptr) {
            root->GetParent()->DetachChild(root);
        }
    }
    if (ModelLibrary* library = skyBox_->GetLibrary()) {
        // The model goes back to its library when it has one; otherwise only the pointer is
        // dropped.
        library->DestroyModel(std::move(skyBox_));
    }
    skyBox_.reset();
}

void Region::ReadEnvironment(TGDataReader& reader) {
    // Scene elements are read in turn. The loop stops after the first one that leaves no main
    // camera, so any later scenes are not read.
    while (reader.EnterElement("Scene")) {
        // Cleared for each scene, so a scene without a Filename loads nothing rather than
        // repeating the previous file.
        environmentFile_.clear();
        const char* fileName = nullptr;
        if (reader.ReadString("Filename", fileName)) {
            environmentFile_ = TextOf(fileName);
        }
        // The activation time is part of the file but changes nothing.
        float activateTime = 0.0f;
        reader.ReadFloat("ActivateTime", activateTime);
        if (!environmentFile_.empty()) {
            LoadEnvironmentScene(environmentFile_.c_str());
        }
        // Runs even when no scene file was loaded.
        PrepareKeyframeObjects();
        reader.LeaveElement();
        if (!mainCamera_) {
            break;
        }
    }
}

void Region::LoadEnvironmentScene(const char* fileName) {
    // Scenes come from a shared cache. A failed lookup skips the scene with a trace.
    const SgPointer<SgNode> scene = SceneCache::Instance().GetScene(fileName);
    if (!scene) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Region: the environment scene %s is skipped\n", fileName);
        return;
    }
    // Updated at time 0 before CreateObjectsFromScene walks it.
    scene->Update(0.0f, true);
    CreateObjectsFromScene(*scene, true);
}

// --- Teardown ------------------------------------------------------------------------------------

void Region::Unload() {
    // The end trace is written only for a loaded mission that has a main camera.
    if (IsLoaded() && mainCamera_) {
        TraceMissionEnd();
    }
    // Objects are removed from the broad phase before they are released below.
    if (broadPhase_) {
        broadPhase_->RemoveAll();
        broadPhase_.reset();
    }
    for (const SgPointer<SgLight>& light : lights_) {
        light->DetachAllAffectedNodes();
    }
    lights_.clear();
    ReleaseSecondView();
    specialTargets_.Clear();
    skyLight_ = nullptr;
    // Objects are copied out first, so the loop does not walk objects_ while each ReleaseObject
    // runs.
    std::vector<BaseObj*> objects;
    objects.reserve(objects_.size());
    for (const auto& [key, object] : objects_) {
        objects.push_back(object);
    }
    for (BaseObj* object : objects) {
        ReleaseObject(*object);
    }
    objects_.clear();
    keyOf_.clear();
    std::vector<PlayerObj*> players;
    players.swap(players_);
    for (PlayerObj* player : players) {
        // The statistics pointer into results_ is cleared before the records are destroyed below.
        player->SetStatistics(nullptr);
        ReleaseObject(*player);
    }
    results_.clear();
    handles_.clear();
    if (types_ != nullptr) {
        types_->EmptyPools();
    }
    // The roots are dropped in order from the dynamic root out to the scene root.
    dynamicRoot_ = nullptr;
    updateRoot_ = nullptr;
    renderRoot_ = nullptr;
    sceneRoot_ = nullptr;
    // Each camera loses its scene and renderer before its reference is dropped.
    if (mainCamera_) {
        mainCamera_->SetScene(nullptr);
        mainCamera_->SetRenderer(nullptr);
        mainCamera_ = nullptr;
    }
    if (secondCamera_) {
        secondCamera_->SetScene(nullptr);
        secondCamera_->SetRenderer(nullptr);
        secondCamera_ = nullptr;
    }
    rig_.reset();
    voiceFile_.clear();
    ReleaseSkyBox();
    connections_.clear();
    multipliers_.clear();
    unpreparedKeyframes_.clear();
    inRangeCount_ = 0;
    targetsAhead_.clear();
    aimTargetId_ = 0;
    // Handles restart at 1 for the next mission.
    nextHandle_ = 1;
    aliensToSpawn_ = 0;
    spawnCountdown_ = 0.0f;
    secondCameraActive_ = false;
    missionOver_ = false;
}

void Region::TraceMissionEnd() const {
    const ResultRecord* result = GetResultRecord(0);
    // Precedence is won, then lost, then over; otherwise the mission was left before its end.
    const char* outcome = won_ ? "won" : (loss_ ? "lost" : (missionOver_ ? "over" : "left before its end"));
    // The score is the first entry of place 0's record, or 0 without one.
    TGTRACE(TGTRACE_MISSION, "Mission: %s ends at %.1f s: score %d, %s\n", missionFile_.c_str(),
            static_cast<double>(time_), result != nullptr ? static_cast<int>((*result)[0]) : 0, outcome);
}

void Region::ReleaseSecondView() {
    if (secondViewCamera_) {
        secondViewCamera_->SetRenderer(nullptr);
    }
    secondViewTarget_ = nullptr;
    secondViewScreen_ = nullptr;
    secondViewCamera_ = nullptr;
}

// --- Players, connections, listeners --------------------------------------------------------------

PlayerObj* Region::GetPlayer(std::int32_t place) const {
    return place >= 0 && place < GetPlayerCount() ? players_[static_cast<std::size_t>(place)] : nullptr;
}

std::int32_t Region::GetPlayerPlace(const PlayerObj* player) const {
    for (std::size_t i = 0; i < players_.size(); ++i) {
        // A null player is never found, even if players_ holds a null entry.
        if (players_[i] == player && player != nullptr) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

const Region::ResultRecord* Region::GetResultRecord(std::int32_t place) const {
    return place >= 0 && place < static_cast<std::int32_t>(results_.size())
               ? results_[static_cast<std::size_t>(place)].get()
               : nullptr;
}

void Region::AttachConnection(GameConnection* connection) {
    connections_.clear();
    if (connection != nullptr) {
        // At most one connection is kept: a new attach replaces the old one, and null leaves none.
        // It is held weakly, so a closed connection reads as null.
        connections_.push_back(std::make_unique<HNet::WeakPtr<GameConnection>>(connection));
    }
}

bool Region::HasConnection() const {
    for (const auto& connection : connections_) {
        if (connection->get() != nullptr) {
            return true;
        }
    }
    return false;
}

bool Region::BroadcastGameEvent(const TGEvent& event, std::int32_t delivery) {
    bool sent = false;
    bool failed = false;
    for (const auto& connection : connections_) {
        if (GameConnection* live = connection->get()) {
            sent = true;
            // Every live connection is sent the event, even after one fails.
            failed = !live->sendGameEvent(&event, delivery) || failed;
        }
    }
    // True only when at least one connection was live and no send failed. With no live connection
    // the result is false.
    return sent && !failed;
}

TGEventHandlerObject* Region::GetMissionEventHandler() const {
    // The id is looked up on every call. A stale id or an object of the wrong type gives null
    // through TGObjectCast.
    return TGObjectCast<TGEventHandlerObject>(FindObjectById(missionEventHandlerId_));
}

TGEventHandlerObject* Region::GetLossListener() const {
    return TGObjectCast<TGEventHandlerObject>(FindObjectById(lossListenerId_));
}

TGObject* Region::GetEventSource() const { return FindObjectById(sourceId_); }

BaseObj* Region::GetAimTarget() const { return TGObjectCast<BaseObj>(FindObjectById(aimTargetId_)); }
