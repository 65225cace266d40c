// ParticleSystem: the module-based particle system component. Its particles live in a structure
// of arrays; every frame the main thread prepares each listed system, one job per system advances
// it on the job scheduler, and the main thread finishes it (pending particles merged, bounds set).
// A system read from a scene owns its optional modules and, when it plays on awake, starts as it
// wakes in an active GameObject; otherwise it starts only by emission into it (a sub-emitter).
#pragma once

#include <cstdint>
#include <memory>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Particles/ParticleSystemBuffer.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Matrix4x4.h"

class JobScheduler;
class Transform;
struct ParticleRenderData;

// The settings the core reads; shared, never written by the update.
struct ParticleSystemSettings
{
    float duration = 5.0f;        // seconds of one emission cycle
    float startDelay = 0.0f;      // seconds
    float simulationSpeed = 1.0f; // multiplier of the frame time; negative acts as 0
    bool looping = true;
    bool localSpace = false;      // particles live in the system's own space and move with it
    bool playOnAwake = false;     // a stored system with it set starts emitting when it wakes in an
                                  // active GameObject (one built in code starts only by emission)
    uint32_t randomSeed = 0;      // seeds the generators of the initial, shape and force modules
};

// The optional modules of a system read from a file (a built system points at modules of its own).
struct ParticleSystemOwnedModules
{
    SizeOverLifetimeModule sizeOverLifetime;
    RotationOverLifetimeModule rotationOverLifetime;
    ColorOverLifetimeModule colorOverLifetime;
    TextureSheetAnimationModule textureSheetAnimation;
    VelocityOverLifetimeModule velocityOverLifetime;
    ForceOverLifetimeModule forceOverLifetime;
    ExternalForcesModule externalForces;
    LimitVelocityOverLifetimeModule limitVelocity;
    SizeBySpeedModule sizeBySpeed;
    RotationBySpeedModule rotationBySpeed;
    ColorBySpeedModule colorBySpeed;
    CollisionModule collision;
    SubEmittersModule subEmitters;
};


// A sub-emission queued by a parent's job for the main thread to deliver into a child.
struct PendingSubEmission
{
    EmissionState emission;
    Vector3f position; // world space
    Vector3f velocity; // world space
    int32_t kind;      // 0 birth, 1 collision, 2 death
    int32_t index;     // of the child in the parent's list of that kind
    int32_t count;
    int32_t rateCount;
    float dt;
    float fromTime;
    float age; // grows with every later step of the parent
};

struct ParticleRuntimeState
{
    float accumulatedTime = 0.0f; // scaled time not yet simulated, seconds
    float delayLeft = 0.0f;       // start delay still to wait, seconds
    bool playing = true;
    bool finished = false;
    bool emissionStopped = false;
    int32_t raycastBudget = 0;
    int32_t collisionWindowStart = 0;
    bool deferSubEmissions = false;
    bool proceduralBoundsAllowed = false;
    bool isSubEmitterChild = false;
    int32_t loopCount = 0;
    Matrix4x4f localToWorld;      // position and rotation of the Transform, no scale, at update start
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity;     // units per second, zero in local space
    Vector3f scale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f boundsMin, boundsMax;
    float minBoundsMargin = 0.0f;
    float time = 0.0f;            // within the current cycle, 0..duration
    SubEmitterEmission* birthRecords = nullptr;
    int32_t birthRecordCount = 0;
    SubEmitterEmission* collisionRecords = nullptr;
    int32_t collisionRecordCount = 0;
    SubEmitterEmission* deathRecords = nullptr;
    int32_t deathRecordCount = 0;
    void* externalForcesScratch = nullptr;
    int32_t externalForcesScratchCount = 0;
    void* collisionScratch = nullptr;
    int32_t collisionScratchCount = 0;
    PendingSubEmission* pendingSubEmissions = nullptr; // the frame's queue, allocated in PrepareUpdate
    int32_t pendingCount = 0;
    int32_t pendingCapacity = 0;
    int32_t droppedSubEmissions = 0; // queued sub-emissions dropped because the queue was full, ever
    EmissionState emission;
};

// What the core reads of the companion renderer on the same GameObject, through the renderer's
// query (none installed: no renderer).
struct ParticleSystemRendererInfo
{
    int renderMode = 0;        // 1 stretched billboards, 4 meshes
    float velocityScale = 0.0f; // tail length per unit of speed
    float lengthScale = 0.0f;   // tail length per unit of size
};
struct ParticleSystemRendererHooks
{
    // True when the GameObject has a particle system renderer; fills its settings.
    bool (*find)(const GameObject& gameObject, ParticleSystemRendererInfo& info) = nullptr;
    // Stores the renderer's bounds (its own space) and queues it for the bounds refresh.
    void (*setBounds)(GameObject& gameObject, const AABB& bounds) = nullptr;
};
void SetParticleSystemRendererHooks(const ParticleSystemRendererHooks& hooks);
const ParticleSystemRendererHooks& GetParticleSystemRendererHooks();

