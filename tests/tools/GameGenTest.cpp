// The sample game content as the game reads it: every data file through its reader with nothing
// dropped, every model, effect and sequence scene loaded, the missions' scenes with their cameras,
// named objects and scripted group, the voice files with their text tables; and two runs that
// write the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/animation/SgKeyframeController.h"
#include "engine/animation/SgTextKeyExtraData.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "engine/geometry/shape/SgGeometryData.h"
#include "framework/data/TGImporter.h"
#include "framework/data/TGStringTableRegistry.h"
#include "game/screens/hud/PopupManager.h"
#include "game/world/GameClasses.h"
#include "game/world/library/Animation.h"
#include "game/world/library/AnimationLibrary.h"
#include "game/world/library/Effect.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/GameCamera.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/library/WeaponStatsTable.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "samples/game/GameContent.h"
#include "samples/game/GameData.h"
#include "samples/game/GameModels.h"
#include "samples/game/GameWorlds.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace game_gen_test {

namespace {

namespace samples = halvorn::samples;
using halvorn::test::TempDir;

// How often an element's start tag appears in a data file.
std::size_t CountElements(const std::filesystem::path& file, const std::string& element) {
    // Only the bare tag is matched, so a start tag with attributes, or a self-closing one, is not
    // counted. After each hit the search resumes one character on, so a file holding "<Model>"
    // twice gives 2.
    const std::string text = TempDir::Read(file);
    const std::string tag = "<" + element + ">";
    std::size_t count = 0;
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        ++count;
    }
    return count;
}

// The type prefix of a node name: the text before the first "_".
std::string Prefix(const char* name) {
    // A null name becomes empty. A name with no "_" is kept whole, because find gives npos and
    // substr(0, npos) takes everything. So "Raider_1" gives "Raider" and "Sentry" gives "Sentry".
    const std::string text = name != nullptr ? name : "";
    return text.substr(0, text.find('_'));
}

// The object's string record holding `part`, or null.
const SgStringExtraData* FindText(const SgObjectNET& object, const std::string& part) {
    // Walks the object's extra-data chain from its head through GetNext. The first string record
    // containing `part` anywhere wins, so "Hitpoints=" matches a record such as "Hitpoints="
    // followed by a value.
    for (SgExtraData* extra = object.GetExtraData(); extra != nullptr; extra = extra->GetNext()) {
        const auto* text = SgDynamicCast<SgStringExtraData>(extra);
        if (text != nullptr && text->GetString() != nullptr &&
            std::string(text->GetString()).find(part) != std::string::npos) {
            return text;
        }
    }
    return nullptr;
}

class GameGenTest : public halvorn::test::EngineTest {
protected:
    // Registered once for the whole suite, before any test builds objects from scenes or reads
    // voice files.
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
    }
    void SetUp() override {
        EngineTest::SetUp();
        // The game's loader reads TGA files; the fixture's tear-down makes none current again.
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
        // written_ keeps the relative names the generator reports. The first test checks them, and
        // the last test compares them with a second run.
        written_ = samples::WriteGameContent(folder_.Path().string());
    }

    TempDir folder_;
    // here_ is built from folder_.Path(), so folder_ must stay declared above it. Members are
    // constructed in declaration order and destroyed in reverse.
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    std::vector<std::string> written_;
};

