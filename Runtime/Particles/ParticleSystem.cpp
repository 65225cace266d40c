// The particle system's record, its place in the global list and the frame's scheduling: prepare
// on the main thread, one job per system on the job scheduler, finish on the main thread.
// The job body is in ParticleSystemUpdate.cpp and the bounds in ParticleSystemBounds.cpp.
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/Utilities/Quaternion.h"

namespace
{
// Every listed system, in list order; listIndex of each equals its position. Made on first use
// and freed by CleanupManager, never by a static destructor that could run after the memory
// manager is gone.
dynamic_array<ParticleSystem*>* gSystemList = nullptr;
dynamic_array<ParticleSystem*>& Systems()
{
    if (!gSystemList)
        gSystemList = new dynamic_array<ParticleSystem*>(kMemDynamicArray);
    return *gSystemList;
}
// Job groups of the running frame, -1 outside it; A holds the systems that collide with the world.
int gGroupA = -1;
int gGroupB = -1;
bool gJobsPending = false;

// A job's share of the frame: a contiguous run of one group's systems. The frame's systems of
// each group and the runs are kept from frame to frame (made on first use, freed by
// CleanupManager), so that submitting the jobs allocates nothing once they have grown.
struct SystemRun
{
    ParticleSystem* const* first;
    size_t count;
};
dynamic_array<ParticleSystem*>* gGroupSystems = nullptr; // group A's systems, then group B's
dynamic_array<SystemRun>* gRuns = nullptr;
// Group B's run that the main thread updates itself when the frame syncs, or null.
const SystemRun* gMainRunB = nullptr;

// Below this many particles a run is not worth a worker of its own: waking one costs more than
// updating them.
const size_t kParticlesPerRun = 2048;

int UpdateRun(void* userData)
{
    const SystemRun& run = *static_cast<const SystemRun*>(userData);
    for (size_t i = 0; i < run.count; ++i)
        ParticleSystem::UpdateJob(run.first[i]);
    return 0;
}

// Cuts systems[0, count) into runs of about equal particle counts (every system weighs at least
// one), at most one per thread that takes jobs and one per kParticlesPerRun particles, and
// appends them. Each system's update touches only that system, so how the systems are cut does
// not change what any of them computes.
void AppendRuns(ParticleSystem* const* systems, size_t count, size_t threads, dynamic_array<SystemRun>& runs)
{
    if (count == 0)
        return;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += systems[i]->particles.GetCount() + 1;
    const size_t wanted = std::max<size_t>(1, std::min({count, threads, total / kParticlesPerRun}));
    size_t begin = 0, reached = 0;
    for (size_t run = 0; run < wanted; ++run)
    {
        // The last run takes what is left; every other ends once its share is reached, leaving
        // at least one system for each run after it.
        size_t end = begin + 1;
        reached += systems[begin]->particles.GetCount() + 1;
        const size_t share = total * (run + 1) / wanted;
        const size_t latestEnd = count - (wanted - run - 1);
        while (end < latestEnd && (run + 1 == wanted || reached < share))
            reached += systems[end++]->particles.GetCount() + 1;
        runs.push_back(SystemRun{systems + begin, end - begin});
        begin = end;
    }
}
ParticleSystemRendererHooks gRendererHooks;

// Test seam: where the jobs go. By default the process's scheduler; null runs them one after
// another on the main thread.
bool gSchedulerOverridden = false;
JobScheduler* gSchedulerOverride = nullptr;

JobScheduler* Scheduler() { return gSchedulerOverridden ? gSchedulerOverride : GetJobScheduler(); }

float FrameDeltaTime()
{
    const TimeManager* time = static_cast<const TimeManager*>(GetTimeManagerIfExists());
    return time ? time->GetDeltaTime() : 0.0f;
}

int FrameRaycastBudget()
{
    const QualitySettings* quality = static_cast<const QualitySettings*>(GetQualitySettingsIfExists());
    return quality ? quality->GetCurrent().particleRaycastBudget : 0;
}

bool IsActiveGameObject(const ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObject();
    return gameObject != nullptr && gameObject->IsActive();
}

void WaitAndForget(int& group)
{
    JobScheduler* scheduler = Scheduler();
    if (group >= 0 && scheduler)
        scheduler->WaitForGroup(group);
    group = -1;
}

// The frame's scratch of one system: sub-emitter records and queue, collision planes, wind.
void ClearFrameScratch(ParticleRuntimeState& state)
{
    ClearSubEmissions(state);
    CollisionModule::ClearPlanes(state);
    ExternalForcesModule::ClearWind(state);
}
} // namespace

