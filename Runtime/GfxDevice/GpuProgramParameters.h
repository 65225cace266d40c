// What one GPU program reads: the shader properties it uses (values, textures, buffers) with
// their locations, sorted by property ID for lookup, and the per-draw built-ins it uses.
#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int32_t m_Name;      // property ID
        int32_t m_Index;     // GL uniform location or register index
        int32_t m_ArraySize; // always 1 as built here
        uint8_t m_RowCount;  // 1 for vectors and floats, 3 or 4 for matrices
        uint8_t m_ColCount;  // 1-4 for vectors, 3 or 4 for matrices
    };
    struct NameIndexEntry
    {
        int32_t m_Name;
        uint16_t m_Tag;      // all ones for value parameters
        uint16_t m_Position; // in the value array
    };
    struct TextureParameter
    {
        int32_t m_Name;
        int32_t m_Index;
        int32_t m_SamplerIndex; // -1: by position in the texture array
        int32_t m_Dim;          // TextureDimension
    };
    struct BufferParameter
    {
        int32_t m_Name;
        int32_t m_Index;
    };

    enum Status
    {
        kStatusNew = 0,
        kStatusChanged = 1,
        kStatusSorted = 2
    };

    GpuProgramParameters();

    void AddVectorParam(int location, int dimension, const char* name);
    void AddMatrixParam(int location, const char* name, int rows, int cols);
    void AddTextureParam(int location, int samplerUnit, const char* name, int dimension);
    void AddBufferParam(int index, const char* name);

    // Sorts after changes; every reader of the value parameters calls it first.
    GpuProgramParameters& MakeReady();
    // The value parameter of that property ID, or null. Sorts first when needed.
    const ValueParameter* FindParam(int propertyID);

    const dynamic_array<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    BuiltinShaderParamIndices& GetBuiltinParams() { return m_BuiltinParams; }
    int GetValuesSize() const { return m_ValuesSize; }
    Status GetStatus() const { return m_Status; }

    // The values last sent to the program's value uniforms, by position in GetValueParams(): a draw
    // sends a value only when some bit of it differs from what the program holds. `floats`: 1 to
    // 16. True (and the value remembered) when it must be sent.
    bool ValueNeedsUpload(size_t position, const float* values, int floats);
    // The program no longer holds what was sent for the parameter (something else set it).
    void ForgetUploadedValue(const ValueParameter& param);
    // After a link, which resets the program's uniforms: every value and built-in is sent again.
    void ForgetUploadedValues();

private:
    void SortParams();

    dynamic_array<float> m_UploadedValues;   // 16 per value parameter
    dynamic_array<uint8_t> m_UploadedKnown;  // per value parameter: 1 when the program holds it

    dynamic_array<ValueParameter> m_ValueParams;
    dynamic_array<NameIndexEntry> m_NamedParams;
    dynamic_array<TextureParameter> m_TextureParams;
    dynamic_array<BufferParameter> m_BufferParams;
    BuiltinShaderParamIndices m_BuiltinParams;
    int32_t m_ValuesSize = 0; // bytes: 16 per vector, 68 per matrix, 80 per texture, 4 per buffer
    Status m_Status = kStatusNew;
};
