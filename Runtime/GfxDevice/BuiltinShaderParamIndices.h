// Where one GPU program reads the per-draw built-ins: uniform locations of the 15 per-draw matrices
// and of the per-draw vector "mirel_Scale" (-1: not used).
#pragma once

#include <cstdint>

enum BuiltinShaderPerDrawMatrix
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV = 1,
    kShaderInstanceMatM = 2,
    kShaderInstanceMatInvM = 3,
    kShaderInstanceMatTransMV = 4,
    kShaderInstanceMatInvTransMV = 5,
    kShaderInstanceMatTexture0 = 6, // ..13
    kShaderInstanceMatNormalMatrix = 14,
    kShaderInstanceMatCount = 15
};

class BuiltinShaderParamIndices
{
public:
    struct MatrixParamData
    {
        int32_t gpuIndex = -1;
        uint16_t rows = 0;
        uint16_t cols = 0;
    };
    struct VectorParamData
    {
        int32_t gpuIndex = -1;
        uint16_t dim = 0;
    };

    // Record the uniform when the name is a per-draw built-in; false leaves the record alone.
    bool CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols);
    bool CheckVectorParam(const char* name, int gpuIndex, int dim);

    static const char* GetPerDrawMatrixName(int index);

    MatrixParamData mat[kShaderInstanceMatCount];
    VectorParamData vec;
};