DECLARE_ENGINE_HOOK(SetParticleSystemRendererHooks);
void SetParticleSystemRendererHooks(const ParticleSystemRendererHooks& hooks) { gRendererHooks = hooks; }
const ParticleSystemRendererHooks& GetParticleSystemRendererHooks() { return gRendererHooks; }

void ParticleSystem::SetJobSchedulerForTests(JobScheduler* scheduler)
{
    gSchedulerOverridden = true;
    gSchedulerOverride = scheduler;
}

void ParticleSystem::ResetJobSchedulerForTests()
{
    gSchedulerOverridden = false;
    gSchedulerOverride = nullptr;
}

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), settings(new ParticleSystemSettings), state(new ParticleRuntimeState)
{
}

void ParticleSystem::BindOwnedModules()
{
    if (!ownedModules)
        ownedModules.reset(new ParticleSystemOwnedModules);
    ParticleSystemOwnedModules& own = *ownedModules;
    auto bind = [](auto*& slot, auto& module) {
        if (!slot)
            slot = &module;
    };
    bind(sizeOverLifetime, own.sizeOverLifetime);
    bind(rotationOverLifetime, own.rotationOverLifetime);
    bind(colorOverLifetime, own.colorOverLifetime);
    bind(textureSheetAnimation, own.textureSheetAnimation);
    bind(velocityOverLifetime, own.velocityOverLifetime);
    bind(forceOverLifetime, own.forceOverLifetime);
    bind(externalForces, own.externalForces);
    bind(limitVelocity, own.limitVelocity);
    bind(sizeBySpeed, own.sizeBySpeed);
    bind(rotationBySpeed, own.rotationBySpeed);
    bind(colorBySpeed, own.colorBySpeed);
    bind(collision, own.collision);
    bind(subEmitters, own.subEmitters);
}

void ParticleSystem::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Each generator its own stream of the one seed, so that two modules never draw alike.
    initialModule.random.SetSeed(settings->randomSeed);
    shapeModule.random.SetSeed(settings->randomSeed + 1u);
    if (forceOverLifetime)
        forceOverLifetime->random.SetSeed(settings->randomSeed + 2u);
    if (shapeModule.meshSource.GetInstanceID() != 0)
    {
        const Mesh* mesh = shapeModule.meshSource;
        if (mesh != shapeModule.mesh)
            shapeModule.SetMesh(mesh);
    }
    if (settings->playOnAwake && listIndex == -1)
    {
        GameObject* gameObject = GetGameObject();
        if (gameObject && gameObject->IsActive())
            Play();
    }
}

void ParticleSystem::Play()
{
    ParticleRuntimeState& s = *state;
    s.playing = true;
    s.finished = false;
    s.emissionStopped = false;
    s.time = 0.0f;
    s.accumulatedTime = 0.0f;
    s.delayLeft = settings->startDelay;
    AddToManager(*this);
}

ParticleSystem::~ParticleSystem()
{
    if (listIndex != -1)
    {
        // A running job may still hold this system.
        if (gJobsPending)
            SyncJobs();
        RemoveFromManager(*this);
    }
    ClearFrameScratch(*state);
}

Transform* ParticleSystem::GetTransformIfExists() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
}

bool ParticleSystem::FindRenderer(ParticleSystemRendererInfo& info) const
{
    const GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gRendererHooks.find != nullptr && gRendererHooks.find(*gameObject, info);
}

// ---- the list -----------------------------------------------------------------------------------

size_t ParticleSystem::GetListedCount() { return Systems().size(); }
ParticleSystem* ParticleSystem::GetListed(size_t index) { return index < Systems().size() ? Systems()[index] : nullptr; }
bool ParticleSystem::AreJobsPending() { return gJobsPending; }

