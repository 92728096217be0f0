/*
 * Drives one particle system. Each step ages and moves the live particles, runs the modifier and
 * collider chains on them, emits new ones from the emitter and renews the data's bound. Particles
 * are records in an array sized to the data's vertex count. Records below liveCount_ are live, and
 * each one's vertexIndex names its slot in the particle data. Removal moves the last record into
 * the gap. Update scales the time, runs a pre-roll after a reset and then one UpdateSystem step.
 * ComputeStaticBound replays the system on scratch copies to bound the whole key range.
 * PostLinkObject fits the records to the data after loading.
 */
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/core/math/SgMath.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/math/SgRandom.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/particle/SgParticleBatchPass.h"
#include "engine/geometry/particle/SgParticleCollider.h"
#include "engine/geometry/particle/SgParticleModifier.h"
#include "engine/geometry/particle/SgParticleRotation.h"
#include "engine/geometry/particle/SgParticles.h"
#include "engine/geometry/particle/SgRotatingParticles.h"

namespace {

constexpr std::uint32_t kStaticBoundVersion = 0x0303000F;  // 3.3.0.15
constexpr float kPreRollStep = 0.033333335f;               // 1/30 s
constexpr float kInvRandMax = 3.051851e-05f;               // 1/32767

using SgVec3::Length;

// A rotation that carries +z onto the unit vector `u`.
SgMatrix3x3 RotationFromZ(const SgVector3& u) {
    // For unit u, s = |z x u|, the sine of the angle between +z and u.
    const float s = std::sqrt(u.x * u.x + u.y * u.y);
    if (s == 0.0f) {
        // When u lies on the z axis the cross product vanishes. +z needs no turn; -z takes the
        // negated identity, which also carries +z onto -z.
        return u.z >= 0.0f ? SgMatrix3x3::IDENTITY : SgMatrix3x3::IDENTITY.MultiplyScalar(-1.0f);
    }
    // Rodrigues' form about k = (z x u) / |z x u|, with cos = u.z and sin = s.
    const float kx = -u.y / s;
    const float ky = u.x / s;
    const float c = u.z;
    const float t = 1.0f - c;
    return SgMatrix3x3(c + t * kx * kx, t * kx * ky, s * ky,   //
                       t * kx * ky, c + t * ky * ky, -s * kx,  //
                       -s * ky, s * kx, c);
}

template <class Chain>
void ForgetController(Chain* head, SgParticleSystemController* controller) {
    // Clears only links that point back at `controller`, so a modifier attached to another
    // controller keeps its pointer.
    for (SgParticleModifier* m = head; m != nullptr; m = m->GetNext()) {
        if (m->GetController() == controller) {
            m->SetController(nullptr);
        }
    }
}

}  // namespace

SgParticleSystemController::SgParticleSystemController() = default;

SgParticleSystemController::~SgParticleSystemController() {
    // The links may outlive the controller when they are held elsewhere, so their back-pointers
    // are cleared to stop them pointing at a destroyed object.
    ForgetController(modifiers_.Get(), this);
    // Colliders are modifiers, so the same walk clears the collider chain.
    ForgetController(static_cast<SgParticleModifier*>(colliders_.Get()), this);
}

void SgParticleSystemController::SetEmitter(SgAVObject* emitter) { emitter_ = emitter; }
void SgParticleSystemController::SetCompanion(SgObject* companion) { companion_ = companion; }
void SgParticleSystemController::SetModifiers(SgParticleModifier* head) { modifiers_ = head; }
void SgParticleSystemController::SetColliders(SgParticleCollider* head) { colliders_ = head; }

// --- Particles ---------------------------------------------------------------------------------

SgParticleRecord* SgParticleSystemController::FirstParticle() {
    // The cursor points past the returned record. RemoveParticle lowers it, so the record moved
    // into a removed one's place is visited next. Example: live 3, record 0 dies: record 2 moves
    // to 0, live becomes 2, cursor becomes 0, and NextParticle returns the moved record.
    cursor_ = 1;
    return liveCount_ > 0 ? &records_[0] : nullptr;
}

SgParticleRecord* SgParticleSystemController::NextParticle() {
    if (cursor_ >= liveCount_) {
        return nullptr;
    }
    return &records_[cursor_++];
}

void SgParticleSystemController::ClearParticles() {
    liveCount_ = 0;
    if (SgParticlesData* data = GetParticlesData()) {
        data->SetActiveVertexCount(0);
    }
    // The next Update pre-rolls from the emit start time.
    resetPending_ = true;
}

SgParticlesData* SgParticleSystemController::FindParticlesData() const {
    // Looks the data up through the target at each call.
    const auto* target = SgDynamicCast<SgParticles>(GetTarget());
    return target != nullptr ? target->GetParticlesData() : nullptr;
}

void SgParticleSystemController::AllocateRecords(std::uint16_t capacity) {
    // A capacity of 0 leaves no records, and Update then does nothing.
    records_ = capacity > 0 ? std::make_unique<SgParticleRecord[]>(capacity) : nullptr;
    capacity_ = capacity;
    liveCount_ = 0;
    cursor_ = 0;
}

