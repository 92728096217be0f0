/*
 * Builds the inputs of mission tests. Scene trees are made from plain and camera nodes and saved
 * through SgStream into a temporary folder. World files and object-type files are generated as XML
 * text from structs filled by the test. Each XML element is emitted only when its field is set, in
 * a fixed order.
 */
#include "tests/support/MissionFiles.h"

#include <sstream>
#include <vector>

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "tests/support/TempDir.h"

namespace halvorn::test {

void WriteSceneFile(const TempDir& folder, const std::string& name, SgNode* root) {
    SgStream stream;
    stream.InsertTopObject(root);
    std::vector<std::uint8_t> bytes;
    stream.SaveToMemory(bytes);
    // The saved bytes are copied into a std::string only so that TempDir::Write can take them;
    // they are not treated as text.
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
}

SgNode* Named(const char* name, const SgVector3& at, bool child) {
    // Nodes are created with new and handed out raw; the caller attaches them to a tree or gives
    // them to WriteSceneFile.
    auto* node = new SgNode;
    node->SetName(name);
    node->SetLocalTranslation(at);
    if (child) {
        auto* part = new SgNode;
        part->SetName("Part");
        node->AttachChild(part);
    }
    return node;
}

SgNode* CameraNode(const char* name, const SgVector3& at) {
    auto* lens = new SgCamera;
    lens->SetName("Lens");
    lens->SetFrustum(SgViewFrustum{-0.25f, 0.25f, 0.1875f, -0.1875f, 1.0f, 1000.0f});
    SgNode* mount = Named("Mount");
    mount->AttachChild(lens);
    // The camera hangs two levels down: name, then "Mount", then "Lens".
    SgNode* node = Named(name, at);
    node->AttachChild(mount);
    return node;
}

std::string WorldText::Build() const {
    std::ostringstream xml;
    xml << "<World>";
    // The Lighting wrapper appears only when at least one kind is requested, so an empty world has
    // no Lighting element at all.
    if (staticLighting || movingLighting) {
        xml << "<Lighting>";
        if (staticLighting) {
            xml << "<Static><AmbientLight/></Static>";
        }
        if (movingLighting) {
            xml << "<Moving><AmbientLight><LightColor><Dimmer><Strength>0.5</Strength></Dimmer></LightColor>"
                   "</AmbientLight><DirectionalLight><LightColor/><Direction><X>0</X><Y>0</Y><Z>-1</Z></Direction>"
                   "</DirectionalLight></Moving>";
        }
        xml << "</Lighting>";
    }
    if (!skyBox.empty()) {
        xml << "<Skybox><ModelName>" << skyBox << "</ModelName></Skybox>";
    }
    if (!scenes.empty()) {
        xml << "<Environment>";
        // Times are written with the stream's default float formatting, so 2.5f appears as "2.5"
        // and 3.0f as "3".
        for (const auto& [file, time] : scenes) {
            xml << "<Scene><Filename>" << file << "</Filename><ActivateTime>" << time << "</ActivateTime></Scene>";
        }
        xml << "</Environment>";
    }
    if (!voiceFile.empty()) {
        xml << "<VoiceFile>" << voiceFile << "</VoiceFile>";
    }
    if (!groupsFile.empty()) {
        xml << "<SpecialTargetGroups>" << groupsFile << "</SpecialTargetGroups>";
    }
    xml << "</World>";
    return xml.str();
}

std::string TypesXml(const std::vector<TypeLine>& types) {
    std::ostringstream xml;
    xml << "<TypeStats>";
    for (const TypeLine& t : types) {
        xml << "<Type><Name>" << t.name << "</Name><Type>" << t.type << "</Type><Model>" << t.model << "</Model>";
        if (!t.weapon.empty()) {
            xml << "<Weapon1>" << t.weapon << "</Weapon1>";
        }
        xml << "<Collidable>" << (t.collidable ? "true" : "false") << "</Collidable>";
        // PoolSize is written only when positive, so a zero pool leaves the element out.
        if (t.poolSize > 0) {
            xml << "<PoolSize>" << t.poolSize << "</PoolSize>";
        }
        // Every type gets a fixed HitPoints of 10; only Side and Points come from the line.
        xml << "<GenericObjData><HitPoints>10</HitPoints><Side>" << t.side << "</Side>";
        // The battery block depends on maxBatteries alone: with maxBatteries at 0, any weights and
        // chances set on the line are dropped.
        if (t.maxBatteries > 0) {
            xml << "<MinBatteries>" << t.minBatteries << "</MinBatteries><MaxBatteries>" << t.maxBatteries
                << "</MaxBatteries>";
            for (std::size_t i = 0; i < t.batteryWeights.size(); ++i) {
                // Tags are numbered from 1, so a six-entry weights vector writes BatteryType1
                // through BatteryType6.
                xml << "<BatteryType" << i + 1 << ">" << t.batteryWeights[i] << "</BatteryType" << i + 1 << ">";
            }
            for (std::size_t i = 0; i < t.powerUpChance.size(); ++i) {
                xml << "<PowerUpChance" << i + 1 << ">" << t.powerUpChance[i] << "</PowerUpChance" << i + 1 << ">";
            }
        }
        xml << "<Points>" << t.points << "</Points></GenericObjData></Type>";
    }
    xml << "</TypeStats>";
    return xml.str();
}

}  // namespace halvorn::test
