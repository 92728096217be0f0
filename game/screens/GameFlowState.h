#pragma once
// GameFlowState: what the front-end module needs of a game-flow state (the front end's menus, the
// mission): made ready once, started when it becomes current, asked whether it may be replaced,
// stepped while nothing waits and every frame, drawn, and left at shut-down.

class GameFlowState {
public:
    virtual ~GameFlowState() = default;
    // Once, before the state is registered.
    virtual void Initialise() {}
    // The state became current.
    virtual void Start() = 0;
    // True when another state may replace it now.
    virtual bool IsReadyToLeave() = 0;
    // Runs each frame while no other state waits.
    virtual void IdleStep() {}
    // Runs each frame while current.
    virtual void FrameStep() = 0;
    // Draws the frame while current.
    virtual void Render() {}
    // At shut-down, before the state is deleted.
    virtual void Leave() {}
};
