// The process's shared random generator behind MirelEngine.Random: xorshift128 over four words,
// seeded once at start-up (see ReadRandomSeedSetting) and advanced only by draws.
#pragma once

#include <cstdint>
#include <string>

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
    // Steps taken since start-up, for the per-frame trace.
    uint64_t GetDrawCount() const { return m_Draws; }

private:
    State m_State;
    uint64_t m_Draws = 0;
};

// The shared instance the Random bindings draw from; until the shell seeds it, seeded from the
// calendar time.
ScriptingRandom& GetScriptingRandom();

// The start-up seed of the shared generator. MIREL_RANDOM_SEED, when set, is a decimal number
// from 0 to 2^32 - 1; otherwise a run with a fixed frame time (`fixedFrameTime`) takes
// kFixedRunRandomSeed, so that a scripted run draws the same numbers every time, and any other run
// the calendar time. A value that is no such number: false, with one message naming the variable
// in `error`.
bool ReadRandomSeedSetting(bool fixedFrameTime, uint32_t& seed, std::string& error);
// True for a whole decimal number from 0 to 2^32 - 1 with nothing before or after it.
bool ParseRandomSeed(const char* text, uint32_t& seed);

constexpr const char* kRandomSeedVariable = "MIREL_RANDOM_SEED";
constexpr uint32_t kFixedRunRandomSeed = 1u;
