#include "game/screens/ScreenFactory.h"

#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"

std::unique_ptr<GameScene> CreateScreen(std::int32_t index, SceneManager& manager) {
    switch (index) {
        default:
            return nullptr;
    }
}
