#pragma once
// The screens the game has, made by index for the screen manager.

#include <cstdint>
#include <memory>

class GameScene;
class SceneManager;

// The screen of an index (1 to 23); null for a screen the game does not have yet.
std::unique_ptr<GameScene> CreateScreen(std::int32_t index, SceneManager& manager);
