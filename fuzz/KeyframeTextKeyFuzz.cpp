// Feeds arbitrary text keys to a keyframe object of three parts in a small world, one key a line
// at half-second steps, then runs the object's frames past the last key and the server's order
// for a few command numbers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/scene/SgNode.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/StaticObj.h"
#include "tests/support/TestWorld.h"

namespace keyframe_text_key_fuzz {

namespace {

// Makes a named node and, when `properties` is given, attaches it as string extra data, text such
// as "Hitpoints=10\nMaxYaw=45".
SgNode* Node(const char* name, const char* properties) {
    auto* node = new SgNode;
    node->SetName(name);
    if (properties != nullptr) {
        auto* text = new SgStringExtraData;
        text->SetString(properties);
        node->SetExtraData(text);
    }
    return node;
}

// Filled once by the initializer and shared by every input; it is never freed.
ModelLibrary* library = nullptr;

}  // namespace

// Builds the "Cruiser" scene once: root, then Hull_1 holding Turret_1 with FirePoint_1 under it,
// then Hatch_1 and dead_Hatch_1 beside the hull; "Rock" is a one-node scene of its own.
HALVORN_FUZZ_INITIALIZE(KeyframeTextKeyFuzz)(int*, char***) {
    TGTrace::Shutdown();
    RegisterEngineClasses();
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    library = new ModelLibrary;
    SgNode* root = Node("Cruiser", nullptr);
    SgNode* hull = Node("Hull_1", "Hitpoints=40");
    SgNode* turret = Node("Turret_1", "Hitpoints=10\nMaxYaw=45");
    turret->AttachChild(Node("FirePoint_1", nullptr));
    hull->AttachChild(turret);
    root->AttachChild(hull);
    root->AttachChild(Node("Hatch_1", "Hitpoints=5"));
    root->AttachChild(Node("dead_Hatch_1", nullptr));
    library->AddScene("Cruiser", root);
    library->AddScene("Rock", Node("Rock", nullptr));
    return 0;
}

HALVORN_FUZZ_TARGET(KeyframeTextKeyFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) {
        return 0;
    }
    halvorn::test::TestWorld world;
    world.frameTime = 0.5f;
    ObjStats type;
    type.side = BaseObj::ENEMY;
    type.hitPoints = 20.0f;
    type.maxBatteries = 3;
    {
        StaticObj raider(&type);
        raider.SetModel(library->CreateModel("Rock"), 1);
        raider.SetName("Raider_1");
        world.Add(raider);
        KeyframeObj scripted(&type);
        scripted.SetModel(library->CreateModel("Cruiser"), 1);
        scripted.SetName("Cruiser_1");
        world.Add(scripted);

        std::string_view text(reinterpret_cast<const char*>(data), size);
        float time = 0.0f;
        // Each line, with or without a closing newline, becomes one key, and each key is half a
        // second after the one before. For "a\nb" the keys fall at 0 and 0.5, and `time` ends at
        // 1.0. Empty input adds no key.
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string line(text.substr(0, end));
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            scripted.AddCommand(line.c_str(), time);
            time += 0.5f;
        }
        // Runs half-second frames until two frames after the last key's step. With `time` at 1.0,
        // frames 0 to 4 cover 0 to 2.0 seconds. The 4096 cap bounds inputs of many lines.
        for (int frame = 0; frame <= static_cast<int>(time * 2.0f) + 2 && frame < 4096; ++frame) {
            world.time = static_cast<float>(frame) * 0.5f;
            scripted.Update(world.time);
            scripted.FireWeapons(world.time);
            // From frame 3 (1.5 seconds) on, the keys and the weapon fire meet a destroyed object.
            if (frame == 3) {
                raider.Destroy(nullptr, 0);
            }
        }
        // Indices below zero, at zero and far past any key count.
        for (const std::int32_t index : {-1, 0, 1, 255, 100000}) {
            scripted.RunCommandAt(index, world.time);
        }
        // The world is emptied before the block ends and the stack objects it holds are destroyed.
        for (std::uint32_t i = 0; i < world.dynamicRoot->GetArrayCount(); ++i) {
            world.dynamicRoot->DetachChildAt(i);
        }
        world.objects.clear();
    }
    return 0;
}

}  // namespace keyframe_text_key_fuzz
