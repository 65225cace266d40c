// The values the device computes and shaders read by built-in name: 118 vectors, 15 matrices,
// 14 texture environments, the per-draw "mirel_Scale" vector and the current fog parameters.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

// Vector indices the device writes itself (order of the vector name table).
enum BuiltinShaderVectorParam
{
    // Each light property takes eight consecutive slots, so a light's slot is the first index of
    // the group plus the light's number. Light 3 has its colour at 3, its position at 11, its spot
    // direction at 19 and its attenuation at 27.
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecLightSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecLightModelAmbient = 32,
    kShaderVecFFColor = 101,
    // The run starting here ends at slot 109, just before the next named index, 110.
    kShaderVecFFTextureEnvColor0 = 102,
    kShaderVecFFMatEmission = 110,
    kShaderVecFFMatAmbient = 111,
    kShaderVecFFMatDiffuse = 112,
    kShaderVecFFMatSpecular = 113,
    kShaderVecFFMatShininess = 114,
    kShaderVecFFAlphaTestRef = 115,
    kShaderVecFFFogColor = 116,
    kShaderVecFFFogParams = 117,
    // Taken from the name table, so the value array below has one slot for each name and the two
    // cannot differ in length.
    kShaderVecCount = BuiltinShaderParamNames::kVectorCount
};

enum BuiltinShaderMatrixParam
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
    kShaderMatCount = BuiltinShaderParamNames::kMatrixCount
};

enum
{
    kShaderTexEnvCount = BuiltinShaderParamNames::kTexEnvCount
};

// The accessors index the arrays with no range check, so the caller must keep each index below the
// matching count. The writable ones return a reference into this object: a write is visible to the
// next reader at once, and nothing here records that a value changed.
class BuiltinShaderParamValues
{
public:
    // Matrices start as all zeros rather than identity, so one that is read before being set
    // collapses whatever it transforms.
    BuiltinShaderParamValues();

    const Vector4f& GetVectorParam(int index) const { return m_Vectors[index]; }
    Vector4f& GetWritableVectorParam(int index) { return m_Vectors[index]; }
    void SetVectorParam(int index, const Vector4f& value) { m_Vectors[index] = value; }
    const Matrix4x4f& GetMatrixParam(int index) const { return m_Matrices[index]; }
    Matrix4x4f& GetWritableMatrixParam(int index) { return m_Matrices[index]; }
    const Prismal::TexEnv& GetTexEnvParam(int index) const { return m_TexEnvs[index]; }
    Prismal::TexEnv& GetWritableTexEnvParam(int index) { return m_TexEnvs[index]; }

    const Vector4f& GetInstanceVectorParam() const { return m_InstanceScale; }
    Vector4f& GetWritableInstanceVectorParam() { return m_InstanceScale; }

    const GfxFogParams& GetFogParams() const { return m_Fog; }
    GfxFogParams& GetWritableFogParams() { return m_Fog; }

private:
    Vector4f m_Vectors[kShaderVecCount];
    Matrix4x4f m_Matrices[kShaderMatCount]; // column-major
    Prismal::TexEnv m_TexEnvs[kShaderTexEnvCount];
    Vector4f m_InstanceScale;               // "mirel_Scale": (0, 0, LOD fade, inverse scale)
    GfxFogParams m_Fog;
};
