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

    // The values last sent to the program's per-draw uniforms: a draw sends a matrix or the scale
    // only when some bit of it differs from what the program holds. `floats`: 16, or 9 for the
    // normal matrix. True (and the value remembered) when it must be sent.
    bool MatrixNeedsUpload(int which, const float* values, int floats);
    bool VectorNeedsUpload(const float* values, int floats);
    // After a link, which resets the program's uniforms, or anything that set them behind the cache.
    void ForgetUploadedValues();

    MatrixParamData mat[kShaderInstanceMatCount];
    VectorParamData vec;

private:
    float m_UploadedMatrices[kShaderInstanceMatCount][16] = {};
    float m_UploadedVector[4] = {};
    uint32_t m_UploadedMatrixMask = 0; // bit per matrix whose value the program holds
    bool m_VectorUploaded = false;
};
