// One legacy emitter and its animator at a steady 1,000 to 16,250 particles (ns per particle),
// beside a plain C++ loop doing the same steps on the same records: age and remove, colour blend,
// damping, force, three random draws, the axis turn, move, grow, bounds and spin.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/ParticleAnimator.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"

namespace
{
// Two benchmarks step particles by the same fixed time step, one through an emitter component on a
// real game object, the other over a bare vector of the same Particle records. The engine side
// needs the object model and the game managers first, which a static initializer sets up once
// however many sizes run. The plain side needs neither and repeats the constants set on the
// animator, so a change to force, damping, growth or axis belongs in both. Both report time per
// particle through an inverted rate.
void StartEngineOnce()
{
    static bool started = [] {
        StartObjectModel();
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        return true;
    }();
    (void)started;
}

const float kDeltaTime = 1.0f / 60.0f;

// Energies long enough that the count holds for the run: the emitter keeps refilling what dies.
void BM_EmitterAndAnimator(benchmark::State& state)
{
    StartEngineOnce();
    const float count = float(state.range(0));
    GameObject& gameObject = CreateGameObjectWithTransform("bench");
    auto& emitter = *static_cast<EllipsoidParticleEmitter*>(AddComponent(gameObject, EllipsoidParticleEmitter::GetClassIDStatic()));
    auto& animator = *static_cast<ParticleAnimator*>(AddComponent(gameObject, ParticleAnimator::GetClassIDStatic()));
    // Equal minimum and maximum leave no spread in lifetime or emission; with an energy of 1, an
    // emission of `count` replaces what dies and holds the number steady.
    emitter.minEnergy = emitter.maxEnergy = 1.0f;
    emitter.minEmission = emitter.maxEmission = count;
    emitter.rndVelocity = Vector3f(1, 1, 1);
    animator.force = Vector3f(0, -9.81f, 0);
    animator.rndForce = Vector3f(0.5f, 0.5f, 0.5f);
    animator.SetDamping(0.9f);
    animator.sizeGrow = 0.2f;
    animator.worldRotationAxis = Vector3f(0, 1, 0);
    // 120 steps of 1/60 are two seconds, twice the energy, so the first particles are gone and the
    // count has settled before timing starts.
    for (int warm = 0; warm < 120; ++warm)
        emitter.UpdateEmitter(kDeltaTime);
    for (auto _ : state)
    {
        emitter.UpdateEmitter(kDeltaTime);
        benchmark::DoNotOptimize(emitter.GetParticles().data());
    }
    state.counters["particles"] = double(emitter.GetParticles().size());
    // kIsRate divides by the elapsed time and kInvert flips the result into seconds per particle:
    // 1,000 particles over 100 iterations in 2 ms give 20 ns.
    state.counters["ns/particle"] = benchmark::Counter(double(emitter.GetParticles().size()) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Each size builds its own object, so the previous one must not linger.
    DestroyObjectHighLevel(&gameObject, true);
}
BENCHMARK(BM_EmitterAndAnimator)->Name("LegacyParticles@mirel")->Arg(1000)->Arg(4000)->Arg(16250);

// The plain loop: the same records and steps, refilling the dead at the front, without the
// engine around it.
uint32_t PlainLerp(uint32_t c0, uint32_t c1, uint32_t s)
{
    // Two channels are blended in one multiplication, with a zero byte above each as room for the
    // product. For s = 128, 10 towards 180 gives 10 + (128 * 170 >> 8) = 95.
    const uint32_t even = ((c0 & 0x00FF00FFu) + ((s * ((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu))) >> 8)) & 0x00FF00FFu;
    // The other two channels are shifted down first, so the product lands back in place without a
    // final shift.
    const uint32_t odd = ((c0 & 0xFF00FF00u) + s * (((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8))) & 0xFF00FF00u;
    return even | odd;
}

// One pass refills to the target, then visits each particle once, removing or advancing it. The
// vector never grows past its first size, so the timed loop does not reallocate it.
void BM_PlainLoop(benchmark::State& state)
{
    const size_t target = size_t(state.range(0));
    std::vector<Particle> particles;
    Rand random(2);
    const uint32_t keys[5] = {0x0AFFFFFFu, 0xB4FFFFFFu, 0xFFFFFFFFu, 0xB4FFFFFFu, 0x0AFFFFFFu};
    auto spawn = [&](Particle& p) {
        p = Particle();
        // Up to one step of extra energy gives lifetimes of about 60 steps.
        p.energy = p.startEnergy = 1.0f + kDeltaTime * random.GetFloat();
        p.size = 0.1f;
        p.velocity = Vector3f(random.GetFloat(), random.GetFloat(), random.GetFloat());
        p.color.SetUInt32(0xFFFFFFFFu);
    };
    particles.resize(target);
    for (Particle& p : particles)
        spawn(p);
    const Vector3f forceStep = Vector3f(0, -9.81f, 0) * kDeltaTime, rndStep = Vector3f(0.5f, 0.5f, 0.5f) * kDeltaTime;
    const Vector3f axisStep = Vector3f(0, 1, 0) * kDeltaTime;
    // The factors are per second, so the step's power is taken: sixty steps multiply velocity by
    // 0.9 and size by 1.2, the latter matching a sizeGrow of 0.2.
    const float damp = std::pow(0.9f, kDeltaTime), grow = std::pow(1.2f, kDeltaTime);
    for (auto _ : state)
    {
        while (particles.size() < target)
        {
            particles.emplace_back();
            spawn(particles.back());
        }
        MinMaxAABB bounds;
        for (size_t i = 0; i < particles.size();)
        {
            Particle& p = particles[i];
            p.energy -= kDeltaTime;
            // Written as a negation so that a NaN energy is removed as well as zero or less.
            if (!(p.energy > 0.0f))
            {
                // The last particle fills the hole and `i` stays put, so the moved one is still
                // aged in this pass. Order is not kept.
                p = particles.back();
                particles.pop_back();
                continue;
            }
            // The cap keeps j at 3 or below, so keys[j + 1] stays inside the five keys. A new
            // particle has x = 4, capped to 3.99999, and moves from the last key towards the first
            // as it ages.
            float x = std::min(4.0f * p.energy / p.startEnergy, 3.99999f);
            const uint32_t j = uint32_t(x);
            p.color.SetUInt32(PlainLerp(keys[j], keys[j + 1], uint32_t((x - float(j)) * 255.0f + 0.5f)));
            p.velocity = p.velocity * damp + forceStep;
            for (int axis = 0; axis < 3; ++axis)
            {
                const float f = random.GetFloat();
                // Blends from +rndStep at f = 0 to -rndStep at f = 1; f = 0.25 adds half of
                // rndStep.
                p.velocity[axis] += f * -rndStep[axis] + (1.0f - f) * rndStep[axis];
            }
            // Adding the cross product turns the velocity by a small-angle approximation, without
            // building a rotation.
            p.velocity += Cross(axisStep, p.velocity);
            p.position += p.velocity * kDeltaTime;
            p.size *= grow;
            bounds.Encapsulate(p.position);
            p.rotation += p.angularVelocity * kDeltaTime;
            ++i;
        }
        benchmark::DoNotOptimize(bounds);
    }
    // `target` is the right divisor because each pass starts full and ages every particle once,
    // even those it removes.
    state.counters["ns/particle"] = benchmark::Counter(double(target) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoop)->Name("LegacyParticles@plain-loop")->Arg(1000)->Arg(4000)->Arg(16250);
} // namespace
