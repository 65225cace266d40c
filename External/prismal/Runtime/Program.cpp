/*
 * Owns the variants of one shader program and picks the one that best fits g_ShaderKeywords.
 * AddSubProgram fills two parallel arrays, where one index ties a variant to its keywords.
 * GetMatchingSubProgram scores them all and caches the winning index until the keywords change or
 * a variant is added.
 */
#include "External/prismal/Runtime/Program.h"

#include "Runtime/GfxDevice/GpuProgram.h"

#include <climits>

namespace Prismal
{
Program::Program(int capacity) : m_Capacity(capacity > 0 ? capacity : 0)
{
    m_Variants = m_Capacity > 0 ? new SubProgram*[m_Capacity]() : nullptr;
    m_VariantKeywords = m_Capacity > 0 ? new ShaderKeywordSet[m_Capacity]() : nullptr;
}

Program::~Program()
{
    for (int i = 0; i < m_Count; ++i)
        delete m_Variants[i]; // the sub-program hands its device program back to the device
    delete[] m_Variants;
    delete[] m_VariantKeywords;
}

void Program::AddSubProgram(SubProgram* subProgram, const ShaderKeywordSet& keywords)
{
    if (subProgram == nullptr)
        return;
    // Set before the checks, so a program whose variants were all rejected still counts as having
    // some. Null variants returned above leave no trace.
    m_HasVariants = true;
    GpuProgram* gpu = subProgram->GetGpuProgram();
    // A variant beyond the capacity is treated like an unsupported one, and a single rejection
    // makes IsSupported false for the whole program.
    if (gpu != nullptr && gpu->IsSupported() && m_Count < m_Capacity)
    {
        m_Variants[m_Count] = subProgram;
        m_VariantKeywords[m_Count] = keywords;
        ++m_Count;
        // The new variant might score better than the cached one.
        m_HasCachedKeywords = false;
        return;
    }
    m_HasRejectedVariant = true;
    delete subProgram;
}

int Program::Score(const ShaderKeywordSet& enabled, const ShaderKeywordSet& variant)
{
    const uint64_t on = enabled.Mask(), wanted = variant.Mask();
    // With A and B enabled, a variant for A and B scores 2, one for A scores 1, one without
    // keywords 0, and one for A and C 1 - 16 = -15. A keyword that is off thus outweighs up to
    // fifteen matches.
    return __builtin_popcountll(on & wanted) - 16 * __builtin_popcountll(~on & wanted);
}

SubProgram* Program::GetMatchingSubProgram()
{
    const ShaderKeywordSet enabled = g_ShaderKeywords;
    if (m_HasCachedKeywords && m_CachedKeywords == enabled && m_CachedIndex >= 0)
        return m_Variants[m_CachedIndex];
    m_CachedKeywords = enabled;
    m_HasCachedKeywords = true;
    if (m_Count == 0)
    {
        m_CachedIndex = -1;
        return nullptr;
    }
    ++m_Selections;
    int best = -1, bestScore = INT_MIN;
    for (int i = 0; i < m_Count; ++i)
    {
        // Only a strictly better score replaces the best, so the earliest variant wins ties.
        const int score = Score(enabled, m_VariantKeywords[i]);
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    m_CachedIndex = best;
    return m_Variants[best];
}

void Program::UpdateShadowFlag()
{
    static const ShaderKeyword depth = ShaderKeywordMap::GetOrCreate("SHADOWS_DEPTH");
    static const ShaderKeyword cube = ShaderKeywordMap::GetOrCreate("SHADOWS_CUBE");
    static const ShaderKeyword screen = ShaderKeywordMap::GetOrCreate("SHADOWS_SCREEN");
    m_UsesShadowKeywords = false;
    for (int i = 0; i < m_Count; ++i)
    {
        const ShaderKeywordSet& keywords = m_VariantKeywords[i];
        if (keywords.IsEnabled(depth) || keywords.IsEnabled(cube) || keywords.IsEnabled(screen))
            m_UsesShadowKeywords = true;
    }
}

uint32_t Program::GetSourceChannels()
{
    // ShaderState::SetProgram calls this, so the shadow flag is current once a program sits in a
    // slot.
    UpdateShadowFlag();
    uint32_t channels = 0;
    for (int i = 0; i < m_Count; ++i)
        channels |= m_Variants[i]->GetChannels().GetSourceMask();
    return channels;
}
} // namespace Prismal
