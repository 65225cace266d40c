/*
 * Records where a shader keeps its per-draw built-in parameters and filters out repeated uploads
 * of their values. The Check methods match a parameter name against the built-in names and store
 * its GPU index and size. At draw time the NeedsUpload methods compare new values with the last
 * ones recorded and return true only when the caller has to upload.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"

#include <cstring>

namespace
{
// A name's position here is also its index in `mat`, so the order must follow the matrix
// enumeration. A missing entry would be a null pointer passed to strcmp.
const char* const kPerDrawMatrixNames[kShaderInstanceMatCount] = {
    "glstate_matrix_mvp",       "glstate_matrix_modelview0", "_Object2World",           "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0",  "glstate_matrix_texture1",   "glstate_matrix_texture2", "glstate_matrix_texture3",
    "glstate_matrix_texture4",  "glstate_matrix_texture5",   "glstate_matrix_texture6", "glstate_matrix_texture7",
    "_glesNormalMatrix"};
const char kPerDrawVectorName[] = "mirel_Scale";
} // namespace

const char* BuiltinShaderParamIndices::GetPerDrawMatrixName(int index)
{
    return index >= 0 && index < kShaderInstanceMatCount ? kPerDrawMatrixNames[index] : nullptr;
}

bool BuiltinShaderParamIndices::CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols)
{
    if (name == nullptr)
        return false;
    for (int i = 0; i < kShaderInstanceMatCount; ++i)
    {
        if (std::strcmp(name, kPerDrawMatrixNames[i]) == 0)
        {
            mat[i].gpuIndex = gpuIndex;
            mat[i].rows = static_cast<uint16_t>(rows);
            mat[i].cols = static_cast<uint16_t>(cols);
            return true;
        }
    }
    // False tells the caller that the name is not a per-draw matrix; nothing has been stored.
    return false;
}

bool BuiltinShaderParamIndices::CheckVectorParam(const char* name, int gpuIndex, int dim)
{
    if (name == nullptr || std::strcmp(name, kPerDrawVectorName) != 0)
        return false;
    vec.gpuIndex = gpuIndex;
    vec.dim = static_cast<uint16_t>(dim);
    return true;
}

bool BuiltinShaderParamIndices::MatrixNeedsUpload(int which, const float* values, int floats)
{
    const uint32_t bit = 1u << which;
    const size_t bytes = sizeof(float) * static_cast<size_t>(floats);
    // The mask bit guards the first use, when no recorded value exists yet. The comparison is
    // bytewise, so 0.0 and -0.0 count as different and are uploaded again.
    if ((m_UploadedMatrixMask & bit) && std::memcmp(m_UploadedMatrices[which], values, bytes) == 0)
        return false;
    std::memcpy(m_UploadedMatrices[which], values, bytes);
    // The value is recorded as uploaded before the caller acts, so a true result must be followed
    // by the upload.
    m_UploadedMatrixMask |= bit;
    return true;
}

bool BuiltinShaderParamIndices::VectorNeedsUpload(const float* values, int floats)
{
    const size_t bytes = sizeof(float) * static_cast<size_t>(floats);
    if (m_VectorUploaded && std::memcmp(m_UploadedVector, values, bytes) == 0)
        return false;
    std::memcpy(m_UploadedVector, values, bytes);
    m_VectorUploaded = true;
    return true;
}

void BuiltinShaderParamIndices::ForgetUploadedValues()
{
    // Clearing the flags is enough, because the old values are not compared until a new one is
    // recorded.
    m_UploadedMatrixMask = 0;
    m_VectorUploaded = false;
}
