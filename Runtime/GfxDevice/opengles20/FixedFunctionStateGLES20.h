// The fixed-function state that decides the text of a generated ES 2.0 program, and the three
// orders the generator's caches use (whole key, vertex-stage fields, fragment-stage fields).
#pragma once

#include <cstdint>

struct FixedFunctionStateGLES20
{
    enum
    {
        kMaxTextureUnits = 8
    };

    uint32_t texUnitColorCombiner[kMaxTextureUnits];
    uint32_t texUnitAlphaCombiner[kMaxTextureUnits];
    bool texUnitCube[kMaxTextureUnits];
    int32_t texUnitGen[kMaxTextureUnits]; // TexGenMode: 0 none, 2 object linear, 4 cube reflection change the text
    int32_t texUnitCount = 0;
    bool lightingEnabled = false;
    bool specularEnabled = true;
    bool onlyDirectionalLights = false;
    int8_t lightCount = 0;
    int8_t fogMode = 0;           // 0 none, 1 linear, 2 exp, 3 exp2
    int8_t alphaTest = 0;         // CompareFunction 2-7, or 0 for no test in the shader
    bool useUniformInsteadOfVertexColor = false;
    bool useVertexColorAsAmbientAndDiffuse = false;
    bool useVertexColorAsEmission = false;

    FixedFunctionStateGLES20()
    {
        for (int i = 0; i < kMaxTextureUnits; ++i)
        {
            texUnitColorCombiner[i] = ~0u;
            texUnitAlphaCombiner[i] = ~0u;
            texUnitCube[i] = false;
            texUnitGen[i] = 0;
        }
    }
};

struct FixedFunctionStateCompareGLES20
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
struct FixedFunctionVertexStateCompareGLES20
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
struct FixedFunctionFragmentStateCompareGLES20
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
