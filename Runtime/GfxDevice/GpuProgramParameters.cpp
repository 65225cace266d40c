/*
 * Collects the uniforms of one GPU program and remembers which values were last sent, so that
 * unchanged ones can be skipped. Names offered as vectors or matrices go to the built-ins first,
 * and only those not claimed there become value parameters. Adding a value parameter marks the set
 * as changed, and MakeReady sorts it before lookups. The upload memory is indexed by position in
 * the sorted array, so anything that moves positions must empty it.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/Shaders/FastPropertyName.h"

#include <algorithm>
#include <cstring>

GpuProgramParameters::GpuProgramParameters()
    : m_UploadedValues(kMemGfxDevice), m_UploadedKnown(kMemGfxDevice), m_ValueParams(kMemGfxDevice),
      m_NamedParams(kMemGfxDevice), m_TextureParams(kMemGfxDevice), m_BufferParams(kMemGfxDevice)
{
}

bool GpuProgramParameters::ValueNeedsUpload(size_t position, const float* values, int floats)
{
    // Positions move when the parameters change or sort: the memory follows the array's size and
    // starts empty again.
    if (m_UploadedKnown.size() != m_ValueParams.size())
    {
        // Clearing before the resize makes every flag start at 0. A resize alone would keep the
        // flags of old entries, which may now stand for other parameters.
        m_UploadedKnown.clear();
        m_UploadedKnown.resize(m_ValueParams.size(), 0);
        m_UploadedValues.clear();
        m_UploadedValues.resize(m_ValueParams.size() * 16, 0.0f);
    }
    if (position >= m_UploadedKnown.size())
        return true;
    // Each parameter owns 16 floats, enough for a 4x4 matrix: position 2 starts at float 32.
    float* held = m_UploadedValues.data() + position * 16;
    const size_t bytes = sizeof(float) * static_cast<size_t>(floats);
    // The bytes are compared, so 0.0 against -0.0 counts as a change, while a NaN with the same
    // bits does not.
    if (m_UploadedKnown[position] && std::memcmp(held, values, bytes) == 0)
        return false;
    std::memcpy(held, values, bytes);
    m_UploadedKnown[position] = 1;
    return true;
}

// The parameter is recognised by its address inside the value array, so the reference must come
// from GetValueParams or FindParam. A copy is ignored.
void GpuProgramParameters::ForgetUploadedValue(const ValueParameter& param)
{
    const ValueParameter* first = m_ValueParams.data();
    if (&param >= first && &param < first + m_ValueParams.size() && size_t(&param - first) < m_UploadedKnown.size())
        m_UploadedKnown[size_t(&param - first)] = 0;
}

void GpuProgramParameters::ForgetUploadedValues()
{
    // The emptied arrays no longer match the parameter count, so the next ValueNeedsUpload
    // rebuilds them with nothing known.
    m_UploadedKnown.clear();
    m_UploadedValues.clear();
    m_BuiltinParams.ForgetUploadedValues();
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
    // Textures stay in the order they were added and do not set the changed status, since
    // SortParams handles value parameters only.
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
    // The positions the upload memory is kept by change.
    m_UploadedKnown.clear();
    m_UploadedValues.clear();
    m_NamedParams.clear();
    std::sort(m_ValueParams.begin(), m_ValueParams.end(),
              [](const ValueParameter& a, const ValueParameter& b) { return a.m_Name < b.m_Name; });
    // Positions are recorded after the value array is sorted, as they would otherwise point at the
    // wrong entries. They are held in 16 bits, so 65535 is the highest position that fits.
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

// The returned pointer refers into the value array, so it must not be kept across later additions
// or sorting.
const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(int propertyID)
{
    MakeReady();
    for (const NameIndexEntry& entry : m_NamedParams)
        if (entry.m_Name == propertyID)
            return &m_ValueParams[entry.m_Position];
    return nullptr;
}
