// A shader program of one pass slot: its compiled variants, one per keyword combination, and the
// choice of the variant that fits the keywords enabled at draw time.
#pragma once

#include "Runtime/GfxDevice/SubProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ThreadSharedObject.h"

#include <cstdint>

namespace Prismal
{
class Program : public ThreadSharedObject
{
public:
    explicit Program(int capacity);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Takes ownership; a null variant is ignored, an unusable one destroyed and remembered.
    void AddSubProgram(SubProgram* subProgram, const ShaderKeywordSet& keywords);
    bool IsSupported() const { return m_HasVariants && !m_HasRejectedVariant; }
    // The best variant for g_ShaderKeywords (cached per keyword set), or null without variants.
    SubProgram* GetMatchingSubProgram();
    void UpdateShadowFlag();
    // The mesh channels any variant reads (also refreshes the shadow flag).
    uint32_t GetSourceChannels();

    int GetVariantCount() const { return m_Count; }
    SubProgram* GetVariant(int index) const { return m_Variants[index]; }
    const ShaderKeywordSet& GetVariantKeywords(int index) const { return m_VariantKeywords[index]; }
    bool HasVariants() const { return m_HasVariants; }
    bool HasRejectedVariant() const { return m_HasRejectedVariant; }
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    // The index the last selection chose, -1 for none (selection counts for tests and benchmarks).
    int GetCachedIndex() const { return m_CachedIndex; }
    int GetSelectionCount() const { return m_Selections; }

    // score = keywords on and in the variant - 16 x keywords of the variant that are off.
    static int Score(const ShaderKeywordSet& enabled, const ShaderKeywordSet& variant);

private:
    SubProgram** m_Variants;            // m_Capacity entries, owned
    ShaderKeywordSet* m_VariantKeywords; // m_Capacity entries
    int m_Capacity;
    int m_Count = 0;
    ShaderKeywordSet m_CachedKeywords;
    int m_CachedIndex = -1;
    bool m_HasCachedKeywords = false;
    bool m_HasVariants = false;
    bool m_HasRejectedVariant = false;
    bool m_UsesShadowKeywords = false;
    int m_Selections = 0;
};
} // namespace Prismal
