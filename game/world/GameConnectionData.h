#pragma once
// GameConnectionData: a small record of two 32-bit words that the type-id factory can make.

#include <cstdint>

#include "framework/core/TGObject.h"

class GameConnectionData : public TGObject {
public:
    static constexpr std::int32_t TYPE_ID = 0x8007;

    // Both words 0.
    explicit GameConnectionData(std::uint32_t objectId = 0) : TGObject(objectId) {}

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    // Its own id and TGObject's only: it is no event and no handler.
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGObject::IsA(typeId); }
    const char* GetClassName() const override { return "GameConnectionData"; }
    // Writes the TGObject fields; reading reads nothing and succeeds (the TGObject forms).

    std::int32_t first = 0;
    std::int32_t second = 0;
};
