// Sub-emitters: the particles of a parent system feed child systems while they live, when they
// collide and when they die. The parent's job only counts and queues (its children belong to
// other jobs); the main thread delivers the queue into the children after the jobs, emitting at
// the parent particle's place, oriented along its velocity, and stepping the new particles
// forward by the time they waited.
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Quaternion.h"

namespace
{
// Stands in for the duration of a looping child, so the birth window in EmitBirth has no end for
// it.
const float kLargestFloat = 3.4028235e38f;
// Bounds the estimate in EstimateEventCount, which can return up to five more, 1029.
// EmitFromParticle tests the queue against pendingCapacity, not against this number.
const int kMaxQueuedSubEmissions = 1024;

// Takes both arguments by reference so the owner's pointer and count are cleared together. A
// second call then deletes null, which does nothing, and loops over the records run zero times.
void FreeRecords(SubEmitterEmission*& records, int32_t& count)
{
    delete[] records;
    records = nullptr;
    count = 0;
}
} // namespace

// ---- the module --------------------------------------------------------------------------------

int SubEmittersModule::GetEmitters(int kind, ParticleSystem* out[kPerKind]) const
{
    // Live children are packed to the front of out, skipping empty slots, so a position in out is
    // not a slot number. Entries from n on are left unset and must not be read.
    int n = 0;
    if (kind < 0 || kind >= kKindCount)
        return 0;
    for (int slot = kind * kPerKind; slot < (kind + 1) * kPerKind; ++slot)
        if (ParticleSystem* child = emitters[slot].Get())
            out[n++] = child;
    return n;
}

int SubEmittersModule::CountEmitters(int kind) const
{
    ParticleSystem* children[kPerKind];
    return GetEmitters(kind, children);
}

// Works out how many particles one record asks for over the window from..from + dt, then either
// emits them at once or queues the request. Position and velocity are brought into world space
// first, because parent and child may simulate in different spaces; EmitSubEmission converts to
// the child's space.
void EmitFromParticle(EmissionState& emission, const SubEmitterEmission& record, ParticleSystem& system,
                      const ParticleBuffer& particles, int kind, int index, size_t particle, float from, float dt,
                      float duration)
{
    ParticleRuntimeState& state = *system.state;
    Vector3f position = particles.position[particle];
    Vector3f velocity = particles.velocity[particle] + particles.animatedVelocity[particle];
    if (system.settings->localSpace)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
    // The window is cut at the end of the duration: with duration 1.0, from 0.99 and dt 0.02 it
    // ends at 1.0, not 1.01.
    const float to = std::min(duration, from + dt);
    int rateCount = 0;
    // Runs before the early return because it works on the caller's emission state: a step that
    // yields no particle can still move the accumulator, which EmitBirth writes back.
    const int count =
        ParticleSystem::GetEmissionCountForRecord(emission, rateCount, record.emission, velocity, from, to, dt, duration);
    if (count == 0 || !record.child)
        return;
    PendingSubEmission pending;
    // Copied after the count was taken, since StartParticles later reads this accumulator and
    // interval to spread the rate particles over the step.
    pending.emission = emission;
    pending.position = position;
    pending.velocity = velocity;
    pending.kind = kind;
    pending.index = index;
    pending.count = count;
    pending.rateCount = rateCount;
    pending.dt = dt;
    pending.fromTime = from;
    // AdvanceTime adds dt to every queued entry before each later step, so age ends up as the time
    // simulated since the step that queued it.
    pending.age = 0.0f;
    // The immediate path writes to the child's pendingParticles, which the child merges at the end
    // of one of its own steps, so its live buffer does not change size here.
    if (!state.deferSubEmissions)
        ParticleSystem::EmitSubEmission(*record.child, pending, true);
    else if (state.pendingCount < state.pendingCapacity)
        state.pendingSubEmissions[state.pendingCount++] = pending;
    else
        ++state.droppedSubEmissions; // a full queue drops the rest of the frame's sub-emissions, silently
}

