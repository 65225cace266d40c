// The one call every object draw makes first (render loops, batching and shadow passes): the
// object's world matrix and transform type to the device. It lives with the device because the
// batch renderer, below rendering, calls it too.
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/Matrix4x4.h"

inline void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix.GetPtr(), transformType);
}