SgParticleRecord* SgParticleSystemController::EmitParticle(float t, float lastEmission, const SgMatrix3x3& rotation,
                                                           const SgVector3& translation,
                                                           const SgParticleRecord* parent) {
    SgParticlesData* data = GetParticlesData();
    // Refused when there is no data, every record is live, or the data has no free slot.
    if (data == nullptr || liveCount_ >= capacity_ || data->GetActiveVertexCount() >= data->GetVertexCount()) {
        return nullptr;
    }
    float L = lastEmission;
    // A last emission after t means time has looped. It is moved back one key period times the
    // frequency, so t - L stays the time since the last emission. Example: period 10, frequency 1,
    // t 1 and L 9 give L -1 and a window of 2.
    if (L > t) {
        L -= KeyPeriod() * GetFrequency();
    }
    SgParticleRecord& rec = records_[liveCount_];
    // The new particle takes the first slot past the active ones, and the active count grows by
    // one.
    rec.vertexIndex = data->GetActiveVertexCount();
    data->SetActiveVertexCount(static_cast<std::uint16_t>(rec.vertexIndex + 1));
    ++liveCount_;

    SgVector3* vertices = data->GetVertices();
    SgVector3* normals = data->GetNormals();
    SgRGBA* colors = data->GetColors();
    float* sizes = data->GetSizes();
    const std::uint16_t slot = rec.vertexIndex;

    if (parent == nullptr) {
        // Ages spread uniformly over the time since the last emission, so a batch emitted in one
        // step is not all born at the same instant.
        rec.age = (t - L) * SgRandom::Unit();
        // Centred variation: speed 10 with variation 4 gives a speed in 8 to 12.
        const float speed = (SgRandom::Unit() - 0.5f) * params_.speedVariation + params_.speed;
        const float d = SgRandom::Signed() * params_.declinationVariation + params_.declination;
        const float p = SgRandom::Signed() * params_.planarAngleVariation + params_.planarAngle;
        const float sd = std::sin(d);
        // d tilts the direction from +z; p turns it about z.
        SgVector3 velocity = SgVector3(std::cos(p) * sd, std::sin(p) * sd, std::cos(d)) * speed;
        rec.lifeSpan = (SgRandom::Unit() - 0.5f) * params_.lifeSpanVariation + params_.lifeSpan;
        rec.generation = 0;
        rec.rotationAxis = SgVector3(1.0f, 0.0f, 0.0f);
        const float u1 = SgRandom::Unit();
        const float u2 = SgRandom::Unit();
        const float u3 = SgRandom::Unit();
        // A box centred on the origin. Which draw feeds which axis is fixed by the locals above.
        // Changing that order changes every seeded result, static bounds included.
        SgVector3 position((u2 - 0.5f) * params_.emitterWidth, (u1 - 0.5f) * params_.emitterHeight,
                           (u3 - 0.5f) * params_.emitterDepth);
        if (emitter_) {
            // Only with an emitter are velocity and position carried into the target's frame by
            // the placement from ComputeEmitterPlacement.
            velocity = rotation * velocity;
            position = rotation * position + translation;
        }
        rec.velocity = velocity;
        if (vertices != nullptr) {
            vertices[slot] = position;
        }
        if (normals != nullptr) {
            normals[slot] = params_.initialNormal;
        }
        if (colors != nullptr) {
            colors[slot] = params_.initialColor;
        }
        if (sizes != nullptr) {
            // Size 1 here; the drawn size also depends on the data radius set in Update.
            sizes[slot] = 1.0f;
        }
    } else {
        // A spawned child is born at `birth` exactly. SpawnParticles passes the parent's moment of
        // death, so age is the time since then. Example: life span 2, parent age 2.3, no shift:
        // the child's age is 0.3.
        rec.age = t - L;
        const float parentSpeed = Length(parent->velocity);
        // With chaos 0 the child keeps its parent's speed. A draw r scales it by 1 +
        // chaos·r/32767.
        const float speed =
            (static_cast<float>(SgRandom::Next()) * params_.spawnSpeedChaos * kInvRandMax + 1.0f) * parentSpeed;
        // theta opens a cone about the parent's direction, up to chaos·pi wide; phi turns
        // uniformly around that direction.
        const float theta =
            static_cast<float>(SgRandom::Next()) * params_.spawnDirectionChaos * SgMath::PI * kInvRandMax;
        const float phi = static_cast<float>(SgRandom::Next()) * 2.0f * SgMath::PI * kInvRandMax;
        const float st = std::sin(theta);
        const SgVector3 direction(std::cos(phi) * st, std::sin(phi) * st, std::cos(theta));
        // A parent at rest gives a cone about +z.
        const SgVector3 axis = parentSpeed > 0.0f ? parent->velocity * (1.0f / parentSpeed) : SgVector3(0, 0, 1);
        rec.velocity = (RotationFromZ(axis) * direction) * speed;
        rec.lifeSpan = (SgRandom::Unit() - 0.5f) * params_.lifeSpanVariation + params_.lifeSpan;
        rec.generation = static_cast<std::uint16_t>(parent->generation + 1);
        rec.rotationAxis = parent->rotationAxis;
        const std::uint16_t from = parent->vertexIndex;
        if (vertices != nullptr) {
            // Placed where it would be after moving at its own velocity since its birth.
            vertices[slot] = vertices[from] + rec.velocity * rec.age;
        }
        if (normals != nullptr) {
            normals[slot] = normals[from];
        }
        if (colors != nullptr) {
            colors[slot] = colors[from];
        }
        if (sizes != nullptr) {
            sizes[slot] = sizes[from];
        }
    }
    // lastUpdate becomes the birth time, so the first update moves the particle through its whole
    // age.
    rec.lastUpdate = t - rec.age;
    if (modifiers_) {
        // Called after the record and slot are filled, so links can read the slot index.
        modifiers_->InitializeParticle(rec);
    }
    return &rec;
}