TEST_F(GameGenTest, EveryFileHasALowerCaseNameAndTheGrappleWiresCarryAlpha) {
    // The set is smaller than the vector only when some name is reported twice.
    std::set<std::string> names(written_.begin(), written_.end());
    EXPECT_EQ(names.size(), written_.size()) << "a file is written twice";
    for (const std::string& name : written_) {
        // Any ASCII upper-case letter fails the name. Each file must also be non-empty.
        EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << name;
        EXPECT_GT(std::filesystem::file_size(folder_.Path() / name), 0u) << name;
    }
    struct Picture {
        const char* file;
        bool alpha;
    } pictures[] = {{"textures/wirecurve.tga", true},
                    {"textures/wirestraight.tga", true},
                    {"textures/glow.tga", true},
                    {"textures/hull.tga", false},
                    {"textures/stars.tga", false}};
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.file);
        // Each picture must be among the written files before it is read back through the current
        // loader.
        ASSERT_TRUE(names.contains(picture.file));
        SgPointer<SgPixelData> pixels = SgImageLoader::GetCurrent()->ReadFile(picture.file, nullptr);
        ASSERT_NE(pixels, nullptr);
        EXPECT_GT(pixels->GetWidth(0), 0u);
        // Alpha counts as present only for the kTrueColorAlpha layout; every other layout kind
        // counts as no alpha.
        EXPECT_EQ(pixels->GetLayout().GetKind() == SgPixelLayout::kTrueColorAlpha, picture.alpha);
    }
}

TEST_F(GameGenTest, TypesWeaponsModelsEffectsAnimationsAndCameraReadBackWithNothingDropped) {
    ObjStatsTable types;
    types.Load("Data/types.xml");
    // Every type has one "Model" (its "Type" value shares the element's name).
    EXPECT_EQ(types.GetCount(), CountElements(folder_.Path() / "data/types.xml", "Model"));
    WeaponStatsTable weapons;
    ASSERT_TRUE(weapons.Load("Data/weapons.xml"));
    EXPECT_EQ(weapons.GetCount(), CountElements(folder_.Path() / "data/weapons.xml", "Weapon"));
    ModelLibrary missionModels;
    missionModels.Load("Data/TrainingAssets.xml");
    // The library is loaded by the name "Data/TrainingAssets.xml", while the count reads the file
    // under its written lower-case name.
    EXPECT_EQ(missionModels.GetModelCount(), CountElements(folder_.Path() / "data/trainingassets.xml", "Model"));
    ModelLibrary frontEnd;
    frontEnd.Load("Data/feassets.xml");
    // The front-end count is a fixed number rather than a count of the file's elements.
    EXPECT_EQ(frontEnd.GetModelCount(), 6u);
    EffectLibrary effects;
    ASSERT_TRUE(effects.Load("Data/effects.xml"));
    EXPECT_EQ(effects.GetCount(), CountElements(folder_.Path() / "data/effects.xml", "Effect"));
    AnimationLibrary animations;
    ASSERT_TRUE(animations.Load("Data/Animations.xml"));
    EXPECT_EQ(animations.GetCount(), CountElements(folder_.Path() / "data/animations.xml", "Animation"));

    // Every name a type or weapon gives is found where it is looked up.
    for (const char* craft : samples::kCraftModels) {
        const ObjStats* record = types.Find(craft);
        ASSERT_NE(record, nullptr) << craft;
        EXPECT_EQ(record->classId, 0x8016);
        EXPECT_EQ(record->model, craft);
    }
    // The types Battery1 through Battery6 must each exist with a positive pool size.
    for (int kind = 1; kind <= 6; ++kind) {
        const ObjStats* battery = types.Find(("Battery" + std::to_string(kind)).c_str());
        ASSERT_NE(battery, nullptr);
        EXPECT_GT(battery->poolSize, 0);
    }
    ASSERT_NE(types.Find("Grapple"), nullptr);
    // Cross-references between the tables. Every type's model is in the mission library. An empty
    // weapon, effect or fire-animation name is allowed, but a non-empty one must resolve.
    types.ForEach([&](const ObjStats& record) {
        SCOPED_TRACE(record.name);
        EXPECT_TRUE(missionModels.HasModel(record.model.c_str())) << record.model;
        for (const std::string& weapon : record.weapons) {
            EXPECT_TRUE(weapon.empty() || weapons.Find(weapon.c_str()) != nullptr) << weapon;
        }
        for (const std::string* effect :
             {&record.deathEffect, &record.componentDeathEffect, &record.hitEffect, &record.grabEffect}) {
            EXPECT_TRUE(effect->empty() || effects.Find(effect->c_str()) != nullptr) << *effect;
        }
        EXPECT_TRUE(record.fireAnimation.empty() || animations.Find(record.fireAnimation.c_str()) != nullptr);
    });
    bool guided = false, unguided = false;
    // Among the types with this class id, at least one must have a positive turn rate and at least
    // one a zero turn rate. A negative rate counts as neither.
    types.ForEach([&](const ObjStats& record) {
        if (record.classId == 0x8018) {
            guided = guided || record.turnRate > 0.0f;
            unguided = unguided || record.turnRate == 0.0f;
        }
    });
    EXPECT_TRUE(guided);
    EXPECT_TRUE(unguided);
    // Each listed weapon's projectile must itself be a type, and its muzzle flash must be an
    // effect.
    for (const char* weapon : {"PlayerLaser", "PlayerMissile", "RaiderGun", "SentryGun", "EnemyMissile"}) {
        const WeaponStats* stats = weapons.Find(weapon);
        ASSERT_NE(stats, nullptr) << weapon;
        EXPECT_NE(types.Find(stats->projectile.c_str()), nullptr) << stats->projectile;
        EXPECT_NE(effects.Find(stats->muzzleFlash.c_str()), nullptr);
    }
    for (const char* name : {"MuzzleFlash", "Explosion", "ComponentBlast", "Spark", "GrabFlash", "MoteEnter"}) {
        ASSERT_NE(effects.Find(name), nullptr) << name;
        EXPECT_GT(effects.Find(name)->GetDuration(), 0.0f) << name;
    }
    EXPECT_GT(animations.Find("Recoil")->GetDuration(), 0.0f);

    // These are exact float comparisons. They hold because 0.25, 0.1875, 4 and 4000 are all
    // exactly representable, provided the camera stores them unchanged.
    SgPointer<SgCamera> camera = CreateGameCamera();
    EXPECT_EQ(camera->GetFrustum().right, 0.25f);
    EXPECT_EQ(camera->GetFrustum().top, 0.1875f);
    EXPECT_EQ(camera->GetFrustum().nearDistance, 4.0f);
    EXPECT_EQ(camera->GetFrustum().farDistance, 4000.0f);
}