void ParticleSystem::InitializeManager()
{
    if (Systems().capacity() < 32)
        Systems().reserve(32);
}

void ParticleSystem::CleanupManager()
{
    if (gJobsPending)
        SyncJobs();
    if (!gSystemList)
        return;
    for (ParticleSystem* system : *gSystemList)
        system->listIndex = -1;
    delete gSystemList;
    gSystemList = nullptr;
    delete gGroupSystems;
    gGroupSystems = nullptr;
    delete gRuns;
    gRuns = nullptr;
}

void ParticleSystem::AddToManager(ParticleSystem& system)
{
    if (system.listIndex != -1)
        return;
    // The list's storage is taken on first use, so a program without systems holds none.
    InitializeManager();
    // The emitter's velocity of the first frame is its movement since it was listed, not from
    // the origin.
    system.CaptureTransform();
    system.listIndex = int32_t(Systems().size());
    Systems().push_back(&system);
}

void ParticleSystem::RemoveFromManager(ParticleSystem& system)
{
    if (system.listIndex == -1)
        return;
    const size_t index = size_t(system.listIndex);
    system.listIndex = -1;
    ParticleSystem* last = Systems().back();
    if (last != &system)
    {
        Systems()[index] = last;
        last->listIndex = int32_t(index);
    }
    Systems().pop_back();
}

// ---- the frame ----------------------------------------------------------------------------------

void ParticleSystem::BeginUpdateAll()
{
    const float deltaTime = FrameDeltaTime();
    if (deltaTime < 0.0001f)
        return;
    for (size_t i = 0; i < Systems().size();)
    {
        ParticleSystem& system = *Systems()[i];
        if (!IsActiveGameObject(system))
        {
            // The last entry moved here; it is examined next.
            RemoveFromManager(system);
            continue;
        }
        system.state->deferSubEmissions = true;
        system.PrepareUpdate(deltaTime, false);
        ++i;
    }
    gJobsPending = true;
    AssignRaycastBudgets();

    for (ParticleSystem* system : Systems())
        system->jobDeltaTime = deltaTime;
    JobScheduler* scheduler = Scheduler();
    if (!scheduler)
    {
        for (ParticleSystem* system : Systems())
            UpdateJob(system);
        return;
    }
    if (Systems().empty())
        return;

    // Each group's systems in list order, cut into contiguous runs, one job each.
    if (!gGroupSystems)
        gGroupSystems = new dynamic_array<ParticleSystem*>(kMemDynamicArray);
    if (!gRuns)
        gRuns = new dynamic_array<SystemRun>(kMemDynamicArray);
    dynamic_array<ParticleSystem*>& grouped = *gGroupSystems;
    dynamic_array<SystemRun>& runs = *gRuns;
    grouped.clear();
    runs.clear();
    for (ParticleSystem* system : Systems())
        if (system->raycastBudget >= 1)
            grouped.push_back(system);
    const size_t colliding = grouped.size();
    for (ParticleSystem* system : Systems())
        if (system->raycastBudget < 1)
            grouped.push_back(system);
    // The main thread takes jobs too while it waits for a group.
    const size_t threads = size_t(std::max(0, scheduler->GetWorkerCount())) + 1;
    // Reserved before any run is handed out: the jobs hold pointers into the array.
    runs.reserve(std::min(grouped.size(), 2 * threads));
    AppendRuns(grouped.data(), colliding, threads, runs);
    const size_t collidingRuns = runs.size();
    AppendRuns(grouped.data() + colliding, grouped.size() - colliding, threads, runs);

    // The first run of each group is the main thread's own: it updates that run itself rather
    // than waking a worker for it and waiting on the worker, so a group cut into a single run
    // wakes no worker. Group A's is updated now, as the group is waited for at once;
    // group B's when the frame syncs, leaving the workers their runs meanwhile.
    const size_t bRuns = runs.size() - collidingRuns;
    gGroupA = scheduler->BeginGroup(int(std::max<size_t>(collidingRuns, 1) - 1));
    gGroupB = scheduler->BeginGroup(int(std::max<size_t>(bRuns, 1) - 1));
    gMainRunB = bRuns > 0 ? &runs[collidingRuns] : nullptr;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        if (i == 0 || i == collidingRuns)
            continue;
        const int group = i < collidingRuns ? gGroupA : gGroupB;
        // When the scheduler refused the job (it logged why), the run is updated here rather
        // than not at all.
        if (!scheduler->SubmitJob(group, &UpdateRun, &runs[i], nullptr))
            UpdateRun(&runs[i]);
    }
    if (collidingRuns > 0)
        UpdateRun(&runs[0]);
    // World collision raycasts must be over before scripts move colliders in LateUpdate.
    WaitAndForget(gGroupA);
}

