// Per-renderer property overrides handed to GfxDevice::SetMaterialProperties: vectors and matrices
// by property ID, applied to the GLSL program of the next draw only.
#pragma once

#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

class CustomPropertyBlock
{
public:
    enum Kind
    {
        kKindVector = 1,
        kKindMatrix = 4
    };
    struct Entry
    {
        int32_t name;   // property ID
        int32_t kind;   // kKindVector or kKindMatrix
        int32_t offset; // into the values, in floats
    };

    CustomPropertyBlock() : m_Entries(kMemDynamicArray), m_Values(kMemDynamicArray) {}
    void AddVector(int name, const float value[4]) { Add(name, kKindVector, value, 4); }
    void AddMatrix(int name, const float value[16]) { Add(name, kKindMatrix, value, 16); }
    void Clear()
    {
        m_Entries.clear();
        m_Values.clear();
    }
    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }
    const dynamic_array<float>& GetValues() const { return m_Values; }

private:
    void Add(int name, int kind, const float* value, int count)
    {
        m_Entries.push_back(Entry{name, kind, static_cast<int32_t>(m_Values.size())});
        for (int i = 0; i < count; ++i)
            m_Values.push_back(value[i]);
    }

    dynamic_array<Entry> m_Entries;
    dynamic_array<float> m_Values;
};