TEST_F(GameGenTest, ModelsCarryTheirComponentsWrecksFirePointsAndProxies) {
    ModelLibrary models;
    // Models the file does not list are loaded below from their own files under the entry's name.
    models.Load("Data/KellTimeLineAssets.xml");
    for (const samples::GameModel& entry : samples::GameModels()) {
        SCOPED_TRACE(entry.name);
        if (!entry.listed) {
            EXPECT_TRUE(models.LoadModel(entry.file, entry.name));
        }
        std::unique_ptr<Model> model = models.CreateModel(entry.name);
        ASSERT_NE(model, nullptr);
        EXPECT_GT(model->GetRadius(), 0.0f);
        const std::string name = entry.name;
        // The talking head is drawn by the HUD's popups, never in the world.
        const bool sceneryOnly = name == "SpaceDust" || name == "StarSphere" || name == "Shield" || name == "Dizzy" ||
                                 name == "PilotHead" || name.rfind("CrossHair", 0) == 0;
        // Every model except this scenery must have at least one proxy, and none of the scenery
        // may have one.
        EXPECT_EQ(model->GetProxyCount() > 0, !sceneryOnly);
    }
    struct Armed {
        const char* model;
        std::vector<const char*> components;
    } armed[] = {{"Raider", {"Hull_1", "Turret_1"}},
                 {"Sentry", {"Hull_1", "TurretTop_1"}},
                 {"Cruiser", {"Hull_1", "Turret_1", "Turret_2", "Hatch_1"}}};
    // Every component carries a hit-points record. A proxy is required for each component except
    // those starting with "Hatch". A hidden "dead_" wreck is required only for components starting
    // with neither "Hull" nor "Hatch", so for Cruiser only Turret_1 and Turret_2 are checked for
    // wrecks.
    for (const Armed& a : armed) {
        SCOPED_TRACE(a.model);
        std::unique_ptr<Model> model = models.CreateModel(a.model);
        for (const char* component : a.components) {
            SgAVObject* node = model->GetRoot()->GetObjectByName(component);
            ASSERT_NE(node, nullptr) << component;
            EXPECT_NE(FindText(*node, "Hitpoints="), nullptr) << component;
            if (std::string(component).rfind("Hatch", 0) != 0) {
                EXPECT_NE(model->FindProxy(component), nullptr) << component;
            }
            if (std::string(component).rfind("Hull", 0) != 0 && std::string(component).rfind("Hatch", 0) != 0) {
                SgAVObject* wreck = model->GetRoot()->GetObjectByName(("dead_" + std::string(component)).c_str());
                ASSERT_NE(wreck, nullptr);
                EXPECT_TRUE(wreck->GetAppCulled());
            }
        }
        SgAVObject* point = model->GetRoot()->GetObjectByName("FirePoint_1");
        ASSERT_NE(point, nullptr);
        ASSERT_NE(FindText(*point, "WeaponType="), nullptr);
        // The record's whole text must match exactly, not just its key.
        EXPECT_STREQ(FindText(*point, "WeaponType=")->GetString(), "WeaponType=1");
    }
    // A craft's guns are parts of their own in its hull, each with the fire point of the first
    // weapon at its muzzle (a flash is sized to the part it fires from); a mission craft carries
    // its own lights.
    for (const char* craft : samples::kCraftModels) {
        SCOPED_TRACE(craft);
        std::unique_ptr<Model> model = models.CreateModel(craft);
        ASSERT_NE(model, nullptr);
        // Each literal is copied into a std::string, so the "FirePoint_" name can be built with +.
        for (const std::string gun : {"Turret_GunLeft", "Turret_GunRight"}) {
            SgAVObject* part = model->GetRoot()->GetObjectByName(gun.c_str());
            ASSERT_NE(part, nullptr) << gun;
            ASSERT_NE(part->GetParent(), nullptr);
            EXPECT_STREQ(part->GetParent()->GetName(), "Hull_Body");
            SgAVObject* point = model->GetRoot()->GetObjectByName(("FirePoint_" + gun).c_str());
            ASSERT_NE(point, nullptr) << gun;
            // The fire point must be a direct child of its gun part, not merely somewhere below
            // it.
            EXPECT_EQ(point->GetParent(), part);
            ASSERT_NE(FindText(*point, "WeaponType="), nullptr);
            EXPECT_STREQ(FindText(*point, "WeaponType=")->GetString(), "WeaponType=1");
        }
        EXPECT_NE(SgDynamicCast<SgDirectionalLight>(model->GetRoot()->GetObjectByName("CraftKey")), nullptr);
        EXPECT_NE(SgDynamicCast<SgAmbientLight>(model->GetRoot()->GetObjectByName("CraftFill")), nullptr);
    }
}

