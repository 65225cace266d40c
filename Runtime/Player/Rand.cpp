/*
 * SetSeed spreads one number over four state words, Get shifts them along by one per draw, and a
 * file-local table holds the generators the engine shares.
 */
#include "Runtime/Player/Rand.h"

namespace
{
const uint32_t kSeedMultiplier = 1812433253u;

Rand gGenerators[kEngineRandomGeneratorCount] = {Rand(1), Rand(2), Rand(3), Rand(4), Rand(5)};
} // namespace

void Rand::SetSeed(uint32_t seed)
{
    x = seed;
    // The + 1 keeps seed 0 usable: it gives 0, 1, 1812433254 and so on, while four zero words
    // would make Get return 0 forever.
    y = x * kSeedMultiplier + 1;
    z = y * kSeedMultiplier + 1;
    w = z * kSeedMultiplier + 1;
}

uint32_t Rand::Get()
{
    uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    return w = (w ^ (w >> 19)) ^ (t ^ (t >> 8));
}

Rand& GetEngineRandom(EngineRandomGenerator which)
{
    return gGenerators[which];
}

void ReseedEngineRandomGenerators()
{
    for (int i = 0; i < kEngineRandomGeneratorCount; ++i)
        gGenerators[i].SetSeed(uint32_t(i + 1));
}
