#pragma once
// The time controller that runs a particle system: it owns one fixed-size record per particle slot
// of its SgParticles target's data, emits particles from an emitter box (optionally carried by
// another scene object), moves every live particle at each update through the modifier chain and
// the collider chain, retires particles at the end of their life and can spawn new generations
// where particles die or collide. Positions, colours, normals, sizes and the active count are
// written straight into the target's data. Random draws come from the engine's SgRandom sequence,
// in a fixed order, so a seeded run is reproducible.

#include <cstdint>
#include <memory>

#include "engine/animation/SgTimeController.h"
#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"

class SgAVObject;
class SgParticleCollider;
class SgParticleModifier;
class SgParticlesData;
class SgParticles;

// One particle slot's state (40 bytes in the scene file, in this order).
struct SgParticleRecord {
    SgVector3 velocity;  // units per second, in the particle shape's model space
    SgVector3 rotationAxis{1.0f, 0.0f, 0.0f};
    float age = 0.0f;               // seconds lived
    float lifeSpan = 0.0f;          // age at which the particle dies
    float lastUpdate = 0.0f;        // controller time of the last move
    std::uint16_t generation = 0;   // 0 emitted, parent + 1 spawned
    std::uint16_t vertexIndex = 0;  // slot in the data's arrays

    bool operator==(const SgParticleRecord&) const = default;
};

class SgParticleSystemController : public SgTimeController {
    SG_DECLARE_CLASS(SgParticleSystemController, SgTimeController)

public:
    // Everything that shapes emission and spawning, as stored in the scene file.
    struct Parameters {
        float speed = 0.0f;
        float speedVariation = 0.0f;        // full width of the speed spread
        float declination = 0.0f;           // angle of the emission direction from +z
        float declinationVariation = 0.0f;  // half width
        float planarAngle = 0.0f;           // azimuth about +z from +x
        float planarAngleVariation = 0.0f;  // half width
        SgVector3 initialNormal{1.0f, 0.0f, 0.0f};
        SgRGBA initialColor{1.0f, 1.0f, 1.0f, 1.0f};
        float initialSize = 1.0f;  // copied into the data's radius at every update
        float emitStartTime = 0.0f;
        float emitStopTime = 0.0f;
        bool resetOnLoop = false;
        float birthRate = 0.0f;  // per second, when useBirthRate is set
        float lifeSpan = 0.0f;
        float lifeSpanVariation = 0.0f;  // full width
        bool useBirthRate = false;
        bool spawnOnDeath = false;
        float emitterWidth = 0.0f;
        float emitterHeight = 0.0f;
        float emitterDepth = 0.0f;
        std::uint16_t spawnGenerations = 1;  // particles of this generation or above spawn nothing
        float percentageSpawned = 1.0f;      // probability 0..1 that a spawning event happens
        std::uint16_t spawnMultiplier = 0;   // children per spawning event
        float spawnSpeedChaos = 0.0f;
        float spawnDirectionChaos = 0.0f;  // fraction of pi

        bool operator==(const Parameters&) const = default;
    };

    // Longest pre-roll of a restarted system, in 1/30 s steps: a system restarted late (or over
    // a long or huge key range) simulates only the last 30 seconds before the current time.
    static constexpr std::uint32_t kMaxPreRollSteps = 900;
    // Most samples the static bound takes (one per 0.1 s of the key range).
    static constexpr std::uint32_t kMaxBoundSamples = 10000;
    // Most particle steps (steps x capacity) one pre-roll, or the static bound's samples, may
    // take: large systems pre-roll and sample less, so no file can make a load run for minutes.
    static constexpr std::uint32_t kMaxParticleSteps = 1u << 22;

    SgParticleSystemController();
    // Frees the records; releases the emitter, companion and chains (the chains' members forget
    // this controller).
    ~SgParticleSystemController() override;

    const Parameters& GetParameters() const { return params_; }
    void SetParameters(const Parameters& params) { params_ = params; }
    SgAVObject* GetEmitter() const { return emitter_.Get(); }
    void SetEmitter(SgAVObject* emitter);
    SgObject* GetCompanion() const { return companion_.Get(); }
    void SetCompanion(SgObject* companion);
    SgParticleModifier* GetModifiers() const { return modifiers_.Get(); }
    void SetModifiers(SgParticleModifier* head);
    SgParticleCollider* GetColliders() const { return colliders_.Get(); }
    void SetColliders(SgParticleCollider* head);
    bool GetStaticBound() const { return staticBound_; }
    void SetStaticBound(bool on) { staticBound_ = on; }
    bool GetResetPending() const { return resetPending_; }
    float GetLastUpdateTime() const { return lastUpdateTime_; }
    float GetLastEmissionTime() const { return lastEmissionTime_; }

