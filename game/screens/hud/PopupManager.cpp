/*
 * Reads the popup file into descriptions and builds a set per description, with its head loaded
 * and its LipSync given grid, shapes and mappings; sets are kept by name. Show stops any current
 * set, starts the named one's mouth and, when possible, an animation clone on its head.
 * UpdateCurrent steps the mouth, applies it to the head and updates the scene each frame.
 * StopCurrent ends the mouth and the clone. DrawCurrent renders the current head through its own
 * camera between an end and a begin of the screen's frame.
 */
#include "game/screens/hud/PopupManager.h"

#include "engine/core/scene/SgCamera.h"
#include "framework/trace/TGTrace.h"
#include "game/world/library/AnimationLibrary.h"

bool PopupManager::Load(const char* fileName) {
    std::vector<PopupDesc> sets;
    if (!PopupFile::ReadFile(fileName, sets)) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Popups: %s not read\n", fileName != nullptr ? fileName : "(none)");
        return false;
    }
    // Adds to the sets already held; nothing is cleared first.
    AddSets(std::move(sets));
    return true;
}

void PopupManager::AddSets(std::vector<PopupDesc> sets) {
    for (PopupDesc& desc : sets) {
        auto set = std::make_unique<PopupSet>();
        // An empty file name loads no head, yet the set is still entered, with no texture size and
        // so the default grid.
        if (!desc.fileName.empty() && !set->head.Load(desc.fileName.c_str(), desc.mouthName.c_str())) {
            TGTRACE(TGTRACE_GAME_GENERAL, "Popups: %s has no head (%s)\n", desc.name.c_str(), desc.fileName.c_str());
        }
        // The grid is cut from the mouth's own texture when its size is known.
        const std::uint32_t width =
            set->head.GetTextureWidth() > 0 ? set->head.GetTextureWidth() : kDefaultMouthTexture;
        const std::uint32_t height =
            set->head.GetTextureHeight() > 0 ? set->head.GetTextureHeight() : kDefaultMouthTexture;
        set->mouth.SetGrid(desc.cellWidth, desc.cellHeight, width, height);
        set->mouth.SetMouthShapes(desc.chinDegrees);
        set->mouth.SetMappings(desc.mappings);
        set->desc = std::move(desc);
        // current_ points into the set that the assignment below destroys, so a current set of the
        // same name is stopped first.
        if (current_ != nullptr && current_->desc.name == set->desc.name) {
            StopCurrent();
        }
        sets_[set->desc.name] = std::move(set);
    }
}

void PopupManager::UpdateCurrent(float time) {
    if (current_ != nullptr) {
        // The mouth steps before Apply so the head shows this frame's shape; the scene update
        // comes after, over the new chin rotation.
        current_->mouth.Step(time);
        current_->head.Apply(current_->mouth);
        current_->head.Update(time);
    }
}

void PopupManager::Clear() {
    // Stopping first ends the animation clone while the library pointer is still set and leaves
    // current_ pointing at nothing.
    StopCurrent();
    sets_.clear();
    // The library belongs to the mission that ends with the sets.
    animations_ = nullptr;
}

PopupManager::PopupSet* PopupManager::Find(const std::string& name) const {
    const auto found = sets_.find(name);
    return found != sets_.end() ? found->second.get() : nullptr;
}

void PopupManager::Show(float time, const std::string& name, const std::vector<Phoneme>* phonemes,
                        const std::string& animation) {
    StopCurrent();
    current_ = Find(name);
    if (current_ == nullptr) {
        return;
    }
    current_->mouth.Start(time, phonemes);
    // Applied at once so the first drawn frame already shows the started mouth.
    current_->head.Apply(current_->mouth);
    if (animations_ != nullptr && !animation.empty() && current_->head.GetRoot() != nullptr) {
        current_->animation = animation;
        // StopCurrent passes this clone id back; 0 means none was started.
        current_->animationClone = animations_->PlayOnNode(time, current_->head.GetRoot(), animation.c_str(), false);
    }
}

void PopupManager::StopCurrent() {
    if (current_ == nullptr) {
        return;
    }
    current_->mouth.Stop();
    if (animations_ != nullptr && current_->animationClone != 0) {
        animations_->StopAnimation(current_->animation.c_str(), current_->animationClone);
    }
    // Cleared even without a library, so a later Show starts clean.
    current_->animationClone = 0;
    current_ = nullptr;
}

void PopupManager::DrawCurrent(SgCamera& screenCamera, const SgRenderer::Rect& port) const {
    SgCamera* camera = current_ != nullptr ? current_->head.GetCamera() : nullptr;
    SgRenderer* renderer = screenCamera.GetRenderer();
    if (camera == nullptr || renderer == nullptr) {
        return;
    }
    // The head is a scene of its own: its frame sits between the screen's, in its own viewport
    // with a depth buffer of its own, and the screen's frame goes on over it.
    screenCamera.EndFrame();
    // The head's camera borrows the screen's renderer and its own scene for this frame only, and
    // lets go of both after.
    camera->SetRenderer(renderer);
    camera->SetViewPort(port);
    camera->SetScene(current_->head.GetRoot());
    // Only depth is cleared, so the head draws over the screen's picture so far.
    camera->ClearViewport(SgRenderer::kClearDepth);
    camera->RenderFrame();
    camera->SetScene(nullptr);
    camera->SetRenderer(nullptr);
    screenCamera.BeginFrame();
}
