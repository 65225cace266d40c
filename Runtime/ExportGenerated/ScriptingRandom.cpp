#include "Runtime/ExportGenerated/ScriptingRandom.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

ScriptingRandom::State ScriptingRandom::StateFromSeed(uint32_t seed)
{
    State state;
    state.x = seed;
    state.y = state.x * 1812433253u + 1u;
    state.z = state.y * 1812433253u + 1u;
    state.w = state.z * 1812433253u + 1u;
    return state;
}

uint32_t ScriptingRandom::Step()
{
    ++m_Draws;
    const uint32_t t = m_State.x ^ (m_State.x << 11);
    m_State.x = m_State.y;
    m_State.y = m_State.z;
    m_State.z = m_State.w;
    m_State.w = m_State.w ^ (m_State.w >> 19) ^ t ^ (t >> 8);
    return m_State.w;
}

float ScriptingRandom::Value()
{
    // 2^-23 exactly: the one-ulp-larger factor would round the all-ones draw 0x7FFFFF up to 1.0f,
    // outside the half-open range scripts rely on.
    const float kInverse2Pow23 = 1.0f / 8388608.0f;
    return float(Step() & 0x7FFFFFu) * kInverse2Pow23;
}

float ScriptingRandom::Range(float min, float max)
{
    const float v = Value();
    return min * v + max * (1.0f - v);
}

int ScriptingRandom::RangeInt(int min, int max)
{
    if (min == max)
        return min;
    const uint32_t w = Step();
    // The span is computed on unsigned words so that the full int range does not overflow.
    if (min < max)
        return int(uint32_t(min) + w % (uint32_t(max) - uint32_t(min)));
    return int(uint32_t(min) - w % (uint32_t(min) - uint32_t(max)));
}

ScriptingRandom& GetScriptingRandom()
{
    // Seeded before any script runs: the first binding call happens after static start-up, and
    // two processes started in the same second draw the same sequence.
    static ScriptingRandom random(uint32_t(std::time(nullptr)));
    return random;
}

bool ParseRandomSeed(const char* text, uint32_t& seed)
{
    if (!text || !*text)
        return false;
    const char* end = text + std::strlen(text);
    // from_chars takes no sign, blank or base prefix, and reports a value beyond 32 bits.
    uint32_t value = 0;
    const std::from_chars_result result = std::from_chars(text, end, value, 10);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    seed = value;
    return true;
}

bool ReadRandomSeedSetting(bool fixedFrameTime, uint32_t& seed, std::string& error)
{
    const char* text = std::getenv(kRandomSeedVariable);
    if (text && *text)
    {
        if (ParseRandomSeed(text, seed))
            return true;
        error = std::string(kRandomSeedVariable) + " must be a whole number from 0 to 4294967295, not '" + text + "'";
        return false;
    }
    seed = fixedFrameTime ? kFixedRunRandomSeed : uint32_t(std::time(nullptr));
    return true;
}