void SgParticleSystemController::UpdateParticle(float t, float timeShift, SgParticleRecord& rec,
                                                SgParticlesData& data) {
    // Age grows by the time since the record's last update.
    const float age = t - rec.lastUpdate + rec.age;
    rec.age = age;
    if (age > rec.lifeSpan) {
        if (params_.spawnOnDeath) {
            // Spawning comes before removal, because removal overwrites this record with the last
            // one.
            SpawnParticles(t, t + rec.lifeSpan - age - timeShift, rec);
        }
        RemoveParticle(rec);
        return;
    }
    if (modifiers_) {
        // Modifiers and collider resolution get the time plus the loop shift from UpdateSystem;
        // the shift is 0 when time has not looped.
        modifiers_->ApplyToParticle(t + timeShift, rec);
    }
    // hitTime marks where the straight move starts. Without a collision it is lastUpdate, so the
    // move covers the whole elapsed span. Example: lastUpdate 1, t 1.5 and velocity (0, 0, 2) move
    // the particle 1 unit.
    float hitTime = t;
    if (colliders_) {
        if (SgParticleCollider* hit = colliders_->FindCollision(rec.lastUpdate, hitTime, rec)) {
            // A false result ends this update before the position and lastUpdate are touched.
            if (!hit->ResolveCollision(t + timeShift, rec)) {
                return;
            }
        } else {
            hitTime = rec.lastUpdate;
        }
    } else {
        hitTime = rec.lastUpdate;
    }
    if (SgVector3* vertices = data.GetVertices()) {
        // With a collision the move covers only t - hitTime, with the velocity the collider left.
        vertices[rec.vertexIndex] += rec.velocity * (t - hitTime);
    }
    rec.lastUpdate = t;
}

void SgParticleSystemController::RemoveParticle(SgParticleRecord& rec) {
    if (liveCount_ == 0) {
        return;
    }
    --liveCount_;
    if (SgParticlesData* data = GetParticlesData()) {
        // The data is told first, by slot, so it moves its own last slot into this one.
        data->RemoveParticle(rec.vertexIndex);
    }
    SgParticleRecord& last = records_[liveCount_];
    if (&rec != &last) {
        // The whole record moves except its slot, which stays with the record (the data moved
        // the last slot's vertex into it), so the moved particle keeps its own axis and times.
        const std::uint16_t slot = rec.vertexIndex;
        rec = last;
        rec.vertexIndex = slot;
    }
    // Lets NextParticle return the record just moved into this place.
    if (cursor_ > 0) {
        --cursor_;
    }
}

namespace {
// Room for the children of a step's own births in a small system.
constexpr std::uint32_t kSpawnSlack = 64;
}  // namespace

void SgParticleSystemController::SpawnParticles(float t, float birth, const SgParticleRecord& parent) {
    // Children of the last allowed generation spawn nothing.
    if (parent.generation >= params_.spawnGenerations) {
        return;
    }
    // Spawning goes ahead when the unit draw does not exceed percentageSpawned.
    if (SgRandom::Unit() > params_.percentageSpawned) {
        return;
    }
    std::uint32_t k = params_.spawnMultiplier;
    // Capped to the free records. Example: capacity 100, live 98 and multiplier 5 give 2.
    // EmitParticle may still make fewer when the data runs out of slots.
    if (liveCount_ + k > capacity_) {
        k = static_cast<std::uint32_t>(capacity_ - liveCount_);
    }
    // The per-step budget set in UpdateSystem limits chains of deaths and spawns within one step.
    k = std::min(k, spawnBudget_);
    spawnBudget_ -= k;
    // The parent may be the record that the first child is written behind; children read it
    // before anything moves, and removal happens only after spawning.
    const SgParticleRecord parentCopy = parent;
    for (std::uint32_t i = 0; i < k; ++i) {
        // Identity placement, since children are placed from the parent's slot, which is already
        // in the data's frame.
        EmitParticle(t, birth, SgMatrix3x3::IDENTITY, SgVector3::ZERO, &parentCopy);
    }
}

