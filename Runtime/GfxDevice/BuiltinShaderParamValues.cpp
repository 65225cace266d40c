#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"

#include <cstring>

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Matrix4x4f& matrix : m_Matrices)
        std::memset(matrix.GetPtr(), 0, sizeof(float) * 16);
    // Lights default to a direction (w = 0) of +x rather than a degenerate zero vector.
    for (int i = 0; i < 4; ++i)
        m_Vectors[kShaderVecLightPosition0 + i].x = 1.0f;
}
