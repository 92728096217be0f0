#include "game/screens/hud/PopupManager.h"

#include "framework/trace/TGTrace.h"

bool PopupManager::Load(const char* fileName) {
    std::vector<PopupDesc> sets;
    if (!PopupFile::ReadFile(fileName, sets)) {
        TGTRACE(TGTRACE_GAME_GENERAL, "Popups: %s not read\n", fileName != nullptr ? fileName : "(none)");
        return false;
    }
    AddSets(std::move(sets));
    return true;
}

void PopupManager::AddSets(std::vector<PopupDesc> sets) {
    for (PopupDesc& desc : sets) {
        auto set = std::make_unique<PopupSet>();
        set->mouth.SetGrid(desc.cellWidth, desc.cellHeight, kDefaultMouthTexture, kDefaultMouthTexture);
        set->mouth.SetMouthShapes(desc.chinDegrees);
        set->mouth.SetMappings(desc.mappings);
        set->desc = std::move(desc);
        if (current_ != nullptr && current_->desc.name == set->desc.name) {
            StopCurrent();
        }
        sets_[set->desc.name] = std::move(set);
    }
}

void PopupManager::UpdateCurrent(float time) {
    if (current_ != nullptr) {
        current_->mouth.Step(time);
    }
}

void PopupManager::Clear() {
    StopCurrent();
    sets_.clear();
}

PopupManager::PopupSet* PopupManager::Find(const std::string& name) const {
    const auto found = sets_.find(name);
    return found != sets_.end() ? found->second.get() : nullptr;
}

void PopupManager::Show(float time, const std::string& name, const std::vector<Phoneme>* phonemes) {
    StopCurrent();
    current_ = Find(name);
    if (current_ != nullptr) {
        current_->mouth.Start(time, phonemes);
    }
}

void PopupManager::StopCurrent() {
    if (current_ != nullptr) {
        current_->mouth.Stop();
        current_ = nullptr;
    }
}