// --- Update ----------------------------------------------------------------------------------

void SgParticleSystemController::Update(float time) {
    // Skipped while inactive, or at an unchanged time unless an update is forced.
    if (!IsActive() || (!IsUpdateForced() && time == GetLastTime())) {
        return;
    }
    const float scaled = ComputeScaledTime(time);
    SgParticlesData* data = GetParticlesData();
    if (data == nullptr || !records_) {
        return;
    }
    // Time running backwards with resetOnLoop set starts the system over.
    if (time < lastUpdateTime_ && params_.resetOnLoop) {
        ClearParticles();
    }
    if (auto* companion = SgDynamicCast<SgTimeController>(companion_.Get())) {
        companion->Update(scaled);
    }
    // Set at every update, so an edit of initialSize shows at the next one.
    data->SetRadius(params_.initialSize);
    if (resetPending_) {
        PreRoll(scaled);
    }
    UpdateSystem(scaled);
}

void SgParticleSystemController::PreRoll(float scaled) {
    float start = params_.emitStartTime;
    // The pre-roll replays the time from the emit start so that a reset system appears already
    // running.
    lastUpdateTime_ = start;
    const float period = KeyPeriod();
    // Wrapping by a period that is not a positive finite number would never end. The wrap leaves
    // scaled - start in (0, period], jumping over whole periods at once.
    if (std::isfinite(period) && period > 0.0f && scaled - start > period) {
        // Skips whole periods in one jump. Example: start 0, period 2, scaled 7.5: periods =
        // ceil(3.75) - 1 = 3, so start becomes 6 and leaves 1.5. The two small loops fix float
        // rounding on either side.
        const double periods = std::ceil((static_cast<double>(scaled) - start) / period) - 1.0;
        start = static_cast<float>(start + periods * period);
        for (int i = 0; i < 4 && scaled - start > period; ++i) {
            start += period;
        }
        for (int i = 0; i < 4 && !(scaled - start > 0.0f); ++i) {
            start -= period;
        }
    }
    // A limited number of steps, ending where the unlimited pre-roll would end.
    const float span = scaled - start;
    if (!(span > 0.0001f)) {
        return;
    }
    const std::uint32_t budget = StepBudget(kMaxPreRollSteps);
    // Steps of 1/30 s cover the span. When more are needed than the budget allows, the start moves
    // up so that exactly `budget` steps end at `scaled`. Example: a 1 s span needs 30 steps; with
    // a budget of 10, start = scaled - 0.333.
    const double steps = std::ceil((static_cast<double>(span) - 0.0001) / kPreRollStep);
    if (steps > budget) {
        start = scaled - kPreRollStep * static_cast<float>(budget);
    }
    for (std::uint32_t i = 0; i < budget && scaled - start > 0.0001f; ++i) {
        UpdateSystem(start);
        start += kPreRollStep;
    }
}

std::uint32_t SgParticleSystemController::StepBudget(std::uint32_t limit) const {
    // Shares one particle-step allowance out by capacity, so larger systems get fewer steps. The
    // result is at least 1 and at most `limit`; a capacity of 0 counts as 1.
    const std::uint32_t most = kMaxParticleSteps / (capacity_ > 0 ? capacity_ : 1u);
    return std::max(1u, std::min(limit, most));
}

void SgParticleSystemController::CountEmission(float t, std::uint16_t& count, float& nextEmission) const {
    count = 0;
    nextEmission = t;
    if (t < params_.emitStartTime) {
        return;
    }
    float rate;
    if (params_.useBirthRate) {
        rate = params_.birthRate;
    } else if (KeyPeriod() < params_.lifeSpan) {
        rate = static_cast<float>(capacity_) / (params_.emitStopTime - params_.emitStartTime);
    } else {
        rate = static_cast<float>(capacity_) / params_.lifeSpan;
    }
    // A zero window or life span gives no finite positive rate: nothing is emitted at all.
    if (!std::isfinite(rate) || !(rate > 0.0f)) {
        return;
    }
    // The window runs from the later of the emit start and the last emission to the earlier of t
    // and the emit stop.
    const float a = std::max(params_.emitStartTime, lastEmissionTime_);
    const float b = std::min(t, params_.emitStopTime);
    if (b > a) {
        const float due = (b - a) * rate;
        // Truncated and capped at 65534, so the reset increment below still fits in uint16.
        const float n = due < 65534.0f ? std::trunc(due) : 65534.0f;
        count = static_cast<std::uint16_t>(n);
        // Advances only by whole particles, so the remainder carries over to later steps. Example:
        // rate 25 over 0.1 s gives 2.5 due: 2 are emitted and the time moves by 0.08.
        nextEmission = lastEmissionTime_ + n / rate;
    }
    if (resetPending_) {
        // A reset adds one particle. Both times equal t after a reset, so the window is empty and
        // that first step emits exactly 1.
        ++count;
    }
}

