/*
 * Builds the game's data files as XML text, and its voice string tables, from fixed recipes.
 * TypesXml runs every object type through WriteType, which writes each optional block only when
 * its recipe pointer or value is set. WeaponsXml ties each gun to its projectile type by name.
 * ModelsXml, AnimationsXml and EffectsXml list the catalogue entries. The per-world writers take a
 * GameWorld and pick training content when its world file name contains "training". VoiceLines
 * feeds VoiceXml, VoiceAnimations and VoiceTable, so their keys, animation names and table entries
 * stay in step.
 */
#include "samples/game/GameData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "framework/data/TGStringTableWriter.h"
#include "samples/game/GameEffects.h"
#include "samples/game/GameModels.h"
#include "samples/game/GameWorlds.h"
#include "samples/game/XmlWriter.h"

namespace halvorn::samples {

// The order in which VoiceXml writes voice sets; a line whose trigger is not listed here is never
// written.
const std::vector<const char*> kVoiceTriggers = {
    "Always", "SpecialTargetTriggered", "CellReleased", "MoteReleased", "MorvReleased", "MissionLoss", "MissionWin"};

namespace {

// Each craft's gun and the bolt it fires (the medium craft's are the game's first).
struct CraftGun {
    const char* weapon;
    const char* projectile;
};
// Index i pairs with kCraftModels[i] in TypesXml and with the first six rows of WeaponsXml, so a
// craft, its gun and its bolt type share one position.
constexpr CraftGun kCraftGuns[6] = {{"LightLaser", "LightBolt"}, {"PlayerLaser", "PlayerBolt"},
                                    {"HeavyLaser", "HeavyBolt"}, {"Light02Laser", "Light02Bolt"},
                                    {"Med02Laser", "Med02Bolt"}, {"Heavy02Laser", "Heavy02Bolt"}};

// One sound of a type: its slot, the sound's name, and whether PlayGroup is written as true.
struct Sound {
    const char* slot;
    const char* name;
    bool group = false;
};

// The GenericObjData block. BatteryType1 to 6 are written from batteries, and PowerUpChance1 to 3
// and EnemiesDestroyed1 to 3 from their arrays; a null grabEffect or fireAnimation leaves that tag
// out.
struct Generic {
    float hitPoints = 1.0f;
    const char* side = "Friendly";
    int minBatteries = 0;
    int maxBatteries = 0;
    std::array<float, 6> batteries{};
    std::array<float, 3> powerUpChance{};
    int points = 0;
    int componentPoints = 0;
    const char* grabEffect = nullptr;
    std::array<int, 3> enemiesDestroyed{};
    const char* fireAnimation = nullptr;
    int powerUpType = 0;
    bool releaseMorv = false;
    bool gigantoBracket = false;
};

// The ProjectileData block; HitEffect is skipped when null, and the other fields are always
// written.
struct Projectile {
    float damage = 1.0f;
    bool canBeHit = false;
    const char* hitEffect = nullptr;
    float life = 4.0f;
    float degreesPerSecond = 0.0f;
    float fallOffTime = 100000.0f;
};

// The PlayerData block, which TypesXml gives to the six crafts only.
struct Player {
    float horizontalSpeed = 1.0f;
    float verticalSpeed = 1.0f;
    float bankAccelDegrees = 0.36f;
    float bankMaxVelDegrees = 3.6f;
};

// One Type element. A null pointer drops its block, a speed of 0 or less drops AIObjData, a pool
// size of 0 drops PoolSize, and empty weapons or sounds write nothing.
struct TypeRecipe {
    const char* name;
    const char* type;
    const char* model;
    std::vector<const char*> weapons{};
    const char* deathEffect = nullptr;
    const char* componentDeathEffect = nullptr;
    bool collidable = true;
    const char* destructible = nullptr;
    int poolSize = 0;
    const Generic* generic = nullptr;
    const Projectile* projectile = nullptr;
    float speed = 0.0f;
    const Player* player = nullptr;
    std::vector<Sound> sounds{};
};

// The sound slots in the order the reader takes them.
constexpr const char* kSoundSlots[] = {"Fire",  "Spin",           "GrappleExtend", "GrappleFail",
                                       "Death", "ComponentDeath", "Grabbed",       "WeaponHit"};

void WriteType(XmlWriter& xml, const TypeRecipe& t) {
    xml.Open("Type").Value("Name", t.name).Value("Type", t.type).Value("Model", t.model);
    // Weapons are numbered from 1, so {"HeavyLaser", "PlayerMissile"} gives Weapon1 and Weapon2.
    for (std::size_t i = 0; i < t.weapons.size(); ++i) {
        xml.Value(("Weapon" + std::to_string(i + 1)).c_str(), t.weapons[i]);
    }
    if (t.deathEffect != nullptr) {
        xml.Value("DeathEffect", t.deathEffect);
    }
    if (t.componentDeathEffect != nullptr) {
        xml.Value("ComponentDeathEffect", t.componentDeathEffect);
    }
    xml.Value("Collidable", t.collidable);
    if (t.destructible != nullptr) {
        xml.Value("Destructible", t.destructible);
    }
    if (t.poolSize > 0) {
        xml.Value("PoolSize", t.poolSize);
    }
    if (const Generic* g = t.generic) {
        xml.Open("GenericObjData").Value("HitPoints", g->hitPoints).Value("Side", g->side);
        xml.Value("MinBatteries", g->minBatteries).Value("MaxBatteries", g->maxBatteries);
        // All six battery values are written, zeros included, so the tags always run from
        // BatteryType1 to BatteryType6.
        for (int i = 0; i < 6; ++i) {
            xml.Value(("BatteryType" + std::to_string(i + 1)).c_str(), g->batteries[static_cast<std::size_t>(i)]);
        }
        for (int i = 0; i < 3; ++i) {
            xml.Value(("PowerUpChance" + std::to_string(i + 1)).c_str(), g->powerUpChance[static_cast<std::size_t>(i)]);
        }
        xml.Value("Points", g->points).Value("ComponentPoints", g->componentPoints);
        if (g->grabEffect != nullptr) {
            xml.Value("GrabEffect", g->grabEffect);
        }
        for (int i = 0; i < 3; ++i) {
            xml.Value(("EnemiesDestroyed" + std::to_string(i + 1)).c_str(),
                      g->enemiesDestroyed[static_cast<std::size_t>(i)]);
        }
        if (g->fireAnimation != nullptr) {
            xml.Value("FireAnimation", g->fireAnimation);
        }
        // PowerUpType, ReleaseMorv and GigantoBracket end every generic block and are written even
        // at their defaults.
        xml.Value("PowerUpType", g->powerUpType).Value("ReleaseMorv", g->releaseMorv);
        xml.Value("GigantoBracket", g->gigantoBracket).Close();
    }
    if (const Projectile* p = t.projectile) {
        xml.Open("ProjectileData").Value("Damage", p->damage).Value("CanBeHit", p->canBeHit);
        if (p->hitEffect != nullptr) {
            xml.Value("HitEffect", p->hitEffect);
        }
        xml.Value("Life", p->life).Value("DegreesPerSecond", p->degreesPerSecond);
        xml.Value("FallOffTime", p->fallOffTime).Close();
    }
    // AIObjData carries only Speed and is written only when the speed is above zero.
    if (t.speed > 0.0f) {
        xml.Open("AIObjData").Value("Speed", t.speed).Close();
    }
    if (const Player* p = t.player) {
        xml.Open("PlayerData").Value("HorizontalSpeed", p->horizontalSpeed).Value("VerticalSpeed", p->verticalSpeed);
        xml.Value("BankAccelDegrees", p->bankAccelDegrees).Value("BankMaxVelDegrees", p->bankMaxVelDegrees).Close();
    }
    if (!t.sounds.empty()) {
        xml.Open("Sounds");
        // The outer loop runs over kSoundSlots, so slots come out in that order whatever the order
        // of t.sounds. A sound in an unlisted slot is never written, and two sounds in one slot
        // are both written.
        for (const char* slot : kSoundSlots) {
            for (const Sound& sound : t.sounds) {
                if (std::string(sound.slot) == slot) {
                    xml.Open(slot).Value("Sound", sound.name);
                    if (sound.group) {
                        xml.Value("PlayGroup", true);
                    }
                    xml.Close();
                }
            }
        }
        xml.Close();
    }
    xml.Close();
}

// The sounds of every craft; the Death slot plays the Explosions group with PlayGroup set.
const std::vector<Sound> kCraftSounds = {{"Fire", "PlayerFire"},
                                         {"Spin", "Spin"},
                                         {"GrappleExtend", "GrappleExtend"},
                                         {"GrappleFail", "GrappleFail"},
                                         {"Death", "Explosions", true},
                                         {"Grabbed", "Grabbed"},
                                         {"WeaponHit", "WeaponHit"}};
// Shared by Raider, Sentry and Cruiser; unlike the crafts' set, it has a ComponentDeath sound and
// no grapple sounds.
const std::vector<Sound> kEnemySounds = {{"Fire", "EnemyFire"},
                                         {"Death", "Explosions", true},
                                         {"ComponentDeath", "ComponentDeath"},
                                         {"WeaponHit", "WeaponHit"}};

}  // namespace

// Writes TypeStats in this order: six crafts, the grapple, six batteries, Raider, Sentry, Cruiser,
// Beacon, the asteroid, the six craft bolts, the enemy bolt and the missile.
std::string TypesXml() {
    // The six crafts differ in every figure the craft selection shows (toughness, speed, fire
    // rate, damage): each lies half a pip inside its own pip count against the best of the six, so
    // no two crafts show the same row. Lights are quick and fragile, heavies slow and hard hitting,
    // and each "02" craft sits between its line's neighbours.
    static const Generic crafts[6] = {{.hitPoints = 99.0f},  {.hitPoints = 135.0f}, {.hitPoints = 171.0f},
                                      {.hitPoints = 117.0f}, {.hitPoints = 153.0f}, {.hitPoints = 180.0f}};
    // The fields in order are horizontal speed, vertical speed, bank acceleration and maximum bank
    // velocity, indexed like kCraftGuns. The heavy craft (index 2), for example, moves at 0.82 by
    // 0.72.
    static const Player handling[6] = {{1.38f, 1.28f, 0.5f, 4.5f},  {1.1f, 1.0f, 0.4f, 3.8f},
                                       {0.82f, 0.72f, 0.3f, 3.0f},  {1.45f, 1.35f, 0.55f, 5.0f},
                                       {1.24f, 1.14f, 0.42f, 4.0f}, {0.96f, 0.86f, 0.32f, 3.2f}};
    // Battery1 to Battery6 in order. Only the first three set a power-up type, and only Battery3
    // sets EnemiesDestroyed to {3, 4, 5}.
    static const Generic cells[6] = {
        {.hitPoints = 1.0f, .points = 100, .grabEffect = "GrabFlash", .powerUpType = 1},
        {.hitPoints = 1.0f, .points = 100, .grabEffect = "GrabFlash", .powerUpType = 2},
        {.hitPoints = 1.0f, .points = 100, .grabEffect = "GrabFlash", .enemiesDestroyed = {3, 4, 5}, .powerUpType = 3},
        {.hitPoints = 1.0f, .points = 50, .grabEffect = "GrabFlash"},
        {.hitPoints = 1.0f, .points = 250, .grabEffect = "MoteEnter"},
        {.hitPoints = 1.0f, .points = 1000, .grabEffect = "MoteEnter"}};
    // The model each BatteryN uses, at the same index.
    static const char* const cellModels[6] = {"ShieldCell", "RefireCell", "BombCell", "EnergyCell", "Alien", "Villain"};
    // Raiders carry cells and captured aliens alike: every part of one shot away lets two or
    // three go, each as likely a cell as an alien.
    static const Generic raider{.hitPoints = 60.0f,
                                .side = "Enemy",
                                .minBatteries = 2,
                                .maxBatteries = 3,
                                .batteries = {0, 0, 0, 1, 1, 0},
                                .powerUpChance = {1.0f, 1.0f, 1.0f},
                                .points = 500,
                                .componentPoints = 100};
    // No minBatteries is set, so its count runs from 0 to 2. It is the only type with a
    // FireAnimation.
    static const Generic sentry{.hitPoints = 80.0f,
                                .side = "Enemy",
                                .maxBatteries = 2,
                                .batteries = {0, 0, 1, 3, 1, 0},
                                .powerUpChance = {0.2f, 0.15f, 0.1f},
                                .points = 300,
                                .componentPoints = 150,
                                .fireAnimation = "Recoil"};
    // The cruiser is the only type that sets releaseMorv and gigantoBracket.
    static const Generic cruiser{.hitPoints = 400.0f,
                                 .side = "Enemy",
                                 .minBatteries = 3,
                                 .maxBatteries = 6,
                                 .batteries = {1, 1, 1, 3, 2, 0},
                                 .powerUpChance = {0.5f, 0.4f, 0.3f},
                                 .points = 2000,
                                 .componentPoints = 250,
                                 .releaseMorv = true,
                                 .gigantoBracket = true};
    // A beacon is a static target: it scores when shot down and sets nothing free (only wrecks of
    // armed craft release cells and aliens), so its record promises no cell either.
    static const Generic beacon{.hitPoints = 30.0f, .side = "Enemy", .points = 250};
    // The asteroid's record; the type itself is also marked Indestructible below.
    static const Generic rock{.hitPoints = 1000.0f, .side = "Enemy"};
    static const Generic friendlyShot{.hitPoints = 1.0f};
    static const Generic enemyShot{.hitPoints = 1.0f, .side = "Enemy"};
    static const Generic missile{.hitPoints = 5.0f, .side = "Enemy"};
    // Damage per bolt, indexed like kCraftGuns; every bolt lives 2 s and uses the Spark hit
    // effect. With the guns' delays, the light craft deals 7.2 every 0.105 s and the heavy craft
    // 15.2 every 0.182 s.
    static const Projectile bolts[6] = {
        {.damage = 7.2f, .hitEffect = "Spark", .life = 2.0f},  {.damage = 10.4f, .hitEffect = "Spark", .life = 2.0f},
        {.damage = 15.2f, .hitEffect = "Spark", .life = 2.0f}, {.damage = 8.8f, .hitEffect = "Spark", .life = 2.0f},
        {.damage = 12.0f, .hitEffect = "Spark", .life = 2.0f}, {.damage = 16.0f, .hitEffect = "Spark", .life = 2.0f}};
    static const Projectile redBolt{.damage = 5.0f, .hitEffect = "Spark", .life = 3.0f};
    // The only projectile that can be hit and that turns, at 90 degrees a second; its fall-off
    // time is 4 s against the default of 100000.
    static const Projectile guided{.damage = 30.0f,
                                   .canBeHit = true,
                                   .hitEffect = "Spark",
                                   .life = 5.0f,
                                   .degreesPerSecond = 90.0f,
                                   .fallOffTime = 4.0f};

    XmlWriter xml;
    xml.Open("TypeStats");
    for (int i = 0; i < 6; ++i) {
        std::vector<const char*> weapons = {kCraftGuns[i].weapon};
        // The two heavy crafts (indices 2 and 5) also carry PlayerMissile as Weapon2.
        if (i == 2 || i == 5) {
            weapons.push_back("PlayerMissile");
        }
        WriteType(xml, {.name = kCraftModels[i],
                        .type = "PlayerObj",
                        .model = kCraftModels[i],
                        .weapons = weapons,
                        .deathEffect = "Explosion",
                        .generic = &crafts[i],
                        .player = &handling[i],
                        .sounds = kCraftSounds});
    }
    WriteType(xml, {.name = "Grapple", .type = "Grapple", .model = "GrappleHook"});
    for (int i = 0; i < 6; ++i) {
        const std::string name = "Battery" + std::to_string(i + 1);
        // name is a local std::string, so its c_str() stays valid through the WriteType call.
        // Battery6 pools 2 objects, and the other batteries pool 8.
        WriteType(xml, {.name = name.c_str(),
                        .type = "GrabbableObj",
                        .model = cellModels[i],
                        .poolSize = i == 5 ? 2 : 8,
                        .generic = &cells[i],
                        .sounds = {{"Grabbed", "Grabbed"}}});
    }
    WriteType(xml, {.name = "Raider",
                    .type = "KeyframeObj",
                    .model = "Raider",
                    .weapons = {"RaiderGun"},
                    .deathEffect = "Explosion",
                    .componentDeathEffect = "ComponentBlast",
                    .generic = &raider,
                    .speed = 30.0f,
                    .sounds = kEnemySounds});
    WriteType(xml, {.name = "Sentry",
                    .type = "ComponentObj",
                    .model = "Sentry",
                    .weapons = {"SentryGun"},
                    .deathEffect = "Explosion",
                    .componentDeathEffect = "ComponentBlast",
                    .generic = &sentry,
                    .sounds = kEnemySounds});
    WriteType(xml, {.name = "Cruiser",
                    .type = "KeyframeObj",
                    .model = "Cruiser",
                    .weapons = {"SentryGun", "EnemyMissile"},
                    .deathEffect = "Explosion",
                    .componentDeathEffect = "ComponentBlast",
                    .generic = &cruiser,
                    .speed = 12.0f,
                    .sounds = kEnemySounds});
    WriteType(xml, {.name = "Beacon",
                    .type = "StaticObj",
                    .model = "Beacon",
                    .deathEffect = "Explosion",
                    .generic = &beacon,
                    .sounds = {{"Death", "Explosions", true}}});
    WriteType(xml, {.name = "Asteroid",
                    .type = "StaticObj",
                    .model = "Asteroid",
                    .destructible = "Indestructible",
                    .generic = &rock});
    // One projectile type per craft bolt, named from kCraftGuns so that the Projectile values in
    // WeaponsXml match it. Each uses the LaserBolt model and a pool of 16.
    for (int i = 0; i < 6; ++i) {
        WriteType(xml, {.name = kCraftGuns[i].projectile,
                        .type = "Projectile",
                        .model = "LaserBolt",
                        .poolSize = 16,
                        .generic = &friendlyShot,
                        .projectile = &bolts[i],
                        .sounds = {{"WeaponHit", "WeaponHit"}}});
    }
    WriteType(xml, {.name = "EnemyBolt",
                    .type = "Projectile",
                    .model = "LaserBoltRed",
                    .poolSize = 24,
                    .generic = &enemyShot,
                    .projectile = &redBolt,
                    .sounds = {{"WeaponHit", "WeaponHit"}}});
    WriteType(xml, {.name = "Missile",
                    .type = "Projectile",
                    .model = "Missile",
                    .deathEffect = "ComponentBlast",
                    .poolSize = 6,
                    .generic = &missile,
                    .projectile = &guided,
                    .sounds = {{"Death", "Explosions", true}}});
    return xml.Text();
}

// Writes WeaponStats. Each row names its projectile type, and every weapon uses the MuzzleFlash
// effect.
std::string WeaponsXml() {
    struct WeaponRecipe {
        const char* name;
        const char* projectile;
        int rounds;
        float delayRounds;
        float delayBursts;
        float speed;
    };
    // Each row holds rounds in a burst, the delay between rounds, the delay between bursts and the
    // launch speed. The craft guns write 0 rounds and a burst delay of 0; the raider gun's row is
    // 3 rounds, 0.2 s, 2 s and speed 300.
    static const WeaponRecipe weapons[] = {{kCraftGuns[0].weapon, kCraftGuns[0].projectile, 0, 0.105f, 0.0f, 600.0f},
                                           {kCraftGuns[1].weapon, kCraftGuns[1].projectile, 0, 0.133f, 0.0f, 600.0f},
                                           {kCraftGuns[2].weapon, kCraftGuns[2].projectile, 0, 0.182f, 0.0f, 600.0f},
                                           {kCraftGuns[3].weapon, kCraftGuns[3].projectile, 0, 0.1f, 0.0f, 600.0f},
                                           {kCraftGuns[4].weapon, kCraftGuns[4].projectile, 0, 0.118f, 0.0f, 600.0f},
                                           {kCraftGuns[5].weapon, kCraftGuns[5].projectile, 0, 0.154f, 0.0f, 600.0f},
                                           {"PlayerMissile", "Missile", 1, 1.5f, 0.0f, 250.0f},
                                           {"RaiderGun", "EnemyBolt", 3, 0.2f, 2.0f, 300.0f},
                                           {"SentryGun", "EnemyBolt", 2, 0.25f, 1.5f, 280.0f},
                                           {"EnemyMissile", "Missile", 1, 4.0f, 6.0f, 150.0f}};
    XmlWriter xml;
    xml.Open("WeaponStats");
    for (const WeaponRecipe& w : weapons) {
        xml.Open("Weapon").Value("Name", w.name).Value("Projectile", w.projectile).Value("MuzzleFlash", "MuzzleFlash");
        xml.Value("RoundsInBurst", w.rounds).Value("DelayBetweenRounds", w.delayRounds);
        xml.Value("DelayBetweenBursts", w.delayBursts).Value("LaunchSpeed", w.speed).Close();
    }
    return xml.Text();
}

// true lists the stage craft models for the front end, false the game models; models not marked
// listed are left out.
std::string ModelsXml(bool frontEnd) {
    XmlWriter xml;
    xml.Open("Models");
    for (const GameModel& model : frontEnd ? StageCraftModels() : GameModels()) {
        if (model.listed) {
            xml.Open("Model").Value("Name", model.name).Value("File", model.file).Close();
        }
    }
    return xml.Text();
}

std::string CameraXml() {
    XmlWriter xml;
    xml.Open("Camera").Open("Frustrum");
    // A frustum of 0.25 by 0.1875 (a 4:3 ratio), with the near plane at 4 and the far plane at
    // 4000.
    xml.Value("Width", 0.25f).Value("Height", 0.1875f).Value("Near", 4.0f).Value("Far", 4000.0f);
    return xml.Text();
}

std::string AnimationsXml() {
    XmlWriter xml;
    xml.Open("Animations");
    for (const GameAnimation& animation : GameAnimations()) {
        xml.Open("Animation").Value("Name", animation.name).Value("Filename", animation.file).Close();
    }
    return xml.Text();
}

// Each effect also writes its default radius from the catalogue.
std::string EffectsXml() {
    XmlWriter xml;
    xml.Open("Effects");
    for (const GameEffect& effect : GameEffects()) {
        xml.Open("Effect").Value("Name", effect.name).Value("Filename", effect.file);
        xml.Value("DefaultRadius", effect.defaultRadius).Close();
    }
    return xml.Text();
}

namespace {

// Writes <name><Color> with Red, Green and Blue as floats, then closes both elements.
void WriteColor(XmlWriter& xml, const char* name, float r, float g, float b) {
    xml.Open(name).Open("Color").Value("Red", r).Value("Green", g).Value("Blue", b).Close().Close();
}

// LightColor holds Ambient, Diffuse, Specular and a Dimmer strength, followed by an optional
// Direction; a null direction, which the ambient light passes, leaves Direction out.
void WriteLight(XmlWriter& xml, const char* kind, const float (&ambient)[3], const float (&diffuse)[3], float dimmer,
                const float* direction) {
    xml.Open(kind).Open("LightColor");
    WriteColor(xml, "Ambient", ambient[0], ambient[1], ambient[2]);
    WriteColor(xml, "Diffuse", diffuse[0], diffuse[1], diffuse[2]);
    // Specular takes the diffuse colour; no separate specular value is passed in.
    WriteColor(xml, "Specular", diffuse[0], diffuse[1], diffuse[2]);
    xml.Open("Dimmer").Value("Strength", dimmer).Close();
    xml.Close();
    if (direction != nullptr) {
        xml.Open("Direction").Value("X", direction[0]).Value("Y", direction[1]).Value("Z", direction[2]).Close();
    }
    xml.Close();
}

}  // namespace

std::string WorldXml(const GameWorld& world) {
    // A world counts as training when its world file name contains "training"; SpecialTargetsXml
    // and VoiceLines use the same test.
    const bool training = std::string(world.worldFile).find("training") != std::string::npos;
    XmlWriter xml;
    // Static is opened and closed empty, so both lights go under Moving.
    xml.Open("World").Open("Lighting").Open("Static").Close().Open("Moving");
    const float ambient[3] = {0.25f, 0.27f, 0.35f};
    const float sun[3] = {1.0f, 0.95f, 0.85f};
    const float dusk[3] = {1.0f, 0.8f, 0.65f};
    const float direction[3] = {0.6f, -0.55f, 0.58f};
    WriteLight(xml, "AmbientLight", ambient, ambient, 1.0f, nullptr);
    // Both lights share the ambient colour, in which blue is strongest. The directional light is
    // the sun colour on training worlds and the warmer dusk colour on the others.
    WriteLight(xml, "DirectionalLight", ambient, training ? sun : dusk, 1.0f, direction);
    xml.Close().Close();
    xml.Open("Skybox").Value("ModelName", "StarSphere").Close();
    xml.Open("Environment").Open("Scene").Value("Filename", world.sceneFile).Value("ActivateTime", 0.0f);
    xml.Close().Close();
    // These are the same voice and target file names that WriteGameContent writes those files
    // under.
    xml.Value("VoiceFile", world.voiceFile);
    xml.Value("SpecialTargetGroups", world.targetsFile);
    return xml.Text();
}

std::string SpecialTargetsXml(const GameWorld& world) {
    const bool training = std::string(world.worldFile).find("training") != std::string::npos;
    XmlWriter xml;
    // One SpecialTargetGroup: training worlds list target 1, and the other worlds list targets 1
    // and 2.
    xml.Open("SpecialTargetGroups").Open("SpecialTargetGroup").Value("TargetNumber", 1);
    if (!training) {
        xml.Value("TargetNumber", 2);
    }
    return xml.Text();
}

namespace {

// One voice line: its trigger, its string-table key, the spoken text, and the audio name, which
// also names its talk animation.
struct Line {
    const char* trigger;
    const char* key;
    const char16_t* text;
    const char* audio;
};

std::vector<Line> VoiceLines(const GameWorld& world) {
    const bool training = std::string(world.worldFile).find("training") != std::string::npos;
    // The training world has eight lines, two of them on Always; the other worlds have seven, one
    // per trigger.
    if (training) {
        return {
            {"Always", "TrainWelcome", u"Welcome to the range, pilot. Follow the beacons.", "train_welcome"},
            {"Always", "TrainGrapple", u"Cells glow when they drift free. Grab them with your hook.", "train_grapple"},
            {"SpecialTargetTriggered", "TrainTargetHit", u"Good shooting. That freighter gun is down.", "train_target"},
            {"CellReleased", "TrainCellFree", u"Cell released. Reel it in!", "train_cell"},
            {"MoteReleased", "TrainMoteFree", u"A little one broke loose. Bring it home.", "train_mote"},
            {"MorvReleased", "TrainMorvFree", u"There he is. Do not let him get away.", "train_morv"},
            {"MissionLoss", "TrainLoss", u"Range closed. We go again tomorrow.", "train_loss"},
            {"MissionWin", "TrainWin", u"Range cleared. Nicely flown.", "train_win"}};
    }
    return {{"Always", "KellWelcome", u"Kell control to all craft: the convoy is inbound.", "kell_welcome"},
            {"SpecialTargetTriggered", "KellTargetHit", u"Turret down. Keep on the cruiser.", "kell_target"},
            {"CellReleased", "KellCellFree", u"Power cell adrift, grab it.", "kell_cell"},
            {"MoteReleased", "KellMoteFree", u"Survivor spotted. Hook them out of there.", "kell_mote"},
            {"MorvReleased", "KellMorvFree", u"That is Morv! Catch him before he jumps.", "kell_morv"},
            {"MissionLoss", "KellLoss", u"The convoy got through. Fall back.", "kell_loss"},
            {"MissionWin", "KellWin", u"Morv is ours. Kell station thanks you.", "kell_win"}};
}

// The nodding of a line: its reading time (a little slower than the game's own count of 0.05 s a
// character, at least two nods), in whole nods of 0.6 s.
VoiceLineAnimation TalkAnimation(const Line& line) {
    // The length counts UTF-16 code units up to the terminating zero.
    const float characters = static_cast<float>(std::char_traits<char16_t>::length(line.text));
    // A 30-character text gives 30 × 0.06 / 0.6 = 3 nods, raised to the minimum of 4, or 2.4 s. A
    // 65-character text gives 6.5, rounded up to 7 nods, or 4.2 s.
    const float nods = std::max(4.0f, std::ceil(characters * 0.06f / 0.6f));
    // The path is built from the audio name: sequences/voice/<audio>.scn.
    return {std::string("sequences/voice/") + line.audio + ".scn", nods * 0.6f};
}

}  // namespace

// One animation per voice line, in VoiceLines order; WriteGameContent builds a talk scene of each
// one's length.
std::vector<VoiceLineAnimation> VoiceAnimations(const GameWorld& world) {
    std::vector<VoiceLineAnimation> animations;
    for (const Line& line : VoiceLines(world)) {
        animations.push_back(TalkAnimation(line));
    }
    return animations;
}

// The TGL value names the world's voice table. Then comes one VoiceSet for each trigger that has
// lines, in kVoiceTriggers order.
std::string VoiceXml(const GameWorld& world) {
    XmlWriter xml;
    xml.Open("VoiceLines").Value("TGL", world.voiceTable);
    const std::vector<Line> lines = VoiceLines(world);
    for (const char* trigger : kVoiceTriggers) {
        bool opened = false;
        // The time restarts at 0 for each trigger and grows by 4 s per line, so the two training
        // Always lines sit at 0 and 4.
        float time = 0.0f;
        for (const Line& line : lines) {
            if (std::string(line.trigger) != trigger) {
                continue;
            }
            if (!opened) {
                xml.Open("VoiceSet").Value("Trigger", trigger);
                // Only the CellReleased set carries an Interval, of 20.
                if (std::string(trigger) == "CellReleased") {
                    xml.Value("Interval", 20.0f);
                }
                opened = true;
            }
            // Every line is spoken by the pilot's talking head, nodding as long as it talks.
            xml.Open("VoiceLine").Value("Time", time).Value("TGLRef", line.key);
            // The animation name comes from TalkAnimation again, so it matches the scene file that
            // VoiceAnimations gives for the same line.
            xml.Value("Popup", kPilotPopup).Value("Animation", TalkAnimation(line).file.c_str()).Close();
            time += 4.0f;
        }
        if (opened) {
            xml.Close();
        }
    }
    return xml.Text();
}

// Built by string concatenation rather than with an XmlWriter; the popup name, head file and mouth
// name come from named constants.
std::string PopupXml() {
    // The popup file keeps its values in attributes.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Popups>\n";
    xml += std::string("  <Popup Name=\"") + kPilotPopup + "\" Filename=\"" + kPilotHeadFile + "\" MouthName=\"" +
           kHeadMouth + "\" UOffset=\"32\" VOffset=\"32\">\n    <MouthShapes>\n";
    // Sixteen mouths, the chin dropping further the wider the mouth opens (the grid's columns).
    for (int shape = 0; shape < 16; ++shape) {
        // Shape s gets (s % 4) * 4 + s / 4, which swaps row and column of a 4 × 4 grid: shape 1
        // gets ChinRot 4, shape 4 gets 1, and shape 6 gets 9.
        xml += "      <MouthShape ChinRot=\"" + std::to_string((shape % 4) * 4 + shape / 4) + "\"/>\n";
    }
    xml += "    </MouthShapes>\n";
    // The mapping elements carry no phoneme number, so the nth element stands for phoneme n and
    // maps it to mouth shape n, one to one for all sixteen.
    for (int phoneme = 0; phoneme < 16; ++phoneme) {
        xml += "    <PhonemeMapping MouthShape=\"" + std::to_string(phoneme) + "\"/>\n";
    }
    xml += "  </Popup>\n</Popups>\n";
    return xml;
}

// One table entry per voice line, in VoiceLines order, with the line's key, spoken text and audio
// name.
std::vector<std::uint8_t> VoiceTable(const GameWorld& world) {
    TGStringTableWriter writer(0);
    for (const Line& line : VoiceLines(world)) {
        writer.AddEntry(line.key, line.text, line.audio, 0);
    }
    return writer.Build();
}

}  // namespace halvorn::samples
