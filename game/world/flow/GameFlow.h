#pragma once
// GameFlow: one of the two ways the game runs (the menus or a mission). The front-end module keeps
// both for the whole run, enters one, calls its per-frame and drawing operations once per frame,
// and leaves it when the screens switch between the menus and a mission.

#include <cstdint>

class GameFlow {
public:
    // The keys under which the front-end module keeps the flows.
    static constexpr std::int32_t kMissionFlowKey = 0;
    static constexpr std::int32_t kFrontEndFlowKey = 1;

    GameFlow() = default;
    virtual ~GameFlow() = default;
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    // Loads what lives as long as the flow (nothing by default).
    virtual void LoadData() {}
    virtual void UnloadData() {}
    // Sets the entered flag.
    virtual void Enter() { entered_ = true; }
    // Asked once per frame until it answers true (done); the module then enters the next flow.
    virtual bool Leave() { return true; }
    virtual void Update() {}
    virtual void Render() {}

    bool IsEntered() const { return entered_; }

protected:
    void SetEntered(bool entered) { entered_ = entered; }

private:
    bool entered_ = true;
};