void SgParticleSystemController::ComputeEmitterPlacement(SgMatrix3x3& rotation, SgVector3& translation) const {
    // The result undoes the target's world placement (parent world times target local, scales
    // ignored) on the emitter's world placement. Emitted positions and velocities therefore land
    // in the target's own frame.
    const auto* target = SgDynamicCast<SgAVObject>(GetTarget());
    const SgNode* parent = target->GetParent();
    const SgMatrix3x3 parentRotation = parent != nullptr ? parent->GetWorldRotation() : SgMatrix3x3::IDENTITY;
    const SgVector3 parentTranslation = parent != nullptr ? parent->GetWorldTranslation() : SgVector3::ZERO;
    const SgMatrix3x3 a = parentRotation * target->GetLocalRotation();
    rotation = a.TransposeTimes(emitter_->GetWorldRotation());
    translation = a.Transpose() * (emitter_->GetWorldTranslation() - parentTranslation) -
                  target->GetLocalRotation().Transpose() * target->GetLocalTranslation();
}

void SgParticleSystemController::UpdateSystem(float t) {
    SgParticlesData* data = FindParticlesData();
    if (data == nullptr) {
        return;
    }
    // Holds the data for the length of the step; it is cleared at the end.
    stepData_ = data;
    // A step replaces its whole population at most twice over: beyond that every birth is of a
    // particle that died in the same step, and further spawning only burns time.
    spawnBudget_ = 2u * capacity_ + kSpawnSlack;
    if (resetPending_) {
        // After a reset both times start at t.
        lastUpdateTime_ = t;
        lastEmissionTime_ = t;
    }
    float shift = 0.0f;
    // A step earlier than the last one means the key time has looped.
    if (t < lastUpdateTime_) {
        shift = KeyPeriod() * GetFrequency();
        // With resetOnLoop every particle is dropped. Otherwise the stored times shift back by the
        // period, so elapsed spans stay positive.
        if (params_.resetOnLoop) {
            lastEmissionTime_ = 0.0f;
            lastUpdateTime_ = 0.0f;
            data->SetActiveVertexCount(0);
            liveCount_ = 0;
        } else {
            lastUpdateTime_ -= shift;
            lastEmissionTime_ -= shift;
        }
    }
    // Chains of built-in kinds only run as one pass with the same results; any other link needs
    // the per-particle calls.
    if (SgParticleBatchPass batch(*this, *data); batch.Applies()) {
        batch.Run(*this, t, shift, *data);
    } else {
        // The cursor handles removals during the walk; see FirstParticle.
        for (SgParticleRecord* rec = FirstParticle(); rec != nullptr; rec = NextParticle()) {
            UpdateParticle(t, shift, *rec, *data);
        }
    }

    std::uint16_t n = 0;
    float nextEmission = t;
    CountEmission(t, n, nextEmission);
    SgMatrix3x3 rotation = SgMatrix3x3::IDENTITY;
    SgVector3 translation = SgVector3::ZERO;
    // At most capacity - 1 particles live. The placement is computed once per step, and only when
    // something may be emitted.
    if (emitter_ && n > 0 && liveCount_ + 1 < capacity_) {
        ComputeEmitterPlacement(rotation, translation);
    }
    while (n > 0 && liveCount_ + 1 < capacity_) {
        --n;
        SgParticleRecord* rec = EmitParticle(t, lastEmissionTime_, rotation, translation, nullptr);
        if (rec == nullptr) {
            break;
        }
        // The new particle is updated at once, which moves it by its age and can end it.
        UpdateParticle(t, 0.0f, *rec, *data);
    }
    // Set even when emission stopped early, so particles that found no room are dropped rather
    // than queued.
    lastEmissionTime_ = nextEmission;

    auto* target = static_cast<SgParticles*>(GetTarget());
    // A dynamic bound is taken from the active vertices. A static bound keeps the data's bound and
    // uses the emitter as its carrier.
    if (!staticBound_) {
        SgSphereBound bound;
        if (data->GetVertices() != nullptr) {
            bound.ComputeFromPoints(std::span<const SgVector3>(data->GetVertices(), data->GetActiveVertexCount()));
        }
        data->SetBound(bound);
        target->SetBoundCarrier(nullptr);
    } else {
        target->SetBoundCarrier(emitter_.Get());
    }
    // ComputeStaticBound checks this revision to tell whether a step ran.
    data->IncrementRevision();
    resetPending_ = false;
    lastUpdateTime_ = t;
    stepData_ = nullptr;
    // Outside a step, spawning is not limited by the budget.
    spawnBudget_ = UINT32_MAX;
}

