// Shader keywords: names numbered once into bit indices (at most 64), the 64-bit sets that select
// program variants, and the global set the render code switches while it draws.
#pragma once

#include <cstdint>

typedef int ShaderKeyword;

enum
{
    kMaxShaderKeywords = 64
};

// Bits 0-31 in the first word, 32-63 in the second; indices of 64 or more set no bit.
struct ShaderKeywordSet
{
    uint32_t bits[2] = {0, 0};

    void Enable(ShaderKeyword keyword)
    {
        if (keyword >= 0 && keyword < 32)
            bits[0] |= 1u << keyword;
        else if (keyword >= 32 && keyword < kMaxShaderKeywords)
            bits[1] |= 1u << (keyword - 32);
    }
    void Disable(ShaderKeyword keyword)
    {
        if (keyword >= 0 && keyword < 32)
            bits[0] &= ~(1u << keyword);
        else if (keyword >= 32 && keyword < kMaxShaderKeywords)
            bits[1] &= ~(1u << (keyword - 32));
    }
    bool IsEnabled(ShaderKeyword keyword) const
    {
        if (keyword >= 0 && keyword < 32)
            return (bits[0] >> keyword) & 1u;
        if (keyword >= 32 && keyword < kMaxShaderKeywords)
            return (bits[1] >> (keyword - 32)) & 1u;
        return false;
    }
    void Reset() { bits[0] = bits[1] = 0; }
    uint64_t Mask() const { return static_cast<uint64_t>(bits[0]) | (static_cast<uint64_t>(bits[1]) << 32); }
    bool operator==(const ShaderKeywordSet& other) const
    {
        return bits[0] == other.bits[0] && bits[1] == other.bits[1];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }
    ShaderKeywordSet operator|(const ShaderKeywordSet& other) const
    {
        ShaderKeywordSet result;
        result.bits[0] = bits[0] | other.bits[0];
        result.bits[1] = bits[1] | other.bits[1];
        return result;
    }
};

// The keyword table. Registration takes a lock, so shaders may be parsed on more than one thread;
// callers look indices up once and keep them.
class ShaderKeywordMap
{
public:
    // The index of a known name; a new name gets the next index while fewer than 64 are held,
    // otherwise the current count (64), which sets no bit anywhere.
    static ShaderKeyword GetOrCreate(const char* name);
    // Creates the table with the 19 built-in keywords ("SPOT" 0 ... "HDR_LIGHT_PREPASS_ON" 18).
    static void Initialize();
    static void Cleanup();
    static int Count();
};

// The global keyword set of the render code; main thread only.
extern ShaderKeywordSet g_ShaderKeywords;
