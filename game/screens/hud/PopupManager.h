#pragma once
// PopupManager: the talking-head sets of a mission by name and the one that talks now. Each set
// keeps its description, its loaded head (model, camera, chin, mouth mesh) and its mouth
// (LipSync); showing a set starts its mouth with the voice line's phonemes, or an idle mouth
// without them, and plays the line's animation on the head until the set stops. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene/SgRenderer.h"
#include "game/screens/hud/LipSync.h"
#include "game/screens/hud/PopupFile.h"
#include "game/screens/hud/PopupHead.h"
#include "game/world/flow/FlowPopups.h"

class AnimationLibrary;
class SgCamera;

class PopupManager : public FlowPopups {
public:
    // The size of the mouth texture the grid is cut from, when the head's own is not known.
    static constexpr std::uint32_t kDefaultMouthTexture = 128;

    struct PopupSet {
        PopupDesc desc;
        LipSync mouth;
        // Without a model, or without a mouth mesh in it, nothing moves on screen.
        PopupHead head;
        // The animation playing on the head and its clone (0: none).
        std::string animation;
        std::uint32_t animationClone = 0;
    };

    PopupManager() = default;
    ~PopupManager() { Clear(); }

    // --- FlowPopups ---
    bool Load(const char* fileName) override;
    void UpdateCurrent(float time) override;
    void Clear() override;

    // Enters the sets (a name already there is replaced), loading each one's head model.
    void AddSets(std::vector<PopupDesc> sets);
    // Stops the current set and starts the named one at `time` with the phonemes (null: idle)
    // and the named animation of the library (none: empty name or no library); an unknown name
    // leaves no set current. The phonemes must live until StopCurrent.
    void Show(float time, const std::string& name, const std::vector<Phoneme>* phonemes,
              const std::string& animation = {});
    void StopCurrent();
    // The mission's animations the heads play (null: none). Must outlive its use.
    void SetAnimations(AnimationLibrary* animations) { animations_ = animations; }

    // The current set's head, drawn within the screen's frame (`screenCamera`, which has a
    // renderer) into `port` of the screen. Nothing without a current head.
    void DrawCurrent(SgCamera& screenCamera, const SgRenderer::Rect& port) const;

    PopupSet* GetCurrent() const { return current_; }
    PopupSet* Find(const std::string& name) const;
    std::size_t GetSetCount() const { return sets_.size(); }

private:
    std::map<std::string, std::unique_ptr<PopupSet>> sets_;
    PopupSet* current_ = nullptr;
    AnimationLibrary* animations_ = nullptr;
};
