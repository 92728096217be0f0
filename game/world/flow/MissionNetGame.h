#pragma once
// MissionNetGame: the game side as the network front sees it: the settings of Globals, the mission
// flow and the world it runs. Server messages reach the world only while a mission runs; without
// one they change nothing. Main thread only.

#include <cstdint>

#include "net/game/NetHandlerHooks.h"

class Globals;
class MissionFlow;
class Region;

class MissionNetGame : public NetGame {
public:
    // The client is always the world's first player (place 0); the server names the other one.
    static constexpr std::int32_t kLocalPlayerNumber = 0;

    // Both must outlive it.
    MissionNetGame(Globals& globals, MissionFlow& flow) : globals_(globals), flow_(flow) {}
    virtual ~MissionNetGame() = default;

    // --- Settings ---
    const char* GetServerAddress() override;
    const char* GetServerPublicKey() override;
    // Set by the front-end module from "config.cfg"; false until then.
    bool GetShowWebCamSetting() override { return showWebCam_; }
    void SetShowWebCamSetting(bool show) { showWebCam_ = show; }
    void SetPartnered(bool partnered) override;

    // --- Mission flow ---
    std::int32_t GetLocalPlayerNumber() override { return kLocalPlayerNumber; }
    // Taken as the partner's ship type of the next mission.
    void SetPartnerCraft(std::int32_t craft) override;
    bool IsMissionRunning() override;
    void SetServerStartedGame() override;
    // The flag asks for the latency correction, which the network front has already added.
    void StartSynchronizedClock(float serverTime, bool flag) override;
    void AdjustClockRate(float serverTime) override;

    // --- World ---
    NetPlayerObject* GetLocalPlayerObject() override;
    void OnRemotePlayer(HNet::GhostConnection* connection, NetPlayerObject* object) override;
    void AttachConnection(GameConnection* connection) override;
    void DestroyMissionObject(std::int32_t partner, std::uint16_t handle) override;
    void GrabObject(std::int32_t partner, std::uint16_t handle) override;
    void ApplyPowerup(std::int32_t partner, std::int32_t kind, std::int32_t amount, float duration) override;
    void DestroyComponent(std::uint16_t handle, std::int32_t index, std::int32_t partner) override;
    void ApplyScoreDeduction(std::int32_t partner, std::int32_t amount) override;
    void TriggerCommandActions(float time, std::uint16_t handle, std::uint8_t value) override;
    void CreateBatteries(TGStream& stream) override;
    void FireRemoteProjectile(TGStream& stream) override;

private:
    // The world of a running mission, or null.
    Region* World() const;

    Globals& globals_;
    MissionFlow& flow_;
    bool showWebCam_ = false;
};