TEST_F(GameGenTest, EachMissionHasItsWorldFileCamerasObjectsScriptTargetsAndVoices) {
    // The fake library is installed for this test's scope, ahead of the voice sets loaded in the
    // loop.
    platform::sound::FakeSoundLibrary fake;
    platform::sound::ScopedSoundLibrary installed{fake};
    ObjStatsTable types;
    types.Load("Data/types.xml");
    SceneCache cache;
    for (const samples::GameWorld& world : samples::GameWorlds()) {
        SCOPED_TRACE(world.worldFile);
        // The world file, in the order its reader takes it.
        TGImporter reader;
        // Each element is entered and left in the order of the file's nesting. A missing outer
        // element stops the test, while a missing light is only reported.
        ASSERT_TRUE(reader.Open(world.worldFile));
        ASSERT_TRUE(reader.EnterElement("World"));
        ASSERT_TRUE(reader.EnterElement("Lighting"));
        // && short-circuits, so LeaveElement runs only when EnterElement succeeded. This keeps the
        // reader's depth matched to the elements actually entered.
        EXPECT_TRUE(reader.EnterElement("Static") && reader.LeaveElement());
        ASSERT_TRUE(reader.EnterElement("Moving"));
        EXPECT_TRUE(reader.EnterElement("AmbientLight") && reader.LeaveElement());
        EXPECT_TRUE(reader.EnterElement("DirectionalLight") && reader.LeaveElement());
        // These two calls leave Moving and then Lighting, returning the reader to World before
        // Skybox.
        reader.LeaveElement();
        reader.LeaveElement();
        const char* text = nullptr;
        ASSERT_TRUE(reader.EnterElement("Skybox"));
        ASSERT_TRUE(reader.ReadString("ModelName", text));
        EXPECT_STREQ(text, "StarSphere");
        reader.LeaveElement();
        ASSERT_TRUE(reader.EnterElement("Environment"));
        ASSERT_TRUE(reader.EnterElement("Scene"));
        ASSERT_TRUE(reader.ReadString("Filename", text));
        EXPECT_STREQ(text, world.sceneFile);
        // Only the presence of ActivateTime is checked; its value is never compared.
        float activate = -1.0f;
        EXPECT_TRUE(reader.ReadFloat("ActivateTime", activate));
        reader.LeaveElement();
        reader.LeaveElement();
        // VoiceFile and SpecialTargetGroups are read at World level, after both Scene and
        // Environment have been left.
        ASSERT_TRUE(reader.ReadString("VoiceFile", text));
        EXPECT_STREQ(text, world.voiceFile);
        ASSERT_TRUE(reader.ReadString("SpecialTargetGroups", text));
        EXPECT_STREQ(text, world.targetsFile);
        reader.Close();

        // The environment scene: Camera_1 rides (its keys end with the ride), Camera_2 holds a
        // camera, named nodes name known types, and a top-level group carries the script.
        SgPointer<SgNode> scene = cache.GetScene(world.sceneFile);
        ASSERT_NE(scene, nullptr);
        auto* ride = SgDynamicCast<SgNode>(scene->GetObjectByName("Camera_1"));
        ASSERT_NE(ride, nullptr);
        // The ride's first child is a mount node, and the mount's first child is the camera
        // itself.
        auto* mount = SgDynamicCast<SgNode>(ride->GetAt(0));
        ASSERT_NE(mount, nullptr);
        EXPECT_NE(SgDynamicCast<SgCamera>(mount->GetAt(0)), nullptr);
        auto* path = SgDynamicCast<SgKeyframeController>(ride->GetControllers());
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->GetCycleType(), SgTimeController::CLAMP);
        ASSERT_NE(path->GetPositionKeys(), nullptr);
        EXPECT_GE(path->GetPositionKeys()->GetCount(), 2u);
        // Another exact float comparison: the last key time must equal the world's recorded ride
        // time.
        EXPECT_EQ(path->GetHiKeyTime(), world.rideTime);
        auto* second = SgDynamicCast<SgNode>(scene->GetObjectByName("Camera_2"));
        ASSERT_NE(second, nullptr);
        EXPECT_NE(SgDynamicCast<SgCamera>(SgDynamicCast<SgNode>(second->GetAt(0))->GetAt(0)), nullptr);
        int typed = 0;
        bool scripted = false;
        // Only the scene's top-level children are examined; deeper nodes are not searched.
        for (std::uint32_t i = 0; i < scene->GetArrayCount(); ++i) {
            auto* node = SgDynamicCast<SgNode>(scene->GetAt(i));
            if (node == nullptr || node->GetName() == nullptr) {
                continue;
            }
            if (types.Find(Prefix(node->GetName()).c_str()) != nullptr) {
                ++typed;
            }
            // Only the head of each node's extra-data chain is tried as text keys.
            if (const auto* keys = SgDynamicCast<SgTextKeyExtraData>(node->GetExtraData())) {
                // Key texts are joined with ";", so keys "StartFire" and "StopFire=Turret_1" give
                // "StartFire;StopFire=Turret_1;". The searches then match on whole key endings.
                std::string all;
                for (const SgTextKeyEntry& key : keys->GetKeys()) {
                    all += std::string(key.GetText()) + ";";
                }
                scripted = scripted || (all.find("StartFire;") != std::string::npos &&
                                        all.find("StopFire=Turret_1;") != std::string::npos &&
                                        all.find("WhenDestroyed=") != std::string::npos &&
                                        all.find("Action=Visible;") != std::string::npos &&
                                        node->GetObjectByName("Turret_1") != nullptr);
            }
        }
        EXPECT_GE(typed, 8);
        EXPECT_TRUE(scripted);

        // Each targets file must hold exactly one group.
        EXPECT_EQ(CountElements(folder_.Path() / world.targetsFile, "SpecialTargetGroup"), 1u);
        VoiceManager voices;
        ASSERT_TRUE(voices.LoadVoiceSets(world.voiceFile));
        // One voice set is expected for each trigger in kVoiceTriggers.
        EXPECT_EQ(voices.GetSetCount(), samples::kVoiceTriggers.size());
        ASSERT_NE(voices.GetStringTable(), nullptr);
        // The manager is cleared before the next world's manager is made.
        voices.Clear();
    }
    // Releases every table held by the registry once all worlds are done, so none outlives this
    // test.
    TGStringTableRegistry::ReleaseAll();
}