    // --- Particles ---
    std::uint16_t GetCapacity() const { return capacity_; }
    std::uint16_t GetLiveCount() const { return liveCount_; }
    // Record `index` (below the capacity).
    SgParticleRecord& GetParticle(std::uint16_t index) { return records_[index]; }
    const SgParticleRecord* GetRecords() const { return records_.get(); }
    // Iteration over the live records: null when there is none (left). Removing the particle just
    // returned makes the next call return the particle that moved into its place.
    SgParticleRecord* FirstParticle();
    SgParticleRecord* NextParticle();
    // No live particles; the next update restarts the system.
    void ClearParticles();
    // The target's particle data; null without an SgParticles target. Inside an update it is the
    // data the step began with, looked up once per step.
    SgParticlesData* GetParticlesData() const { return stepData_ != nullptr ? stepData_ : FindParticlesData(); }

    // Emits one particle at time `t` whose emission is due since `lastEmission`: regular particles
    // from the emitter box placed by (rotation, translation), or a child of `parent`. Null when
    // the pool has no free record.
    SgParticleRecord* EmitParticle(float t, float lastEmission, const SgMatrix3x3& rotation,
                                   const SgVector3& translation, const SgParticleRecord* parent);
    // Ages and moves one particle to time `t`; it dies past its life span.
    void UpdateParticle(float t, float timeShift, SgParticleRecord& particle, SgParticlesData& data);
    // Removes a live particle in constant time: the last live particle moves into its record and
    // slot. Nothing when no particle lives.
    void RemoveParticle(SgParticleRecord& particle);
    // Spawns children of `parent` born at `birth`: nothing at or above the spawn generations or
    // when the draw misses the spawned percentage; at most as many as there are free records.
    void SpawnParticles(float t, float birth, const SgParticleRecord& parent);
    // Samples the system over the key range every 0.1 s, run as it runs once active (whatever its
    // active bit says), and stores the merged bound of the steps that ran (radius x 1.05) as the
    // data's bound, which then follows the emitter; when no step ran the bound stays. The samples
    // run on copies of the data and of the particle state, from the start of the random sequence
    // (the program's sequence is put back after): records, live count and particle data stay as
    // they were.
    virtual void ComputeStaticBound();

    // --- Time controller ---
    void Update(float time) override;
    // The base step; then the records are sized to the target data's vertex count and emptied.
    void SetTarget(SgObjectNET* target) override;
    // True for an SgParticles target (or a class derived from it).
    bool TargetIsRequiredType() const override;

    // --- Engine object operations ---
    SgObject* CreateClone() override;
    // The SgTimeController record, then the parameters, the capacity and live count (u16), the
    // capacity records, the companion, modifier and collider link ids and (3.3.0.15 on) the static
    // bound byte. A live count above the capacity, or a live record whose slot is not below the
    // capacity, fails the load.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    // After the file is linked: the records are sized to the target data (a live count that the
    // data cannot hold empties the system; without data the stored particles stay as they are,
    // so that they save back the same), rotation modifiers leave the chain of an exact
    // SgRotatingParticles target, and a static bound is computed.
    void PostLinkObject() override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;
    // The emitter becomes the emitter's copy when it was copied too; the copy's target gets data of
    // its own; the fix-up passes down both chains.
    void FixupClone() override;

private:
    // One simulation step to controller time `t`.
    void UpdateSystem(float t);
    // The pre-roll of a restarted system up to `scaled`, in 1/30 s steps.
    void PreRoll(float scaled);
    // Particles due in this step and the emission time carried to the next one.
    void CountEmission(float t, std::uint16_t& count, float& nextEmission) const;
    // The emitter box's placement in the particle shape's model space.
    void ComputeEmitterPlacement(SgMatrix3x3& rotation, SgVector3& translation) const;
    void AllocateRecords(std::uint16_t capacity);
    SgParticlesData* FindParticlesData() const;
    float KeyPeriod() const { return GetHiKeyTime() - GetLoKeyTime(); }
    // `limit`, reduced so that it times the capacity stays within kMaxParticleSteps (at least 1).
    std::uint32_t StepBudget(std::uint32_t limit) const;

    Parameters params_;
    float lastUpdateTime_ = 0.0f;
    SgPointer<SgAVObject> emitter_;
    std::uint16_t capacity_ = 0;
    std::uint16_t liveCount_ = 0;
    std::uint16_t cursor_ = 0;
    std::unique_ptr<SgParticleRecord[]> records_;
    SgPointer<SgObject> companion_;
    SgPointer<SgParticleModifier> modifiers_;
    SgPointer<SgParticleCollider> colliders_;
    bool staticBound_ = true;
    bool resetPending_ = true;
    float lastEmissionTime_ = 0.0f;
    // Set for the length of one simulation step (the modifiers ask for it per particle).
    SgParticlesData* stepData_ = nullptr;
    // Children that may still be spawned in the running step (no bound outside a step). Particles
    // that die as they are born and spawn again would otherwise chain through every generation
    // within one step: up to 65535 generations of up to 65535 children.
    std::uint32_t spawnBudget_ = UINT32_MAX;
};