void ParticleSystem::SyncJobs()
{
    if (!gJobsPending)
        return;
    if (const SystemRun* own = gMainRunB)
    {
        gMainRunB = nullptr;
        UpdateRun(const_cast<SystemRun*>(own));
    }
    WaitAndForget(gGroupB);
    if (FrameDeltaTime() < 0.0001f)
        return;
    // Delivering sub-emissions may list children, which were not prepared this frame and are not
    // finished: only the systems listed at the frame's start are.
    const size_t prepared = Systems().size();
    for (size_t i = 0; i < prepared && i < Systems().size(); ++i)
        Systems()[i]->FinishUpdate();
    gJobsPending = false;
}

void ParticleSystem::EndUpdateAll()
{
    SyncJobs();
    for (size_t i = 0; i < Systems().size();)
    {
        ParticleSystem& system = *Systems()[i];
        ParticleRuntimeState& s = *system.state;
        if (system.particles.GetCount() == 0 && s.playing && s.emissionStopped)
        {
            s.playing = false;
            RemoveFromManager(system);
            continue;
        }
        ++i;
    }
}

void ParticleSystem::UpdateAllAfterLevelLoad()
{
    BeginUpdateAll();
    EndUpdateAll();
}

int ParticleSystem::UpdateJob(void* userData)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    system.Update(system.particles, system.jobDeltaTime, system.raycastBudget);
    return 0;
}

// ---- one system's preparation and finish ------------------------------------------------------

void ParticleSystem::PrepareUpdate(float deltaTime, bool fixedStep)
{
    ParticleRuntimeState& s = *state;
    const Vector3f previous = s.localToWorld.GetPosition();
    CaptureTransform();
    if (s.playing && deltaTime > 0.0001f)
        s.emitterVelocity =
            settings->localSpace ? Vector3f(0.0f, 0.0f, 0.0f) : (s.localToWorld.GetPosition() - previous) / deltaTime;
    MergePendingParticles();
    ParticleSystemRendererInfo renderer;
    if (FindRenderer(renderer) && renderer.renderMode == 4)
        EnableAxisRecursive(true);
    if (IsModuleEnabled(rotationOverLifetime) || IsModuleEnabled(rotationBySpeed))
        EnableAngularVelocity();
    if (IsModuleEnabled(subEmitters))
    {
        // One accumulator array per birth child in both buffers.
        const int births = std::min<int>(subEmitters->CountEmitters(SubEmittersModule::kBirth), ParticleBuffer::kMaxExtraArrays);
        if (births != 0)
        {
            particles.SetExtraArrayCount(births);
            pendingParticles.SetExtraArrayCount(births);
        }
    }
    ClearFrameScratch(s);
    const int children = GatherSubEmitterRecords();
    if (s.deferSubEmissions)
    {
        const int64_t wanted = children > 0 ? int64_t(children) * EstimateEventCount(deltaTime, fixedStep) : 0;
        const int capacity = int(std::min<int64_t>(1024, wanted));
        if (capacity > 0)
            s.pendingSubEmissions =
                static_cast<PendingSubEmission*>(MIREL_MALLOC(kMemParticles, sizeof(PendingSubEmission) * size_t(capacity)));
        s.pendingCapacity = capacity;
        s.pendingCount = 0;
    }
    if (IsModuleEnabled(collision))
        collision->PreparePlanes(*settings, s);
    if (IsModuleEnabled(externalForces))
        ExternalForcesModule::PrepareWind(*settings, s);
}

