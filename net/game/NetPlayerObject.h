#pragma once
// The one replicated object of the game: a player's control inputs (two axes), the game time, two
// switches and the chosen difficulty, carried from one client to the other by ghosting. The local
// player's record is the connection's scope object; the partner's arrives as a ghost and is handed
// to the game through the connection's player-object listener.

#include <cstdint>
#include <memory>

#include "net/NetObject.h"

class TGStream;

namespace HNet {
class GhostConnection;
class NetClassRep;
}  // namespace HNet

class NetPlayerObject;

// What a connection tells about player objects: a player object's ghost arrived on it, and its
// scope object runs its scope query (which replaces putting the object itself in scope). The game
// side implements it; a connection without a listener does nothing for either.
class NetPlayerObjectListener {
public:
    virtual void OnPlayerGhostAdded(HNet::GhostConnection& connection, NetPlayerObject& object) = 0;
    virtual void OnPlayerScopeQuery(HNet::GhostConnection& connection, NetPlayerObject& object) = 0;

protected:
    ~NetPlayerObjectListener() = default;
};

// The mix-in a connection class derives from to carry its player-object listener (a plain
// pointer: whoever sets it clears it before it goes away).
class NetPlayerObjectHost {
public:
    NetPlayerObjectListener* playerObjectListener() const { return listener_; }
    void setPlayerObjectListener(NetPlayerObjectListener* listener) { listener_ = listener; }

protected:
    ~NetPlayerObjectHost() = default;

private:
    NetPlayerObjectListener* listener_ = nullptr;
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
    void setInputAxes(float x, float y);
    // 0..3 only (others are ignored); marks the difficulty when it changed.
    void setDifficulty(std::int32_t difficulty);
    // Held to 0..480 seconds (non-finite: 0). The time travels with every update.
    void setGameTime(float seconds);
    // Mark their group when changed.
    void setFirstSwitch(bool on);
    void setSecondSwitch(bool on);

    float getGameTime() const { return gameTime_; }
    float getAxisX() const { return axisX_; }
    float getAxisY() const { return axisY_; }
    std::int32_t getDifficulty() const { return difficulty_; }
    bool getFirstSwitch() const { return firstSwitch_ != 0; }
    bool getSecondSwitch() const { return secondSwitch_ != 0; }
    // The groups every unpack so far has brought.
    std::uint32_t getReceivedGroups() const { return receivedGroups_; }

    // From now on each pack also writes the sent state to the stream (owned; null stops it):
    // game time, axis X, axis Y as floats, the two switches as bytes, the difficulty as 32 bits.
    void setRecordingStream(std::unique_ptr<TGStream> stream);

    // Sets the ghostable flag again and tells the connection's listener of the new ghost.
    bool onGhostAdd(HNet::GhostConnection* connection) override;
    // The connection's listener answers the scope query instead of the object itself.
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