void SgParticleSystemController::ComputeStaticBound() {
    auto* target = SgDynamicCast<SgParticles>(GetTarget());
    SgParticlesData* data = target != nullptr ? target->GetParticlesData() : nullptr;
    if (data == nullptr) {
        return;
    }
    const float lo = GetLoKeyTime();
    const float hi = GetHiKeyTime();
    // Samples are taken every 0.1 s. Example: keys 0 to 2 give range 20 and 21 samples at 0, 0.1,
    // …, 2.0 when the limit allows.
    const float range = (hi - lo) * 10.0f;
    // An empty or degenerate key range samples nothing; a long one at most kMaxBoundSamples times.
    if (!(range >= 0.0f)) {
        return;
    }
    const std::uint32_t limit = StepBudget(kMaxBoundSamples);
    const std::uint32_t count = range < static_cast<float>(limit - 1) ? 1u + static_cast<std::uint32_t>(range) : limit;

    // The samples run the system on a copy of its data and of this controller's particle state, so
    // that the records, the live count and the particle data stay as they were: only the bound
    // changes, and a file that loads saves back the same bytes.
    const SgPointer<SgParticlesData> original = data;
    const SgPointer<SgParticlesData> scratch = data->CopyParticleData();
    std::unique_ptr<SgParticleRecord[]> savedRecords;
    if (records_ != nullptr) {
        savedRecords = std::make_unique<SgParticleRecord[]>(capacity_);
        std::copy_n(records_.get(), capacity_, savedRecords.get());
    }
    const std::uint16_t savedLive = liveCount_;
    const std::uint16_t savedCursor = cursor_;
    const float savedUpdate = lastUpdateTime_;
    const float savedEmission = lastEmissionTime_;
    const bool savedReset = resetPending_;
    SgAVObject* const savedCarrier = target->GetBoundCarrier();
    // The draws start from the sequence's own start and the program's sequence is put back after,
    // so the bound depends on the loaded state alone: loading what was saved computes it again.
    const std::uint32_t savedSeed = SgRandom::GetSeed();
    SgRandom::Seed(1);
    target->ReplaceData(scratch.Get());

    // The samples run the system as it runs once active, whatever the active bit says now: a
    // controller switched off in the file would otherwise update nothing, and its samples would be
    // the bound the file held, widened by the margin at every load and save. A sample is taken
    // only from a step that ran (the data's revision moved), so the bound comes from the system
    // alone; when no step runs, the bound the file held stays as it is.
    const std::uint16_t savedFlags = GetFlags();
    SetFlags(static_cast<std::uint16_t>(savedFlags | kActiveBit));
    // Off during the samples, so each step computes a dynamic bound from its points.
    staticBound_ = false;
    std::vector<SgSphereBound> samples;
    samples.reserve(count);
    float time = lo;
    // The time test also stops the samples when float steps drift past hi.
    for (std::uint32_t i = 0; i < count && time <= hi; ++i) {
        const std::uint16_t revision = scratch->GetRevision();
        Update(time);
        if (scratch->GetRevision() != revision) {
            samples.push_back(scratch->GetBound());
        }
        time += 0.1f;
    }
    staticBound_ = true;
    SetFlags(savedFlags);

    SgRandom::Seed(savedSeed);
    target->ReplaceData(original.Get());
    target->SetBoundCarrier(savedCarrier);
    if (savedRecords != nullptr) {
        std::copy_n(savedRecords.get(), capacity_, records_.get());
    }
    liveCount_ = savedLive;
    cursor_ = savedCursor;
    lastUpdateTime_ = savedUpdate;
    lastEmissionTime_ = savedEmission;
    resetPending_ = savedReset;
    if (!samples.empty()) {
        std::vector<const SgSphereBound*> pointers;
        pointers.reserve(samples.size());
        for (const SgSphereBound& s : samples) {
            pointers.push_back(&s);
        }
        SgSphereBound merged;
        merged.MergeArray(pointers);
        // A 5% margin on the merged radius.
        merged.radius *= 1.05f;
        original->SetBound(merged);
    }
}

// --- Target ----------------------------------------------------------------------------------

void SgParticleSystemController::SetTarget(SgObjectNET* target) {
    SgTimeController::SetTarget(target);
    if (target == nullptr) {
        return;
    }
    SgParticlesData* data = GetParticlesData();
    // Records are resized to the data's vertex count and the data is emptied, which drops any live
    // particles.
    AllocateRecords(data != nullptr ? data->GetVertexCount() : 0);
    if (data != nullptr) {
        data->SetActiveVertexCount(0);
    }
}

bool SgParticleSystemController::TargetIsRequiredType() const {
    return SgDynamicCast<SgParticles>(GetTarget()) != nullptr;
}

// --- Engine object operations ----------------------------------------------------------------

SgObject* SgParticleSystemController::CreateClone() {
    auto* copy = new SgParticleSystemController;
    CopyMembersTo(copy);
    copy->params_ = params_;
    copy->lastUpdateTime_ = lastUpdateTime_;
    copy->emitter_ = emitter_;
    // AllocateRecords resets the live count and cursor, so those are copied after it.
    copy->AllocateRecords(capacity_);
    copy->liveCount_ = liveCount_;
    copy->cursor_ = cursor_;
    // Only the live records are copied.
    std::copy_n(records_.get(), liveCount_, copy->records_.get());
    copy->staticBound_ = staticBound_;
    copy->resetPending_ = resetPending_;
    copy->lastEmissionTime_ = lastEmissionTime_;
    if (companion_) {
        // The companion is cloned. The emitter stays shared until FixupClone maps it.
        copy->companion_ = companion_->CreateClone();
    }
    if (modifiers_) {
        copy->modifiers_ = static_cast<SgParticleModifier*>(modifiers_->CreateClone());
    }
    if (colliders_) {
        copy->colliders_ = static_cast<SgParticleCollider*>(colliders_->CreateClone());
    }
    return copy;
}