void ParticleSystem::CaptureTransform()
{
    Transform* transform = GetTransformIfExists();
    if (!transform)
        return;
    ParticleRuntimeState& s = *state;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    s.localToWorld.SetTR(position, rotation);
    s.worldToLocal.SetTRInverse(position, rotation);
    s.scale = transform->GetLossyScale();
}

void ParticleSystem::FinishUpdate()
{
    ParticleRuntimeState& s = *state;
    if (s.pendingCount > 0)
        ProcessSubEmissions();
    ClearFrameScratch(s);
    MergePendingParticles();
    GameObject* gameObject = GetGameObject();
    ParticleSystemRendererInfo renderer;
    if (gameObject && gRendererHooks.setBounds && FindRenderer(renderer))
    {
        MinMaxAABB box;
        GetRendererBounds(box, true);
        gRendererHooks.setBounds(*gameObject, AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f));
    }
}

// ---- raycast budget ------------------------------------------------------------------------------

bool ParticleSystem::NeedsWorldCollisionThisFrame() const
{
    // Every collision type other than planes collides with the world, as the module reads it.
    return IsActiveGameObject(*this) && IsModuleEnabled(collision) && collision->type != CollisionModule::kPlanes &&
           collisionCountdown == 0;
}

void ParticleSystem::AssignRaycastBudgets()
{
    int budgeted = 0;
    for (ParticleSystem* system : Systems())
    {
        if (system->collision && system->collision->quality != system->collisionQualitySeen)
        {
            const int interval = system->collision->quality == CollisionModule::kQualityLow ? 4 : 0;
            system->collisionInterval = interval;
            system->collisionCountdown = interval;
            system->collisionQualitySeen = system->collision->quality;
        }
        system->raycastBudget = 0;
        if (system->NeedsWorldCollisionThisFrame())
        {
            if (system->collision->quality == CollisionModule::kQualityHigh)
                system->raycastBudget = int32_t(system->particles.GetCount());
            else
                ++budgeted;
        }
    }
    if (budgeted > 0)
    {
        int total = std::max(FrameRaycastBudget(), 0);
        const int share = std::max(total / budgeted, 0);
        auto isBudgeted = [](const ParticleSystem& system) {
            return system.collision && system.collision->quality != CollisionModule::kQualityHigh &&
                   system.NeedsWorldCollisionThisFrame();
        };
        for (ParticleSystem* system : Systems())
            if (isBudgeted(*system))
            {
                system->raycastBudget = std::min(share, int(system->particles.GetCount()));
                total = std::max(total - system->raycastBudget, 0);
            }
        for (ParticleSystem* system : Systems())
            if (isBudgeted(*system))
            {
                const int extra = std::min(int(system->particles.GetCount()) - system->raycastBudget, total);
                system->raycastBudget += extra;
                total -= extra;
            }
    }
    for (ParticleSystem* system : Systems())
        system->collisionCountdown = system->collisionCountdown == 0 ? system->collisionInterval : system->collisionCountdown - 1;
}

// ---- optional arrays ----------------------------------------------------------------------------

void ParticleSystem::EnableAxis()
{
    if (!particles.hasAxis)
        particles.EnableAxis();
    if (!pendingParticles.hasAxis)
        pendingParticles.EnableAxis();
}

void ParticleSystem::EnableAngularVelocity()
{
    if (!particles.hasAngularVelocity)
        particles.EnableAngularVelocity();
    if (!pendingParticles.hasAngularVelocity)
        pendingParticles.EnableAngularVelocity();
}

void ParticleSystem::EnableAxisRecursive(bool force)
{
    ParticleSystemRendererInfo renderer;
    if (!force && FindRenderer(renderer))
        return;
    EnableAxis();
    // A child without a renderer of its own is drawn by this one, so it needs the axis too.
    Transform* transform = GetTransformIfExists();
    if (!transform)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        if (!child || !child->GetGameObject())
            continue;
        if (ParticleSystem* system = child->GetGameObject()->QueryComponent<ParticleSystem>())
            system->EnableAxisRecursive(false);
    }
}
