/*
 * Implements the replicated player record. The setters clamp or reject their input and mark a
 * dirty group only when the stored value really changes. packUpdate always writes the game time,
 * then writes each group behind a flag, and unpackUpdate reads them back in exactly that order
 * while noting which groups arrived. Ghost arrival and scope queries go to the listener of a
 * connection that is a NetPlayerObjectHost. An optional recording stream gets a copy of the whole
 * state on each pack.
 */
#include "net/game/NetPlayerObject.h"

#include <algorithm>
#include <cmath>

#include "framework/files/TGStream.h"
#include "net/BitStream.h"
#include "net/GhostConnection.h"
#include "net/NetClassRep.h"

namespace {

// The finite check comes first so that NaN and infinities never reach std::clamp: Clamp(INFINITY,
// -1, 1) gives 0, not 1.
float Clamp(float value, float low, float high) {
    if (!std::isfinite(value)) {
        return 0.0f;
    }
    return std::clamp(value, low, high);
}

// The dynamic_cast gives null for a connection that does not derive from the mix-in, so such a
// connection gets no callbacks.
NetPlayerObjectListener* ListenerOf(HNet::GhostConnection* connection) {
    auto* host = dynamic_cast<NetPlayerObjectHost*>(connection);
    return host != nullptr ? host->playerObjectListener() : nullptr;
}

}  // namespace

HNet::NetClassRep* NetPlayerObject::registerClass() {
    // An already registered class is returned as it is, so calling this again neither registers
    // twice nor runs initialize again.
    if (HNet::NetClassRep* found = HNet::NetClassRep::findClass(kClassName); found != nullptr) {
        return found;
    }
    HNet::NetClassRep* rep = HNet::NetClassRep::registerClass<NetPlayerObject>(kClassName, HNet::NetClassGroupGameMask,
                                                                               HNet::NetClassTypeObject, 0);
    HNet::NetClassRep::initialize();
    return rep;
}

NetPlayerObject::NetPlayerObject() { setNetFlags(getNetFlags() | Ghostable); }

NetPlayerObject::~NetPlayerObject() = default;

HNet::NetClassRep* NetPlayerObject::getClassRep() const { return HNet::NetClassRep::findClass(kClassName); }

void NetPlayerObject::setInputAxes(float x, float y) {
    x = Clamp(x, -1.0f, 1.0f);
    y = Clamp(y, -1.0f, 1.0f);
    // The comparison is made after clamping, so setInputAxes(2, 0) with axisX_ already 1 and
    // axisY_ 0 marks nothing.
    if (x != axisX_ || y != axisY_) {
        axisX_ = x;
        axisY_ = y;
        markDirtyBits(AxesMask);
    }
}

void NetPlayerObject::setDifficulty(std::int32_t difficulty) {
    // A value outside the range and a repeat of the current value both leave the dirty bits
    // untouched.
    if (difficulty < 0 || difficulty > 3 || difficulty == difficulty_) {
        return;
    }
    difficulty_ = difficulty;
    markDirtyBits(DifficultyMask);
}

// Nothing is marked here because packUpdate writes the time on every update anyway.
void NetPlayerObject::setGameTime(float seconds) { gameTime_ = Clamp(seconds, 0.0f, kMaxGameTime); }

void NetPlayerObject::setFirstSwitch(bool on) {
    // static_cast of a bool gives 0 or 1, which matches the stored byte.
    if (static_cast<std::uint8_t>(on) != firstSwitch_) {
        firstSwitch_ = on ? 1 : 0;
        markDirtyBits(FirstSwitchMask);
    }
}

void NetPlayerObject::setSecondSwitch(bool on) {
    if (static_cast<std::uint8_t>(on) != secondSwitch_) {
        secondSwitch_ = on ? 1 : 0;
        markDirtyBits(SecondSwitchMask);
    }
}

void NetPlayerObject::setRecordingStream(std::unique_ptr<TGStream> stream) { recording_ = std::move(stream); }

bool NetPlayerObject::onGhostAdd(HNet::GhostConnection* connection) {
    if (!NetObject::onGhostAdd(connection)) {
        return false;
    }
    // The ghost can be ghosted on in its turn (a server relays a partner's inputs this way).
    setNetFlags(getNetFlags() | Ghostable);
    if (NetPlayerObjectListener* listener = ListenerOf(connection); listener != nullptr) {
        listener->OnPlayerGhostAdded(*connection, *this);
    }
    return true;
}

void NetPlayerObject::performScopeQuery(HNet::GhostConnection* connection) {
    if (NetPlayerObjectListener* listener = ListenerOf(connection); listener != nullptr) {
        listener->OnPlayerScopeQuery(*connection, *this);
    }
}

std::uint32_t NetPlayerObject::packUpdate(HNet::GhostConnection* connection, std::uint32_t updateMask,
                                          HNet::BitStream* stream) {
    // The time travels as a fraction of kMaxGameTime, so 240 s is sent as 0.5.
    stream->putUnitFloat(gameTime_ / kMaxGameTime, 16);
    // putFlag returns the flag it wrote, so a group's data follows only when its bit is in the
    // mask.
    if (stream->putFlag((updateMask & AxesMask) != 0)) {
        stream->putSignedUnitFloat(axisX_, 16);
        stream->putSignedUnitFloat(axisY_, 16);
    }
    if (stream->putFlag((updateMask & FirstSwitchMask) != 0)) {
        stream->putFlag(firstSwitch_ != 0);
    }
    if (stream->putFlag((updateMask & SecondSwitchMask) != 0)) {
        stream->putFlag(secondSwitch_ != 0);
    }
    if (stream->putFlag((updateMask & DifficultyMask) != 0)) {
        // Two bits hold exactly 0..3, the range setDifficulty enforces.
        stream->putInt(static_cast<std::uint32_t>(difficulty_), 2);
    }
    // The record takes every field whatever the mask is, so it holds the full state at each pack.
    if (recording_) {
        recording_->WriteFloat(gameTime_);
        recording_->WriteFloat(axisX_);
        recording_->WriteFloat(axisY_);
        recording_->WriteChar(static_cast<char>(firstSwitch_));
        recording_->WriteChar(static_cast<char>(secondSwitch_));
        recording_->WriteInt(difficulty_);
    }
    return 0;
}

void NetPlayerObject::unpackUpdate(HNet::GhostConnection* connection, HNet::BitStream* stream) {
    // A group whose flag is clear keeps its previous value.
    gameTime_ = stream->getUnitFloat(16) * kMaxGameTime;
    if (stream->getFlag()) {
        axisX_ = stream->getSignedUnitFloat(16);
        axisY_ = stream->getSignedUnitFloat(16);
        // receivedGroups_ only ever gains bits here.
        receivedGroups_ |= AxesMask;
    }
    if (stream->getFlag()) {
        firstSwitch_ = stream->getFlag() ? 1 : 0;
        receivedGroups_ |= FirstSwitchMask;
    }
    if (stream->getFlag()) {
        secondSwitch_ = stream->getFlag() ? 1 : 0;
        receivedGroups_ |= SecondSwitchMask;
    }
    if (stream->getFlag()) {
        difficulty_ = static_cast<std::int32_t>(stream->getInt(2));
        receivedGroups_ |= DifficultyMask;
    }
}
