/*
 * Turns network-front calls into actions on the mission flow and its world, and reads the server
 * settings from Globals. Most world messages go through World(), which gives the world only while
 * the flow is entered, so messages that arrive outside a mission are dropped. The player and
 * connection hooks use the flow's loaded world directly. Streamed messages are copied into a byte
 * buffer before the world reads them.
 */
#include "game/world/flow/MissionNetGame.h"

#include <vector>

#include "framework/files/TGStream.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/PlayerObj.h"
#include "net/game/NetPlayerObject.h"

namespace {

// A world message is far smaller; a longer one is cut here and refused by its reader.
constexpr std::size_t kMaxMessageBytes = 65536;

// The rest of a message from the stream over its received bytes.
std::vector<std::uint8_t> Remaining(TGStream& stream) {
    // Reads 256-byte chunks until the stream returns zero or a negative count; the size cap is
    // checked before each read.
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[256];
    while (bytes.size() < kMaxMessageBytes) {
        const std::int32_t read = stream.Read(chunk, sizeof chunk);
        if (read <= 0) {
            break;
        }
        // Only the bytes actually read are appended, so a short last chunk adds nothing extra.
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    return bytes;
}

}  // namespace

const char* MissionNetGame::GetServerAddress() { return globals_.serverIP; }

const char* MissionNetGame::GetServerPublicKey() { return globals_.serverPublicKey; }

void MissionNetGame::SetPartnered(bool partnered) {
    globals_.partnered = partnered;
    // The partner's record arrives as a ghost and steers the second craft, which a game with a
    // partner must load.
    if (partnered) {
        globals_.createSecondPlayer = true;
    }
}

void MissionNetGame::SetPartnerCraft(std::int32_t craft) {
    // Craft numbers outside 0 to 5 are ignored, and the partner keeps its type; the local type is
    // passed back unchanged.
    if (craft >= 0 && craft <= 5) {
        flow_.SetShipTypes(flow_.GetLocalShipType(), craft);
    }
}

// A loaded world gets nothing from the calls that use this until the flow is entered.
Region* MissionNetGame::World() const { return flow_.IsEntered() ? flow_.GetWorld() : nullptr; }

bool MissionNetGame::IsMissionRunning() { return World() != nullptr; }

void MissionNetGame::SetServerStartedGame() {
    if (Region* world = World()) {
        world->SetServerStarted(true);
    }
}

void MissionNetGame::StartSynchronizedClock(float serverTime, bool) {
    if (World() != nullptr) {
        flow_.StartSynchronizedClock(serverTime);
    }
}

void MissionNetGame::AdjustClockRate(float serverTime) {
    if (World() != nullptr) {
        flow_.AdjustClockRate(serverTime);
    }
}

NetPlayerObject* MissionNetGame::GetLocalPlayerObject() {
    // Skips the entered check, so the local player's net object is available as soon as a world is
    // loaded; null without a world or local player.
    const Region* world = flow_.GetWorld();
    const PlayerObj* local = world != nullptr ? world->GetLocalPlayer() : nullptr;
    return local != nullptr ? local->GetOwnedNetPlayerObject() : nullptr;
}

void MissionNetGame::OnRemotePlayer(HNet::GhostConnection*, NetPlayerObject* object) {
    // Attaches to any loaded world, entered or not; with no world the object is attached nowhere.
    if (Region* world = flow_.GetWorld()) {
        world->AttachRemotePlayer(object);
    }
}

void MissionNetGame::AttachConnection(GameConnection* connection) {
    if (Region* world = flow_.GetWorld()) {
        world->AttachConnection(connection);
    }
}

void MissionNetGame::DestroyMissionObject(std::int32_t partner, std::uint16_t handle) {
    if (Region* world = World()) {
        world->DestroyMissionObject(partner, handle);
    }
}

void MissionNetGame::GrabObject(std::int32_t partner, std::uint16_t handle) {
    if (Region* world = World()) {
        world->GrabObject(partner, handle);
    }
}

void MissionNetGame::ApplyPowerup(std::int32_t partner, std::int32_t kind, std::int32_t amount, float duration) {
    if (Region* world = World()) {
        world->ApplyPowerup(partner, kind, amount, duration);
    }
}

void MissionNetGame::DestroyComponent(std::uint16_t handle, std::int32_t index, std::int32_t partner) {
    if (Region* world = World()) {
        world->DestroyComponent(handle, index, partner);
    }
}

void MissionNetGame::ApplyScoreDeduction(std::int32_t partner, std::int32_t amount) {
    if (Region* world = World()) {
        world->ApplyScoreDeduction(partner, amount);
    }
}

void MissionNetGame::TriggerCommandActions(float time, std::uint16_t handle, std::uint8_t value) {
    if (Region* world = World()) {
        world->TriggerCommandActions(time, handle, value);
    }
}

void MissionNetGame::CreateBatteries(TGStream& stream) {
    // The stream is read only inside a running mission; otherwise its bytes are left unread.
    if (Region* world = World()) {
        const std::vector<std::uint8_t> bytes = Remaining(stream);
        world->CreateBatteries(bytes);
    }
}

void MissionNetGame::FireRemoteProjectile(TGStream& stream) {
    if (Region* world = World()) {
        const std::vector<std::uint8_t> bytes = Remaining(stream);
        world->FireRemoteProjectile(bytes);
    }
}
