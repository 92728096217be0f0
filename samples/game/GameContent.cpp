/*
 * Writes every generated game file beneath one folder through Writer, which creates each file's
 * parent folders, throws on a failed write and records the names in order. WriteGameContent writes
 * the textures as TGA first, then the model, stage-craft, effect and animation scenes, then the
 * shared data files. Last, for each world, it writes the world's scene, its data files, its
 * voice-line animations and its voice table.
 */
#include "samples/game/GameContent.h"

#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>

#include "engine/core/object/SgStream.h"
#include "samples/ImageEncoders.h"
#include "samples/game/GameData.h"
#include "samples/game/GameEffects.h"
#include "samples/game/GameModels.h"
#include "samples/game/GameTextures.h"
#include "samples/game/GameWorlds.h"

namespace halvorn::samples {

namespace {

class Writer {
public:
    explicit Writer(const std::string& folder) : folder_(folder) {}

    // The name is joined to the folder as a relative path. A failure to create the folders is kept
    // in error and not thrown, so it only shows up when the write itself fails.
    void Bytes(const std::string& name, std::span<const std::uint8_t> bytes) {
        const std::filesystem::path path = folder_ / name;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (!WriteFileBytes(path.string(), bytes)) {
            throw std::runtime_error("cannot write " + path.string());
        }
        // A name is recorded only after its bytes are written, so Written() lists only the files
        // that were written.
        written_.push_back(name);
    }
    void Text(const std::string& name, const std::string& text) {
        Bytes(name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }
    // build fills a fresh SgStream, which is saved to memory and then written like any other
    // bytes; a failed save throws before anything reaches the disk.
    void Scene(const std::string& name, const std::function<void(SgStream&)>& build) {
        SgStream stream;
        build(stream);
        std::vector<std::uint8_t> bytes;
        if (!stream.SaveToMemory(bytes)) {
            throw std::runtime_error("cannot save the scene " + name);
        }
        Bytes(name, bytes);
    }
    std::vector<std::string> Written() const { return written_; }

private:
    std::filesystem::path folder_;
    std::vector<std::string> written_;
};

}  // namespace

std::vector<std::string> WriteGameContent(const std::string& folder) {
    Writer out(folder);
    for (const GameTexture& texture : MakeGameTextures()) {
        TgaOptions options;
        // Textures with alpha are written as 32-bit, the others as 24-bit, and all of them
        // top-down.
        options.pixelDepth = texture.alpha ? 32 : 24;
        options.topDown = true;
        out.Bytes(texture.file, EncodeTga(texture.image, options));
    }
    for (const GameModel& model : GameModels()) {
        out.Scene(model.file, model.build);
    }
    for (const GameModel& model : StageCraftModels()) {
        out.Scene(model.file, model.build);
    }
    for (const GameEffect& effect : GameEffects()) {
        out.Scene(effect.file, effect.build);
    }
    for (const GameAnimation& animation : GameAnimations()) {
        out.Scene(animation.file, animation.build);
    }
    out.Text(datafile::kTypes, TypesXml());
    out.Text(datafile::kWeapons, WeaponsXml());
    out.Text(datafile::kFrontEndAssets, ModelsXml(true));
    out.Text(datafile::kCamera, CameraXml());
    out.Text(datafile::kAnimations, AnimationsXml());
    out.Text(datafile::kEffects, EffectsXml());
    out.Text(datafile::kPopups, PopupXml());
    for (const GameWorld& world : GameWorlds()) {
        out.Scene(world.sceneFile, world.build);
        out.Text(world.assetsFile, ModelsXml(false));
        out.Text(world.worldFile, WorldXml(world));
        out.Text(world.targetsFile, SpecialTargetsXml(world));
        out.Text(world.voiceFile, VoiceXml(world));
        for (const VoiceLineAnimation& talk : VoiceAnimations(world)) {
            // The lambda captures talk by reference. Scene calls it at once, inside this loop
            // iteration, while talk still exists.
            out.Scene(talk.file, [&talk](SgStream& stream) { BuildTalkSequence(stream, talk.seconds); });
        }
        out.Bytes(world.voiceTable, VoiceTable(world));
    }
    return out.Written();
}

}  // namespace halvorn::samples