void SgParticleSystemController::FixupClone() {
    SgTimeController::FixupClone();
    auto* copy = static_cast<SgParticleSystemController*>(FindClone(this));
    if (copy == nullptr) {
        return;
    }
    if (emitter_) {
        auto* emitterCopy = static_cast<SgAVObject*>(FindClone(emitter_.Get()));
        // An emitter outside the cloned set keeps pointing at the original.
        copy->emitter_ = emitterCopy != nullptr ? emitterCopy : emitter_.Get();
    }
    // Two systems writing into one particle data would move each other's particles: the copy
    // writes into a copy of the data.
    SgParticlesData* data = GetParticlesData();
    auto* copyTarget = SgDynamicCast<SgParticles>(copy->GetTarget());
    if (data != nullptr && copyTarget != nullptr && copyTarget->GetParticlesData() == data) {
        const SgPointer<SgParticlesData> own(data->CopyParticleData());
        copyTarget->ReplaceData(own.Get());
    }
    if (modifiers_) {
        modifiers_->FixupClone();
    }
    if (colliders_) {
        colliders_->FixupClone();
    }
    if (companion_) {
        companion_->FixupClone();
    }
}

void SgParticleSystemController::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    Parameters& p = params_;
    for (float* f : {&p.speed, &p.speedVariation, &p.declination, &p.declinationVariation, &p.planarAngle,
                     &p.planarAngleVariation}) {
        stream.ReadFloat(*f);
    }
    p.initialNormal.LoadFromStream(stream);
    p.initialColor.LoadFromStream(stream);
    stream.ReadFloat(p.initialSize);
    stream.ReadFloat(p.emitStartTime);
    stream.ReadFloat(p.emitStopTime);
    stream.ReadBool(p.resetOnLoop);
    stream.ReadFloat(p.birthRate);
    stream.ReadFloat(p.lifeSpan);
    stream.ReadFloat(p.lifeSpanVariation);
    stream.ReadBool(p.useBirthRate);
    stream.ReadBool(p.spawnOnDeath);
    stream.ReadFloat(p.emitterWidth);
    stream.ReadFloat(p.emitterHeight);
    stream.ReadFloat(p.emitterDepth);
    // The emitter id is read in its stored position; LinkFromStream resolves it.
    stream.ReadLinkId();
    stream.ReadUInt16(p.spawnGenerations);
    stream.ReadFloat(p.percentageSpawned);
    stream.ReadUInt16(p.spawnMultiplier);
    stream.ReadFloat(p.spawnSpeedChaos);
    stream.ReadFloat(p.spawnDirectionChaos);
    std::uint16_t capacity = 0, live = 0;
    stream.ReadUInt16(capacity);
    stream.ReadUInt16(live);
    // Stops before the counts are used.
    if (stream.HasFailed()) {
        return;
    }
    if (live > capacity) {
        stream.Fail("particle system: live count above the capacity");
        return;
    }
    // 40 bytes per stored record: two three-float vectors (24), three floats (12) and two uint16
    // (4).
    if (!stream.CheckCount(capacity, 40)) {
        return;
    }
    AllocateRecords(capacity);
    for (std::uint16_t i = 0; i < capacity; ++i) {
        SgParticleRecord& r = records_[i];
        r.velocity.LoadFromStream(stream);
        r.rotationAxis.LoadFromStream(stream);
        stream.ReadFloat(r.age);
        stream.ReadFloat(r.lifeSpan);
        stream.ReadFloat(r.lastUpdate);
        stream.ReadUInt16(r.generation);
        stream.ReadUInt16(r.vertexIndex);
        // Only live records must name a slot within capacity; the others are loaded as stored.
        if (i < live && r.vertexIndex >= capacity && !stream.HasFailed()) {
            stream.Fail("particle system: a live particle's slot lies beyond the capacity");
            return;
        }
    }
    liveCount_ = live;
    // The companion, modifiers and colliders ids, in the order LinkFromStream resolves them.
    stream.ReadLinkId();
    stream.ReadLinkId();
    stream.ReadLinkId();
    // Older files lack the flag, and staticBound_ keeps its current value.
    if (stream.GetVersion() >= kStaticBoundVersion) {
        stream.ReadBool(staticBound_);
    }
}

void SgParticleSystemController::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    emitter_ = stream.ResolveNextLink<SgAVObject>();
    companion_ = stream.ResolveNextLink<SgObject>();
    modifiers_ = stream.ResolveNextLink<SgParticleModifier>();
    colliders_ = stream.ResolveNextLink<SgParticleCollider>();
}

