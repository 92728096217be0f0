#pragma once
// PlayerObj: the craft of a player: a component object named "Player" that rides with the camera,
// carries player weapons and keeps the player's score in its statistics record.

#include <cstdint>

#include "game/world/ComponentObj.h"

class PlayerObj : public ComponentObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8016;
    static constexpr const char* kName = "Player";

    // Named "Player", without a statistics record.
    explicit PlayerObj(std::uint32_t objectId = 0);
    explicit PlayerObj(ObjStats* stats);

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || ComponentObj::IsA(typeId); }
    const char* GetClassName() const override { return "PlayerObj"; }

    // The player's record in the world (not owned): the score, then the counters.
    void SetStatistics(std::int32_t* record) { statistics_ = record; }
    std::int32_t* GetStatistics() const { return statistics_; }
    // Adds to the record's score, held within the 32-bit range; nothing without a record.
    void AddScore(std::int32_t amount);
    // The record's score; 0 without a record.
    std::int32_t GetScore() const { return statistics_ != nullptr ? statistics_[0] : 0; }

private:
    std::int32_t* statistics_ = nullptr;
};