void SubEmittersModule::EmitBirth(ParticleSystem& system, ParticleBuffer& particles, size_t first, size_t end, float dt)
{
    const ParticleRuntimeState& state = *system.state;
    // Each birth record needs its own extra column to hold one accumulator per particle; records
    // without a column are skipped.
    const int records = std::min<int>(state.birthRecordCount, particles.extraCount);
    for (int r = 0; r < records; ++r)
    {
        const SubEmitterEmission& record = state.birthRecords[r];
        float* accumulator = particles.extra[r].data();
        for (size_t k = first; k < end; ++k)
        {
            // Lifetime has already been reduced by dt, so this is the age at the start of the
            // step. With startLifetime 5, lifetime 4.9 and dt 0.02 the age is 0.08; a startDelay
            // of 0.05 then gives from = 0.03.
            const float age = particles.startLifetime[k] - particles.lifetime[k] - dt;
            const float from = std::max(age, 0.0f) - record.startDelay;
            if (from < 0.0f || from >= record.duration)
                continue;
            EmissionState emission;
            emission.interval = 0.0f;
            // The fraction left from earlier steps is kept per particle, so low rates still add up
            // to whole particles over several steps.
            emission.accumulator = accumulator[k];
            EmitFromParticle(emission, record, system, particles, kBirth, r, k, from, dt, record.duration);
            accumulator[k] = emission.accumulator;
        }
    }
}

namespace
{
// Collisions and deaths are single moments, so a fresh state and a tiny window at time zero are
// used and nothing carries over between events. The record's startDelay and duration are not read
// here; they are filled in for birth records only.
void EmitOnce(ParticleSystem& system, ParticleBuffer& particles, size_t index, int kind, const SubEmitterEmission* records,
              int count)
{
    for (int r = 0; r < count; ++r)
    {
        EmissionState emission;
        emission.interval = 0.0f;
        emission.accumulator = 0.0f;
        EmitFromParticle(emission, records[r], system, particles, kind, r, index, 0.0f, 0.0001f, 1.0f);
    }
}
} // namespace

void EmitCollisionSubEmitters(ParticleSystem& system, ParticleBuffer& particles, size_t index)
{
    EmitOnce(system, particles, index, SubEmittersModule::kCollision, system.state->collisionRecords,
             system.state->collisionRecordCount);
}

void EmitDeathSubEmitters(ParticleSystem& system, ParticleBuffer& particles, size_t index)
{
    EmitOnce(system, particles, index, SubEmittersModule::kDeath, system.state->deathRecords, system.state->deathRecordCount);
}

void ClearSubEmissions(ParticleRuntimeState& state)
{
    FreeRecords(state.birthRecords, state.birthRecordCount);
    FreeRecords(state.collisionRecords, state.collisionRecordCount);
    FreeRecords(state.deathRecords, state.deathRecordCount);
    // The queue is raw memory from the particle heap and the records come from new[], so each
    // needs its own way of release.
    if (state.pendingSubEmissions)
        MIREL_FREE(kMemParticles, state.pendingSubEmissions);
    state.pendingSubEmissions = nullptr;
    state.pendingCount = 0;
    state.pendingCapacity = 0;
}

void ParticleSystem::KillParticle(ParticleBuffer& buffer, size_t i, size_t& count)
{
    // Must come before the copy below, which overwrites particle i with the last live one. Only
    // count shrinks here; the caller resizes the buffer when its loop is done.
    if (state->deathRecordCount > 0)
        EmitDeathSubEmitters(*this, buffer, i);
    --count;
    if (i != count)
        buffer.Copy(i, count);
}

// ---- the core's side ---------------------------------------------------------------------------