class ParticleSystem : public Component
{
    DECLARE_OBJECT_CLASS(ParticleSystem, Component, 198, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    // A loaded system seeds its generators, takes its shape mesh's snapshot and, playing on awake
    // in an active GameObject, starts: playing, emitting, listed.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Playing and emitting from the start of a cycle (after the start delay), and listed.
    void Play();

    // ---- the frame ----
    // Player loop, before script LateUpdate: prepares every listed system and starts the jobs;
    // those colliding with the world are waited for here.
    static void BeginUpdateAll();
    // Waits for the jobs and finishes every system; only the first call after BeginUpdateAll works.
    static void SyncJobs();
    // Player loop, after the legacy particles: SyncJobs, then systems that are done leave the list.
    static void EndUpdateAll();
    // The level load's post-processing: BeginUpdateAll and EndUpdateAll back to back.
    static void UpdateAllAfterLevelLoad();

    // ---- the list ----
    static size_t GetListedCount();
    static ParticleSystem* GetListed(size_t index);
    static bool AreJobsPending();
    // Appends the system when unlisted (a system starts only by emission into it).
    static void AddToManager(ParticleSystem& system);
    static void RemoveFromManager(ParticleSystem& system);
    // The list's storage at start-up and its release at exit.
    static void InitializeManager();
    static void CleanupManager();
    // Test seam: jobs go to this scheduler instead of the process's; null updates the systems one
    // after another on the main thread (the single-threaded reference).
    static void SetJobSchedulerForTests(JobScheduler* scheduler);
    static void ResetJobSchedulerForTests();

    // ---- the update, in order ----
    void PrepareUpdate(float deltaTime, bool fixedStep);
    static int UpdateJob(void* system);
    void FinishUpdate();
    static void AssignRaycastBudgets();
    bool NeedsWorldCollisionThisFrame() const;

    // The job body: sub-steps, emission, bounds.
    void Update(ParticleBuffer& buffer, float deltaTime, int raycastBudget);
    static float GetStepDeltaTime(bool fixedStep, float deltaTime);
    void SimulateSteps(ParticleBuffer& buffer, size_t from, float stepDeltaTime);
    static void AdvanceTime(ParticleRuntimeState& state, const ParticleSystemSettings& settings, float dt);
    void Step(ParticleBuffer& buffer, size_t from, float dt);
    void UpdateModules(ParticleBuffer& buffer, size_t from, size_t end, float dt);
    void Integrate(ParticleBuffer& buffer, size_t from, float dt);
    void PostStepModules(ParticleBuffer& buffer, size_t from, float dt);
    int GetEmissionCount(EmissionState& emission, int& rateCount, const Vector3f& emitterVelocity, float t0, float t1,
                         float dt) const;
    void EmitCount(ParticleBuffer& buffer, float time, float dt, int rateCount, int count, float extraOffset);
    void StartParticles(const EmissionState& emission, const Vector3f& emitterVelocity, const Matrix4x4f& matrix,
                        ParticleBuffer& buffer, size_t from, float dt, float time, int rateCount, float extraOffset);
    void MergePendingParticles();
    // Removes particle i, the last taking its place.
    static void KillParticle(ParticleBuffer& buffer, size_t i);
    // A particle's death inside a pass over the first count particles: its death sub-emitters
    // are served, then the last particle (count − 1) is copied into place i and count shrinks.
    // The caller resizes the buffer after its pass.
    void KillParticle(ParticleBuffer& buffer, size_t i, size_t& count);

    // ---- sub-emitter delivery (main thread unless said otherwise) ----
    // The frame's records of every child; the number of children.
    int GatherSubEmitterRecords();
    // An upper bound of the particle events of the coming frame, which sizes the queue.
    int EstimateEventCount(float deltaTime, bool fixedStep);
    // A record's copy of the child's emission run on a parent particle's timeline (any thread).
    static int GetEmissionCountForRecord(EmissionState& emission, int& rateCount, const EmissionModule& settings,
                                         const Vector3f& emitterVelocity, float t0, float t1, float dt, float duration);
    // Delivers the queued sub-emissions into the children; empties the queue.
    void ProcessSubEmissions();
    // Emits one sub-emission into child (its pending buffer when toPending) and starts it.
    static void EmitSubEmission(ParticleSystem& child, const PendingSubEmission& emission, bool toPending);
    // Playing, emission stopped and listed, when its GameObject is active.
    static void StartForEmit(ParticleSystem& system);

    // ---- bounds ----
    void UpdateBounds(const ParticleBuffer& buffer);
    bool UseProceduralBounds() const;
    // Grows box (min, max) by this system's box in its renderer's space, and by its children's.
    void GetRendererBounds(MinMaxAABB& box, bool isRoot) const;

    // ---- what a renderer draws (main thread, after SyncJobs) ----
    // Adds to total the particles a renderer on system draws: its own and those of descendants
    // without a renderer of their own (isRoot: system is the renderer's own).
    static void CountRenderedParticles(int& total, const ParticleSystem& system, bool isRoot);
    // Copies those particles into destination from offset on, in world space, and applies each
    // system's render-time modules to its own range of renderData.
    static void GatherRenderedParticles(size_t& offset, ParticleBuffer& destination, ParticleRenderData& renderData,
                                        const ParticleSystem& system, bool isRoot, bool withAxis);
    // colors and sizes of particles first .. end − 1 from the buffer, then the system's colour,
    // size and texture-sheet modules.
    static void ApplyRenderModules(const ParticleSystem& system, const ParticleBuffer& buffer,
                                   ParticleRenderData& renderData, size_t first, size_t end);
    // (1, 1), or the texture-sheet module's grid when it is on.
    static void GetTextureSheetTiles(const ParticleSystem& system, int& tilesX, int& tilesY);
    bool HasOwnRenderer() const;
    // The Transform's position and rotation without scale (identity without a Transform).
    Matrix4x4f GetPositionAndRotationMatrix() const;

    void EnableAxis();
    void EnableAngularVelocity();
    void EnableAxisRecursive(bool force);

    // ---- the record ----
    ParticleBuffer particles;        // written by the update job
    ParticleBuffer pendingParticles; // emitted on the main thread; merged at the next step or finish
    std::unique_ptr<ParticleSystemSettings> settings;
    std::unique_ptr<ParticleRuntimeState> state;
    InitialModule initialModule;
    ShapeModule shapeModule;
    EmissionModule emissionModule;
    // Optional modules: null or owned by whoever built the system.
    SizeOverLifetimeModule* sizeOverLifetime = nullptr;
    RotationOverLifetimeModule* rotationOverLifetime = nullptr;
    ColorOverLifetimeModule* colorOverLifetime = nullptr;
    TextureSheetAnimationModule* textureSheetAnimation = nullptr;
    VelocityOverLifetimeModule* velocityOverLifetime = nullptr;
    ForceOverLifetimeModule* forceOverLifetime = nullptr;
    ExternalForcesModule* externalForces = nullptr;
    LimitVelocityOverLifetimeModule* limitVelocity = nullptr;
    SizeBySpeedModule* sizeBySpeed = nullptr;
    RotationBySpeedModule* rotationBySpeed = nullptr;
    ColorBySpeedModule* colorBySpeed = nullptr;
    CollisionModule* collision = nullptr;
    SubEmittersModule* subEmitters = nullptr;
    float jobDeltaTime = 0.0f;
    int32_t collisionQualitySeen = -1;
    int32_t collisionInterval = 0;
    int32_t collisionCountdown = 0;
    int32_t raycastBudget = 0;
    int32_t listIndex = -1; // position in the global list, −1 when unlisted
    std::unique_ptr<ParticleSystemOwnedModules> ownedModules; // made when the system is streamed

private:
    // Points every empty module slot at the system's own module, so each has a stored form.
    void BindOwnedModules();

    Transform* GetTransformIfExists() const;
    void GetRendererBoundsInSpaceOf(const Transform* rendererTransform, MinMaxAABB& box, bool isRoot) const;
    // The Transform's position and rotation (no scale), its inverse and its lossy scale.
    void CaptureTransform();
    bool FindRenderer(ParticleSystemRendererInfo& info) const;
};

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    BindOwnedModules();
    transfer.Transfer(settings->duration, "lengthInSec");
    transfer.Transfer(settings->startDelay, "startDelay");
    transfer.Transfer(settings->simulationSpeed, "speed");
    transfer.Transfer(settings->randomSeed, "randomSeed");
    transfer.Transfer(settings->looping, "looping");
    transfer.Transfer(settings->localSpace, "moveWithTransform");
    transfer.Transfer(settings->playOnAwake, "playOnAwake");
    transfer.Align();
    transfer.Transfer(initialModule, "InitialModule");
    transfer.Transfer(shapeModule, "ShapeModule");
    transfer.Transfer(emissionModule, "EmissionModule");
    transfer.Transfer(*sizeOverLifetime, "SizeModule");
    transfer.Transfer(*rotationOverLifetime, "RotationModule");
    transfer.Transfer(*colorOverLifetime, "ColorModule");
    transfer.Transfer(*textureSheetAnimation, "UVModule");
    transfer.Transfer(*velocityOverLifetime, "VelocityModule");
    transfer.Transfer(*forceOverLifetime, "ForceModule");
    transfer.Transfer(*externalForces, "ExternalForcesModule");
    transfer.Transfer(*limitVelocity, "ClampVelocityModule");
    transfer.Transfer(*sizeBySpeed, "SizeBySpeedModule");
    transfer.Transfer(*rotationBySpeed, "RotationBySpeedModule");
    transfer.Transfer(*colorBySpeed, "ColorBySpeedModule");
    transfer.Transfer(*collision, "CollisionModule");
    transfer.Transfer(*subEmitters, "SubModule");
}
