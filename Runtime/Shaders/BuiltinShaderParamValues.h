// The graphics device's storage of the built-in shader parameters that property IDs tagged as
// built-ins read directly: 118 vectors, 15 matrices (column-major) and the texture environments of
// the 14 built-in textures. The device fills the values; property sheets read them.
#pragma once

#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/TexEnv.h"

struct BuiltinShaderParamValues
{
    float vectors[BuiltinShaderParamNames::kVectorCount][4];
    float matrices[BuiltinShaderParamNames::kMatrixCount][16];
    Prismal::TexEnv texEnvs[BuiltinShaderParamNames::kTexEnvCount];

    // Every value zero, except that the first component of "mirel_LightPosition0" to
    // "mirel_LightPosition3" is 1.
    BuiltinShaderParamValues();
};

// The one storage of the process (owned by the graphics device once it exists).
BuiltinShaderParamValues& GetBuiltinShaderParamValues();
