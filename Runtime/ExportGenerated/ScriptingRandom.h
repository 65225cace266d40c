// The process's shared random generator behind MirelEngine.Random: xorshift128 over four words,
// seeded once from the calendar time at start-up and advanced only by draws.
#pragma once

#include <cstdint>

class ScriptingRandom
{
public:
    struct State
    {
        uint32_t x, y, z, w;
    };

    // The start-up seeding: x = seed, each next word = previous * 1812433253 + 1 (mod 2^32).
    static State StateFromSeed(uint32_t seed);

    explicit ScriptingRandom(uint32_t seed) : m_State(StateFromSeed(seed)) {}

    // One xorshift step; returns the new w.
    uint32_t Step();
    // One draw in [0, 1): the low 23 bits of the new w times 2^-23.
    float Value();
    // min * v + max * (1 - v) in single precision for one draw v: (min, max] for min < max.
    float Range(float min, float max);
    // [min, max) for min < max, min for min == max (no step), (max, min] for min > max.
    int RangeInt(int min, int max);

    const State& GetState() const { return m_State; }
    void SetState(const State& state) { m_State = state; }

private:
    State m_State;
};

// The shared instance the Random bindings draw from.
ScriptingRandom& GetScriptingRandom();