TEST_F(GameGenTest, ThePilotsTalkingHeadLoadsWithItsCameraChinMouthGridAndEveryLineNamesIt) {
    PopupManager popups;
    ASSERT_TRUE(popups.Load("data/Popup.xml"));
    PopupManager::PopupSet* pilot = popups.Find(samples::kPilotPopup);
    ASSERT_NE(pilot, nullptr);
    const PopupHead& head = pilot->head;
    ASSERT_NE(head.GetRoot(), nullptr);
    EXPECT_NE(head.GetCamera(), nullptr);
    EXPECT_NE(head.GetChin(), nullptr);
    ASSERT_NE(head.GetMouth(), nullptr);
    // 128 x 128 texels cut into 32 x 32 cells.
    EXPECT_EQ(head.GetTextureWidth(), 128u);
    // With 4 columns and 4 rows, each cell spans 32 / 128 = 0.25 of the texture in u and in v.
    EXPECT_EQ(pilot->mouth.GetColumns(), 4);
    EXPECT_EQ(pilot->mouth.GetRows(), 4);
    EXPECT_EQ(pilot->mouth.GetShapeCount(), 16u);
    // The closed mouth is the first cell.
    const SgTexCoord* coords = head.GetMouth()->TexCoordsOfSet(0);
    ASSERT_NE(coords, nullptr);
    for (std::uint16_t i = 0; i < head.GetMouth()->GetVertexCount(); ++i) {
        // Every vertex of the mouth's first coordinate set must stay within [0, 0.25] in both
        // directions, which is the top-left cell.
        EXPECT_LE(coords[i].u, 0.25f);
        EXPECT_LE(coords[i].v, 0.25f);
    }
    AnimationLibrary animations;
    ASSERT_TRUE(animations.Load("Data/Animations.xml"));
    EXPECT_NE(animations.Find("HeadTalk"), nullptr);
    // Each voice file must hold as many Popup tags as VoiceLine tags.
    for (const samples::GameWorld& world : samples::GameWorlds()) {
        EXPECT_EQ(CountElements(folder_.Path() / world.voiceFile, "Popup"),
                  CountElements(folder_.Path() / world.voiceFile, "VoiceLine"))
            << world.voiceFile;
    }
}

TEST_F(GameGenTest, TwoRunsWriteTheSameBytes) {
    TempDir again;
    // A second, independent run writes into a fresh folder. It must report the same names in the
    // same order, and then each file must match byte for byte.
    const std::vector<std::string> second = samples::WriteGameContent(again.Path().string());
    ASSERT_EQ(second, written_);
    for (const std::string& name : written_) {
        EXPECT_EQ(TempDir::Read(again.Path() / name), TempDir::Read(folder_.Path() / name)) << name;
    }
}

}  // namespace

}  // namespace game_gen_test