int ParticleSystem::GatherSubEmitterRecords()
{
    ParticleRuntimeState& s = *state;
    if (!IsModuleEnabled(subEmitters))
        return 0;
    // Both tables are indexed by kind, so their order must match the numbering of the kinds.
    SubEmitterEmission** lists[SubEmittersModule::kKindCount] = {&s.birthRecords, &s.collisionRecords, &s.deathRecords};
    int32_t* counts[SubEmittersModule::kKindCount] = {&s.birthRecordCount, &s.collisionRecordCount, &s.deathRecordCount};
    int total = 0;
    for (int kind = 0; kind < SubEmittersModule::kKindCount; ++kind)
    {
        // Old records go before the empty check, so a kind that has lost its last child keeps no
        // stale child pointers.
        FreeRecords(*lists[kind], *counts[kind]);
        ParticleSystem* children[SubEmittersModule::kPerKind];
        const int n = subEmitters->GetEmitters(kind, children);
        if (n == 0)
            continue;
        SubEmitterEmission* records = new SubEmitterEmission[size_t(n)];
        // Records keep the order of GetEmitters. The queued index refers to this order, and
        // ProcessSubEmissions looks it up in a new GetEmitters result, so the child slots must
        // stay unchanged between gathering and delivery.
        for (int i = 0; i < n; ++i)
        {
            ParticleSystem& child = *children[i];
            records[i].emission = child.emissionModule;
            records[i].child = &child;
            if (kind == SubEmittersModule::kBirth)
            {
                records[i].startDelay = child.settings->startDelay;
                records[i].duration = child.settings->looping ? kLargestFloat : child.settings->duration;
            }
            // A child emits only what its parents ask of it.
            child.state->emissionStopped = true;
            child.state->isSubEmitterChild = true;
        }
        *lists[kind] = records;
        *counts[kind] = n;
        total += n;
    }
    return total;
}

// Estimates events by letting every particle count once in each step, plus the particles
// themselves and a margin of five. Ten particles, no emission and a deltaTime of 0.05 make two
// steps of 0.025: n stays 10, sum reaches 20, and the result is 35.
int ParticleSystem::EstimateEventCount(float deltaTime, bool fixedStep)
{
    ParticleRuntimeState& s = *state;
    const EmissionState saved = s.emission;
    // The trial counts run on this scratch state so that they do not use up the system's real
    // accumulator.
    EmissionState scratch;
    scratch.interval = 0.0f;
    scratch.accumulator = 0.0f;
    const float stepDeltaTime = GetStepDeltaTime(fixedStep, deltaTime);
    int64_t n = int64_t(particles.GetCount());
    int64_t sum = 0;
    // A zero step would never end the loop, and a fixed step longer than the frame means no step
    // at all; then only the particle count plus five is returned.
    if (stepDeltaTime > 0.0f && stepDeltaTime <= deltaTime)
    {
        float t0 = s.time;
        float left = deltaTime;
        do
        {
            left -= stepDeltaTime;
            float t1 = t0 + (deltaTime - left);
            if (settings->looping)
                t1 = settings->duration > 0.0f ? std::fmod(t1, settings->duration) : 0.0f;
            else
                t1 = std::min(t1, settings->duration);
            int rateCount = 0;
            // A looping t1 may have wrapped below t0, making the difference negative, so the step
            // length is used. Without looping, the clamped difference shortens the last step.
            const float length = settings->looping ? stepDeltaTime : t1 - t0;
            n += GetEmissionCount(scratch, rateCount, s.emitterVelocity, t0, t1, length);
            sum += n;
            t0 = t1;
            // The sum stops growing past what the queue can hold.
            if (sum > kMaxQueuedSubEmissions)
                break;
        } while (stepDeltaTime <= left);
    }
    s.emission = saved;
    return int(std::min<int64_t>(n + sum + 5, kMaxQueuedSubEmissions + 5));
}

// Takes the duration from the caller, because a record has its own emission window, unlike
// GetEmissionCount, which uses this system's settings.
int ParticleSystem::GetEmissionCountForRecord(EmissionState& emission, int& rateCount, const EmissionModule& settings,
                                              const Vector3f& emitterVelocity, float t0, float t1, float dt, float duration)
{
    rateCount = 0;
    return settings.Emit(emission, rateCount, emitterVelocity, t0, t1, dt, duration);
}

