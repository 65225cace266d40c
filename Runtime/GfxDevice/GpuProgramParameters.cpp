#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/Shaders/FastPropertyName.h"

#include <algorithm>

GpuProgramParameters::GpuProgramParameters()
    : m_ValueParams(kMemGfxDevice), m_NamedParams(kMemGfxDevice), m_TextureParams(kMemGfxDevice),
      m_BufferParams(kMemGfxDevice)
{
}

void GpuProgramParameters::AddVectorParam(int location, int dimension, const char* name)
{
    if (m_BuiltinParams.CheckVectorParam(name, location, dimension))
        return;
    m_ValueParams.push_back(ValueParameter{FastPropertyName(name).index, location, 1, 1, static_cast<uint8_t>(dimension)});
    m_ValuesSize += 16;
    m_Status = kStatusChanged;
}

void GpuProgramParameters::AddMatrixParam(int location, const char* name, int rows, int cols)
{
    if (m_BuiltinParams.CheckMatrixParam(name, location, rows, cols))
        return;
    m_ValueParams.push_back(ValueParameter{FastPropertyName(name).index, location, 1, static_cast<uint8_t>(rows),
                                           static_cast<uint8_t>(cols)});
    m_ValuesSize += 68;
    m_Status = kStatusChanged;
}

void GpuProgramParameters::AddTextureParam(int location, int samplerUnit, const char* name, int dimension)
{
    m_TextureParams.push_back(TextureParameter{FastPropertyName(name).index, location, samplerUnit, dimension});
    m_ValuesSize += 80;
}

void GpuProgramParameters::AddBufferParam(int index, const char* name)
{
    m_BufferParams.push_back(BufferParameter{FastPropertyName(name).index, index});
    m_ValuesSize += 4;
}

void GpuProgramParameters::SortParams()
{
    m_NamedParams.clear();
    std::sort(m_ValueParams.begin(), m_ValueParams.end(),
              [](const ValueParameter& a, const ValueParameter& b) { return a.m_Name < b.m_Name; });
    for (size_t i = 0; i < m_ValueParams.size(); ++i)
        m_NamedParams.push_back(NameIndexEntry{m_ValueParams[i].m_Name, 0xFFFF, static_cast<uint16_t>(i)});
    std::sort(m_NamedParams.begin(), m_NamedParams.end(),
              [](const NameIndexEntry& a, const NameIndexEntry& b) { return a.m_Name < b.m_Name; });
    m_Status = kStatusSorted;
}

GpuProgramParameters& GpuProgramParameters::MakeReady()
{
    if (m_Status == kStatusChanged)
        SortParams();
    return *this;
}

const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(int propertyID)
{
    MakeReady();
    for (const NameIndexEntry& entry : m_NamedParams)
        if (entry.m_Name == propertyID)
            return &m_ValueParams[entry.m_Position];
    return nullptr;
}
