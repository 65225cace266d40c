// Indices of the built-in vectors and matrices the device writes itself, in the order of the
// device's name tables (the storage is the process-wide BuiltinShaderParamValues).
#pragma once

#include "Runtime/Shaders/BuiltinShaderParamNames.h"

enum BuiltinShaderVectorParam
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecLightSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecLightModelAmbient = 32,
    kShaderVecFFColor = 101,
    kShaderVecFFTextureEnvColor0 = 102,
    kShaderVecFFMatEmission = 110,
    kShaderVecFFMatAmbient = 111,
    kShaderVecFFMatDiffuse = 112,
    kShaderVecFFMatSpecular = 113,
    kShaderVecFFMatShininess = 114,
    kShaderVecFFAlphaTestRef = 115,
    kShaderVecFFFogColor = 116,
    kShaderVecFFFogParams = 117,
    kShaderVecCount = BuiltinShaderParamNames::kVectorCount
};

enum BuiltinShaderMatrixParam
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
    kShaderMatCount = BuiltinShaderParamNames::kMatrixCount
};

// The storage index of a built-in vector or matrix by name, for the parameters the render loops
// set per light and per frame. The name tables never change, so callers resolve a name once into
// a constant instead of going through the property-name map (a lock and a search) on every set.
// -1 when the name is not built in.
inline int BuiltinVectorIndex(const char* name)
{
    return BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, name);
}

inline int BuiltinMatrixIndex(const char* name)
{
    return BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kMatrix, name);
}