// Writes straight into the children's live buffers, so it must not run while their jobs do.
void ParticleSystem::ProcessSubEmissions()
{
    ParticleRuntimeState& s = *state;
    ParticleSystem* children[SubEmittersModule::kKindCount][SubEmittersModule::kPerKind];
    int counts[SubEmittersModule::kKindCount] = {0, 0, 0};
    if (subEmitters)
        for (int kind = 0; kind < SubEmittersModule::kKindCount; ++kind)
            counts[kind] = subEmitters->GetEmitters(kind, children[kind]);
    for (int i = 0; i < s.pendingCount; ++i)
    {
        const PendingSubEmission& pending = s.pendingSubEmissions[i];
        // Checked first because kind indexes counts in the next test. Entries whose child is no
        // longer listed are dropped, and with no module all counts are zero, so the whole queue is
        // discarded.
        if (pending.kind < 0 || pending.kind >= SubEmittersModule::kKindCount)
            continue;
        if (pending.index < 0 || pending.index >= counts[pending.kind])
            continue;
        EmitSubEmission(*children[pending.kind][pending.index], pending, false);
    }
    s.pendingCount = 0;
}

void ParticleSystem::EmitSubEmission(ParticleSystem& child, const PendingSubEmission& emission, bool toPending)
{
    if (emission.count < 1)
        return;
    const float speed = Magnitude(emission.velocity);
    const Vector3f d = speed > 0.00001f ? emission.velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    // The up vector turns away from the forward axis as the direction approaches it.
    const float a = std::fabs(Dot(d, Vector3f(0.0f, 0.0f, 1.0f)));
    // Moving along z gives a = 1 and up = y; moving along x or y gives a = 0 and up = z.
    const Vector3f up = Vector3f(0.0f, 1.0f, 0.0f) * a + Vector3f(0.0f, 0.0f, 1.0f) * (1.0f - a);
    Matrix3x3f orientation;
    if (!LookRotationToMatrix(d, up, orientation))
        orientation.SetIdentity();
    Matrix4x4f matrix;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix.Get(row, column) = orientation.Get(row, column);
    matrix.Get(0, 3) = emission.position.x;
    matrix.Get(1, 3) = emission.position.y;
    matrix.Get(2, 3) = emission.position.z;
    Vector3f velocity = emission.velocity;
    const ParticleRuntimeState& childState = *child.state;
    if (child.settings->localSpace)
    {
        // StartParticles expects the matrix and velocity in the space the child simulates in, and
        // both are in world space up to here.
        matrix = childState.worldToLocal * matrix;
        velocity = childState.worldToLocal.MultiplyVector3(velocity);
    }
    const float forwardStep = GetStepDeltaTime(true, emission.age);
    float time = emission.fromTime;
    if (child.settings->looping)
        time = child.settings->duration > 0.0f ? std::fmod(time, child.settings->duration) : 0.0f;
    ParticleBuffer& buffer = toPending ? child.pendingParticles : child.particles;
    const size_t old = buffer.GetCount();
    // With a cap of 100, 90 particles and a count of 25, the buffer grows to 100 and ten start at
    // index 90. The cap covers just the chosen buffer, so a later merge can exceed it.
    const size_t wanted = std::min(old + size_t(emission.count), size_t(child.initialModule.maxParticles));
    buffer.Resize(wanted);
    const size_t from = std::min(old, wanted);
    child.StartParticles(emission.emission, velocity, matrix, buffer, from, emission.dt, time, emission.rateCount, 0.0f);
    // The buffer was empty, so the child may not be playing, and Update only simulates a playing
    // system.
    if (from == 0)
        StartForEmit(child);
    // Also keeps the loop below from running forever on a zero fixed step.
    if (forwardStep > 0.0001f)
    {
        float age = emission.age;
        // Catches up in whole fixed steps: an age of 0.05 with a step of 0.02 gives two steps, and
        // the last 0.01 is not simulated. Particles that die on the way are replaced from the end
        // of the buffer, so those before from stay untouched.
        while (age >= forwardStep)
        {
            age -= forwardStep;
            child.Step(buffer, from, forwardStep);
        }
    }
}

void ParticleSystem::StartForEmit(ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObject();
    if (!gameObject || !gameObject->IsActive())
        return;
    system.state->playing = true;
    // Playing lets the particles be simulated, while this flag keeps SimulateSteps from adding the
    // child's own timed emission.
    system.state->emissionStopped = true;
    AddToManager(system);
}