void SgParticleSystemController::PostLinkObject() {
    SgTimeController::PostLinkObject();
    if (SgParticlesData* data = GetParticlesData()) {
        // The records follow the data's vertex count; resizing drops the loaded records.
        if (data->GetVertexCount() != capacity_) {
            AllocateRecords(data->GetVertexCount());
        }
        // At most capacity - 1 particles live; a stored count the data cannot hold starts empty.
        if (capacity_ > 0 && liveCount_ >= capacity_) {
            liveCount_ = 0;
        }
        data->SetActiveVertexCount(liveCount_);
    }
    // Without particle data nothing is simulated, and the stored records and live count stay as
    // the file held them: a target let go after linking (a link on a cycle of counted references)
    // leaves a controller that was sized to its data without any, and its reload must keep what
    // this load saves.
    cursor_ = 0;
    // For a target of exactly the rotating particles kind, rotation modifiers leave the chain. The
    // next link is read before DetachFromController clears it.
    if (GetTarget() != nullptr && GetTarget()->IsExactly(SgRotatingParticles::kClassInfo)) {
        SgParticleModifier* m = modifiers_.Get();
        while (m != nullptr) {
            SgParticleModifier* next = m->GetNext();
            if (m->IsDerivedFrom(SgParticleRotation::kClassInfo)) {
                m->DetachFromController(this);
            }
            m = next;
        }
    }
    if (staticBound_) {
        // The static bound is computed again at load from the loaded state.
        ComputeStaticBound();
    }
}

bool SgParticleSystemController::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    // Registered so that the link ids written by SaveToStream name saved objects.
    for (SgObject* object :
         {companion_.Get(), static_cast<SgObject*>(modifiers_.Get()), static_cast<SgObject*>(colliders_.Get())}) {
        if (object != nullptr) {
            object->RegisterForSave(stream);
        }
    }
    return true;
}

void SgParticleSystemController::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    const Parameters& p = params_;
    for (float f :
         {p.speed, p.speedVariation, p.declination, p.declinationVariation, p.planarAngle, p.planarAngleVariation}) {
        stream.WriteFloat(f);
    }
    p.initialNormal.SaveToStream(stream);
    p.initialColor.SaveToStream(stream);
    stream.WriteFloat(p.initialSize);
    stream.WriteFloat(p.emitStartTime);
    stream.WriteFloat(p.emitStopTime);
    stream.WriteBool(p.resetOnLoop);
    stream.WriteFloat(p.birthRate);
    stream.WriteFloat(p.lifeSpan);
    stream.WriteFloat(p.lifeSpanVariation);
    stream.WriteBool(p.useBirthRate);
    stream.WriteBool(p.spawnOnDeath);
    stream.WriteFloat(p.emitterWidth);
    stream.WriteFloat(p.emitterHeight);
    stream.WriteFloat(p.emitterDepth);
    stream.WriteLinkId(emitter_.Get());
    stream.WriteUInt16(p.spawnGenerations);
    stream.WriteFloat(p.percentageSpawned);
    stream.WriteUInt16(p.spawnMultiplier);
    stream.WriteFloat(p.spawnSpeedChaos);
    stream.WriteFloat(p.spawnDirectionChaos);
    stream.WriteUInt16(capacity_);
    stream.WriteUInt16(liveCount_);
    // Every record is written, dead ones included, so a load saves back the same bytes.
    for (std::uint16_t i = 0; i < capacity_; ++i) {
        const SgParticleRecord& r = records_[i];
        r.velocity.SaveToStream(stream);
        r.rotationAxis.SaveToStream(stream);
        stream.WriteFloat(r.age);
        stream.WriteFloat(r.lifeSpan);
        stream.WriteFloat(r.lastUpdate);
        stream.WriteUInt16(r.generation);
        stream.WriteUInt16(r.vertexIndex);
    }
    stream.WriteLinkId(companion_.Get());
    stream.WriteLinkId(modifiers_.Get());
    stream.WriteLinkId(colliders_.Get());
    stream.WriteBool(staticBound_);
}

bool SgParticleSystemController::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgParticleSystemController*>(other);
    if (!(params_ == o->params_) || capacity_ != o->capacity_ || liveCount_ != o->liveCount_ ||
        staticBound_ != o->staticBound_ || (emitter_ == nullptr) != (o->emitter_ == nullptr)) {
        return false;
    }
    // Only live records are compared; the live counts are already equal.
    if (!std::equal(records_.get(), records_.get() + liveCount_, o->records_.get())) {
        return false;
    }
    // Only this side's members drive the tests; one that is present only on the other side is not
    // examined.
    if (companion_ && !companion_->IsEqualTo(o->companion_.Get())) {
        return false;
    }
    if (modifiers_ && !modifiers_->IsEqualTo(o->modifiers_.Get())) {
        return false;
    }
    return !colliders_ || colliders_->IsEqualTo(o->colliders_.Get());
}

void SgParticleSystemController::AddViewerStrings(SgViewerStrings& lines) const {
    // Only the base strings are added.
    SgTimeController::AddViewerStrings(lines);
}
