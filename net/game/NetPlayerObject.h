#pragma once
// The one replicated object of the game: a player's control inputs (two axes), the game time, two
// switches and the chosen difficulty, carried from one client to the other by ghosting. The local
// player's record is the connection's scope object; the partner's arrives as a ghost and is handed
// to the game through the connection's ghost-added callback.

#include <cstdint>
#include <memory>

#include "net/NetObject.h"

class TGStream;

namespace HNet {
class GhostConnection;
class NetClassRep;
}  // namespace HNet

class NetPlayerObject;

// What a connection offers a player object: a function called when a player object's ghost
// arrives on it, and one that replaces the scope query of its scope object. Each has a context
// handed back to it; null functions do nothing. The game connection carries these.
struct NetPlayerObjectCallbacks {
    using GhostAdded = void (*)(HNet::GhostConnection* connection, NetPlayerObject* object, void* context);
    using ScopeQuery = void (*)(HNet::GhostConnection* connection, NetPlayerObject* object, void* context);
    GhostAdded ghostAdded = nullptr;
    void* ghostAddedContext = nullptr;
    ScopeQuery scopeQuery = nullptr;
    void* scopeQueryContext = nullptr;
};

// The mix-in a connection class derives from to carry the callbacks.
class NetPlayerObjectHost {
public:
    NetPlayerObjectCallbacks& playerObjectCallbacks() { return callbacks_; }

protected:
    ~NetPlayerObjectHost() = default;

private:
    NetPlayerObjectCallbacks callbacks_;
};

class NetPlayerObject : public HNet::NetObject {
public:
    // The state groups (dirty bits).
    enum StateGroup : std::uint32_t {
        AxesMask = 1,
        FirstSwitchMask = 2,
        SecondSwitchMask = 4,
        DifficultyMask = 8,
    };
    static constexpr float kMaxGameTime = 480.0f;
    static constexpr const char* kClassName = "NetPlayerObject";

    // Registers the class (group 0, object, version 0) once and numbers the class tables.
    static HNet::NetClassRep* registerClass();

    // Everything cleared; ghostable.
    NetPlayerObject();

    HNet::NetClassRep* getClassRep() const override;

    // Each value held to -1..1, a non-finite one becomes 0; marks the axes when either changed.
    void SetInputAxes(float x, float y);
    // 0..3 only (others are ignored); marks the difficulty when it changed.
    void SetDifficulty(std::int32_t difficulty);
    // Held to 0..480 seconds (non-finite: 0). The time travels with every update.
    void SetGameTime(float seconds);
    // Mark their group when changed.
    void SetFirstSwitch(bool on);
    void SetSecondSwitch(bool on);

    float GetGameTime() const { return gameTime_; }
    float GetAxisX() const { return axisX_; }
    float GetAxisY() const { return axisY_; }
    std::int32_t GetDifficulty() const { return difficulty_; }
    bool GetFirstSwitch() const { return firstSwitch_ != 0; }
    bool GetSecondSwitch() const { return secondSwitch_ != 0; }
    // The groups every unpack so far has brought.
    std::uint32_t GetReceivedGroups() const { return receivedGroups_; }

    // From now on each pack also writes the sent state to the stream (owned; null stops it):
    // game time, axis X, axis Y as floats, the two switches as bytes, the difficulty as 32 bits.
    void SetRecordingStream(std::unique_ptr<TGStream> stream);

    // Sets the ghostable flag again and hands the ghost to the connection's ghost-added callback.
    bool onGhostAdd(HNet::GhostConnection* connection) override;
    // The connection's scope-query callback replaces putting the object itself in scope.
    void performScopeQuery(HNet::GhostConnection* connection) override;
    // Time (16 bits), then each group behind a flag: axes (two 16-bit signed unit floats), the
    // switches (a flag each), the difficulty (2 bits). Answers 0: nothing left to send.
    std::uint32_t packUpdate(HNet::GhostConnection* connection, std::uint32_t updateMask,
                             HNet::BitStream* stream) override;
    void unpackUpdate(HNet::GhostConnection* connection, HNet::BitStream* stream) override;

protected:
    ~NetPlayerObject() override;

private:
    std::unique_ptr<TGStream> recording_;
    std::uint32_t receivedGroups_ = 0;
    float gameTime_ = 0.0f;
    float axisX_ = 0.0f;
    float axisY_ = 0.0f;
    std::int32_t difficulty_ = 0;
    std::uint8_t firstSwitch_ = 0;
    std::uint8_t secondSwitch_ = 0;
};
