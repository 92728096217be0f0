/*
 * Loads the scenes a models file lists, stores each under its model name, and makes Model
 * instances from them. Load(fileName) reads the file through ReadGameDataFile, which comes back to
 * Load(reader); each listed entry goes through LoadModel to AddScene, which wraps the loaded node
 * before storing it. CreateModel gives each caller its own deep copy, so the stored wrappers stay
 * as loaded.
 */
#include "game/world/library/ModelLibrary.h"

#include <vector>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgDynamicEffect.h"
#include "engine/core/scene/SgNode.h"
#include "framework/data/TGImporter.h"
#include "framework/trace/TGTrace.h"
#include "game/world/library/GameDataFiles.h"
#include "game/world/library/Model.h"

ModelLibrary::ModelLibrary() = default;

ModelLibrary::~ModelLibrary() = default;

bool ModelLibrary::Load(const char* fileName) {
    // A missing file leaves the table empty; the game goes on without it.
    ReadGameDataFile(*this, fileName);
    return true;
}

bool ModelLibrary::Load(TGDataReader& reader) {
    if (!reader.EnterElement("Models")) {
        return true;
    }
    // Each "Model" entered is left again below whether or not its values were read, so one bad
    // entry does not stop the walk through the rest.
    while (reader.EnterElement("Model")) {
        const char* name = nullptr;
        const char* file = nullptr;
        // The reader keeps both texts until it is closed, so the name survives the second read.
        if (reader.ReadString("Name", name) && reader.ReadString("File", file) && name != nullptr && file != nullptr) {
            LoadModel(file, name);
        }
        reader.LeaveElement();
    }
    reader.LeaveElement();
    return true;
}

bool ModelLibrary::LoadModel(const char* file, const char* name) {
    if (name == nullptr) {
        return false;
    }
    const std::optional<std::string> path = ResolveNamedFile(file, "ModelLibrary");
    if (!path) {
        return false;
    }
    SgStream stream;
    const SgLoadResult result = stream.Load(path->c_str());
    if (!result) {
        TGTRACE(TGTRACE_MODEL, "ModelLibrary: model %s: %s\n", name, result.text.c_str());
        return false;
    }
    // Every top-level node is stored under the same name, so with two nodes the second replaces
    // the first. Other objects are skipped, and true is returned even when none is a node.
    for (std::uint32_t i = 0; i < stream.GetTopObjectCount(); ++i) {
        if (auto* node = SgDynamicCast<SgNode>(stream.GetTopObject(i))) {
            AddScene(name, node);
        }
    }
    return true;
}

void ModelLibrary::AddScene(const char* name, SgNode* loaded) {
    if (name == nullptr || loaded == nullptr) {
        return;
    }
    // Holds a counted reference on the loaded node for the whole call, while it is renamed and
    // re-parented.
    const SgPointer<SgNode> keep(loaded);
    loaded->SetName(name);
    SgPointer<SgNode> wrapper(new SgNode);
    wrapper->AttachChild(loaded);
    wrapper->SetName(name);
    // Effects go to the wrapper in their order: attaching puts an effect first, so walk back.
    const std::vector<SgDynamicEffect*> effects(loaded->GetEffects().begin(), loaded->GetEffects().end());
    loaded->DetachAllEffects();
    for (auto it = effects.rbegin(); it != effects.rend(); ++it) {
        wrapper->AttachEffect(*it);
    }
    // Only the first non-null child sets the rotation; a node without children keeps its own.
    for (std::uint32_t i = 0; i < loaded->GetArrayCount(); ++i) {
        if (const SgAVObject* child = loaded->GetAt(i)) {
            // Authoring tools leave a correction on the first child that the root undoes.
            loaded->SetLocalRotation(wrapper->GetLocalRotation() * child->GetLocalRotation().Inverse());
            break;
        }
    }
    scenes_.Set(name, std::move(wrapper));
}

std::unique_ptr<Model> ModelLibrary::CreateModel(const char* name) {
    const SgPointer<SgNode>* stored = name != nullptr ? scenes_.Find(name) : nullptr;
    if (stored == nullptr || *stored == nullptr) {
        return nullptr;
    }
    // The stored wrapper is cloned rather than handed out, so play on one model never reaches the
    // library's scene or another model.
    SgPointer<SgNode> copy(SgDynamicCast<SgNode>((*stored)->Clone()));
    if (copy == nullptr) {
        return nullptr;
    }
    copy->SetName(name);
    auto model = std::make_unique<Model>(this);
    // Proxies are rebuilt from the copy, but no volume is built for a model without any.
    model->SetScene(copy.Get(), true, false);
    return model;
}

void ModelLibrary::DestroyModel(std::unique_ptr<Model> model) { model.reset(); }

void ModelLibrary::RemoveAll() { scenes_.RemoveAll(); }

bool ModelLibrary::HasModel(const char* name) const { return name != nullptr && scenes_.Contains(name); }

SgNode* ModelLibrary::FindScene(const char* name) const {
    const SgPointer<SgNode>* stored = name != nullptr ? scenes_.Find(name) : nullptr;
    return stored != nullptr ? stored->Get() : nullptr;
}
