/*
 * Keeps how one texture property is placed and turns it into the record bound for a draw. The
 * setters for scale, offset, pivot and rotation store their value and rebuild the matrix at once,
 * while PrepareData resolves default textures, the matrix property and the UV scale as late as the
 * draw. Assigning a described texture moves the environment between texture user lists through
 * installed calls, and later UV-scale or mip-bias notices are passed on to the owning sheet. The
 * installed calls and the default texture provider are process-wide pointers; while one is null,
 * its step is skipped or yields 0.
 */
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Prismal
{
namespace
{
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Placement values this close to the identity count as the identity.
const float kIdentityEpsilon = 0.000001f;

DefaultTextureIDProvider g_DefaultTextureIDProvider = nullptr;
TexEnvChangedCallback g_TexEnvChanged = nullptr;
TexEnvUserCalls g_TexEnvUserCalls;

void EnterTextureUserList(TexEnv& env)
{
    // Instance ID 0 means no texture object, so there is no list to enter.
    if (env.textureInstanceID != 0 && g_TexEnvUserCalls.add != nullptr)
        g_TexEnvUserCalls.add(env, env.textureInstanceID);
}

void LeaveTextureUserList(TexEnv& env)
{
    // userOf is tested rather than the instance ID, because an environment can show a texture
    // without having been entered in its list.
    if (env.userOf != nullptr && g_TexEnvUserCalls.remove != nullptr)
        g_TexEnvUserCalls.remove(env);
}

void NotifyOwner(PropertySheet* owner)
{
    if (owner != nullptr && g_TexEnvChanged != nullptr)
        g_TexEnvChanged(*owner);
}

// The effective texture ID of a default-texture name: a user name through the global sheet, a
// built-in name through the device's environment of that name.
unsigned int DefaultNameTextureID(int name)
{
    if (name == FastPropertyName::kNotInitialized)
        return 0;
    if (!FastPropertyName::IsBuiltin(name))
    {
        TexEnv* global = GlobalProperties != nullptr ? GlobalProperties->FindTexEnv(name) : nullptr;
        return global != nullptr ? global->effectiveTextureID : 0;
    }
    // A built-in name packs a kind tag and an index into one integer. A tag of another kind, or an
    // index past the table, gives 0 instead of a read outside the table.
    const uint32_t tag = static_cast<uint32_t>(name) & FastPropertyName::kTagMask;
    const int index = int(static_cast<uint32_t>(name) & FastPropertyName::kIndexMask);
    if (tag != FastPropertyName::kBuiltinTexEnvTag || index >= BuiltinShaderParamNames::kTexEnvCount)
        return 0;
    return GetBuiltinShaderParamValues().texEnvs[index].effectiveTextureID;
}
} // namespace

TexEnv::TexEnv()
{
    std::memcpy(matrix, kIdentityMatrix, sizeof(matrix));
}

TexEnv::TexEnv(int declared, int defaultTexture, int matrixName, int texGen) : TexEnv()
{
    declaredDimension = declared;
    dimension = declared;
    defaultTextureName = defaultTexture;
    matrixProperty = matrixName;
    // Only a declaration without a matrix property can start as the identity; with one, the matrix
    // is not known before the draw.
    identity = matrixName == -1;
    texGenMode = texGen;
}

TexEnv::TexEnv(const TexEnv& other)
    : dimension(other.dimension), declaredDimension(other.declaredDimension), textureID(other.textureID),
      effectiveTextureID(other.effectiveTextureID), textureInstanceID(other.textureInstanceID),
      mipBias(other.mipBias), matrixProperty(other.matrixProperty), rotation(other.rotation),
      identity(other.identity), texGenMode(other.texGenMode), defaultTextureName(other.defaultTextureName)
{
    std::memcpy(matrix, other.matrix, sizeof(matrix));
    for (int i = 0; i < 2; ++i)
    {
        uvScale[i] = other.uvScale[i];
        scale[i] = other.scale[i];
        offset[i] = other.offset[i];
        pivot[i] = other.pivot[i];
    }
    // userOf and userIndex stay at their defaults in the copy, so it registers for itself instead
    // of claiming the source's place in the list.
    EnterTextureUserList(*this);
}

TexEnv::~TexEnv()
{
    // The user list would otherwise still hold this environment after its memory is gone.
    LeaveTextureUserList(*this);
}

void TexEnv::SetTextureInfo(unsigned int id, int dim, const TextureDescription* texture, float* companion)
{
    scaleOffset = companion;
    textureID = id;
    effectiveTextureID = id != 0 ? id : DefaultNameTextureID(defaultTextureName);
    dimension = dim;
    // Reset before the description is looked at, so a raw ID without one does not inherit the last
    // texture's scale and bias.
    uvScale[0] = uvScale[1] = 1.0f;
    mipBias = 0.0f;
    // The old list is left before the new instance ID is stored and the new one entered after it,
    // because the add call is given that ID.
    LeaveTextureUserList(*this);
    textureInstanceID = 0;
    if (texture == nullptr)
        return;
    uvScale[0] = texture->uvScaleX;
    uvScale[1] = texture->uvScaleY;
    mipBias = texture->mipBias;
    textureInstanceID = texture->instanceID;
    EnterTextureUserList(*this);
    if (declaredDimension != kDimensionAny && declaredDimension != texture->dimension)
        ErrorString(Format("Error assigning %s texture to %s texture property: Dimensions must match",
                           TextureDimensionName(texture->dimension), TextureDimensionName(declaredDimension)));
}

void TexEnv::SetRawTexture(unsigned int id, float uvScaleX, float uvScaleY)
{
    textureID = id;
    effectiveTextureID = id;
    mipBias = 0.0f;
    textureInstanceID = 0;
    uvScale[0] = uvScaleX;
    uvScale[1] = uvScaleY;
    scaleOffset = nullptr;
}

void TexEnv::SetTextureWithTexelSize(const TextureDescription* texture, float* texelSize, int builtinVector)
{
    if (texture == nullptr)
    {
        // The companion is handed back in so that clearing the texture does not detach it. The
        // texel-size vectors keep their last values on this path.
        SetTextureInfo(0, 0, nullptr, scaleOffset);
        return;
    }
    SetTextureInfo(texture->textureID, texture->dimension, texture, scaleOffset);
    const float values[4] = {texture->texelWidth, texture->texelHeight, float(texture->width),
                             float(texture->height)};
    if (texelSize != nullptr)
        std::memcpy(texelSize, values, sizeof(values));
    if (builtinVector >= 0 && builtinVector < BuiltinShaderParamNames::kVectorCount)
        std::memcpy(GetBuiltinShaderParamValues().vectors[builtinVector], values, sizeof(values));
}

void TexEnv::SetScale(float x, float y)
{
    // Both values must be close for the snap: (1.0000005, 1) becomes exactly (1, 1), while
    // (1.0000005, 2) is stored as given. Setting a scale back to 1 does not restore the identity
    // flag; ResetMatrix does.
    if (std::fabs(x - 1.0f) < kIdentityEpsilon && std::fabs(y - 1.0f) < kIdentityEpsilon)
        x = y = 1.0f;
    else
        identity = false;
    scale[0] = x;
    scale[1] = y;
    RecalculateMatrix();
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) < kIdentityEpsilon && std::fabs(y) < kIdentityEpsilon)
        x = y = 0.0f;
    else
        identity = false;
    offset[0] = x;
    offset[1] = y;
    RecalculateMatrix();
}

void TexEnv::SetPivot(float x, float y)
{
    // A pivot alone does not move coordinates, so the identity flag stays as it is.
    pivot[0] = x;
    pivot[1] = y;
    RecalculateMatrix();
}

void TexEnv::SetRotation(float degrees)
{
    if (std::fabs(degrees) >= kIdentityEpsilon)
        identity = false;
    rotation = degrees;
    RecalculateMatrix();
}

void TexEnv::SetComponent(int index, float value)
{
    switch (index)
    {
    case 0: scale[0] = value; break;
    case 1: scale[1] = value; break;
    case 2: offset[0] = value; break;
    case 3: offset[1] = value; break;
    case 4: pivot[0] = value; break;
    case 5: pivot[1] = value; break;
    default: return;
    }
    // There is no closeness test here, so even writing 1 to a scale clears the flag.
    identity = false;
    RecalculateMatrix();
}

void TexEnv::SetMatrix(const float values[16])
{
    // A matrix property would replace these values at draw time, so it is detached first.
    matrixProperty = -1;
    std::memcpy(matrix, values, sizeof(matrix));
    identity = false;
}

void TexEnv::ResetMatrix()
{
    matrixProperty = -1;
    std::memcpy(matrix, kIdentityMatrix, sizeof(matrix));
    scale[0] = scale[1] = 1.0f;
    offset[0] = offset[1] = 0.0f;
    pivot[0] = pivot[1] = 0.0f;
    rotation = 0.0f;
    identity = true;
}

void TexEnv::RecalculateMatrix()
{
    // u' = c sx (u - px) + s sy (v - py) + px + ox; v' = -s sx (u - px) + c sy (v - py) + py + oy.
    float c = 1.0f, s = 0.0f;
    // Without rotation c and s stay exactly 1 and 0. Rotating by 90 degrees about (0.5, 0.5) at
    // scale 1 gives, up to rounding, u' = v and v' = 1 - u.
    if (rotation != 0.0f)
    {
        const double angle = double(rotation) / 360.0 * 2.0 * 3.14159265358979323846;
        c = float(std::cos(angle));
        s = float(std::sin(angle));
    }
    const float sx = scale[0], sy = scale[1], px = pivot[0], py = pivot[1];
    std::memcpy(matrix, kIdentityMatrix, sizeof(matrix));
    matrix[0] = c * sx;  // u from u
    matrix[4] = s * sy;  // u from v
    // The pivot is taken off before scaling and rotating and added back after, so it stays in
    // place: scale 2 about 0.5 gives -1 + 0.5 = -0.5, and u = 0.5 maps to 1 - 0.5 = 0.5.
    matrix[12] = -c * sx * px - s * sy * py + px + offset[0];
    matrix[1] = -s * sx; // v from u
    matrix[5] = c * sy;  // v from v
    matrix[13] = s * sx * px - c * sy * py + py + offset[1];
}

void TexEnv::SetUVScale(float x, float y)
{
    uvScale[0] = x;
    uvScale[1] = y;
    if (scaleOffset != nullptr)
    {
        // The companion gets the product of both scales, so a UV scale of 0.5 with a scale of 2
        // writes 1. The offset is passed on unscaled.
        scaleOffset[0] = x * scale[0];
        scaleOffset[1] = y * scale[1];
        scaleOffset[2] = offset[0];
        scaleOffset[3] = offset[1];
    }
    NotifyOwner(owner);
}

void TexEnv::SetMipBias(float bias)
{
    mipBias = bias;
    NotifyOwner(owner);
}

void TexEnv::PrepareData(int unit, const PropertySheet* sheet, TexEnvBinding& record)
{
    record = TexEnvBinding();
    std::memset(record.matrix, 0, sizeof(record.matrix));
    // The order of choice is the assigned texture, the named default, then the default of the
    // declared dimension. An ID found here is kept in the environment, so later draws skip the
    // lookup until the texture is set again.
    if (effectiveTextureID == 0)
    {
        // The named default may have been given its texture after this environment was made.
        effectiveTextureID = DefaultNameTextureID(defaultTextureName);
        if (effectiveTextureID == 0)
            effectiveTextureID = GetDefaultTextureID(declaredDimension);
        if (dimension == kDimensionNone || dimension == kDimensionAny)
            dimension = 2;
    }
    record.textureID = effectiveTextureID;
    record.unit = unit;
    record.mipBias = mipBias;
    bool isIdentity = identity;
    if (matrixProperty != -1)
    {
        int count = 0;
        const float* values = sheet != nullptr ? sheet->GetArray(matrixProperty, 16, &count)
                                               : (GlobalProperties != nullptr
                                                      ? GlobalProperties->GetArray(matrixProperty, 16, &count)
                                                      : nullptr);
        // The identity goes in first because the property may be missing or hold fewer than 16
        // floats; the elements it does not supply keep their identity values.
        std::memcpy(record.matrix, kIdentityMatrix, sizeof(record.matrix));
        if (values != nullptr)
            std::memcpy(record.matrix, values, sizeof(float) * size_t(std::min(count, 16)));
        isIdentity = false;
    }
    else
        std::memcpy(record.matrix, matrix, sizeof(record.matrix));
    if (uvScale[0] != 1.0f || uvScale[1] != 1.0f)
    {
        // The u output is the first row (elements 0, 4, 8, 12), the v output the second.
        for (int column = 0; column < 4; ++column)
        {
            // Whole rows are scaled, translation included: with a UV scale of 0.5, a 2 in element
            // 0 becomes 1 and a 0.25 in element 12 becomes 0.125. The stored matrix is not
            // touched, only the record's copy.
            record.matrix[column * 4 + 0] *= uvScale[0];
            record.matrix[column * 4 + 1] *= uvScale[1];
        }
        isIdentity = false;
    }
    // A 2D texture (2) with texgen mode 1 and an identity matrix packs to 0x2 | 0x10 | 0x100 =
    // 0x112.
    record.flags = uint32_t(dimension & 0xF) | (uint32_t(texGenMode & 0xF) << 4) | (isIdentity ? 0x100u : 0u);
}

const char* TextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension <= 5 ? kNames[dimension] : "NONE";
}

DECLARE_ENGINE_HOOK(Prismal::SetDefaultTextureIDProvider);
void SetDefaultTextureIDProvider(DefaultTextureIDProvider provider)
{
    g_DefaultTextureIDProvider = provider;
}

DefaultTextureIDProvider GetDefaultTextureIDProvider()
{
    return g_DefaultTextureIDProvider;
}

unsigned int GetDefaultTextureID(int dimension)
{
    return g_DefaultTextureIDProvider != nullptr ? g_DefaultTextureIDProvider(dimension) : 0;
}

DECLARE_ENGINE_HOOK(Prismal::SetTexEnvUserCalls);
void SetTexEnvUserCalls(const TexEnvUserCalls& calls)
{
    g_TexEnvUserCalls = calls;
}

const TexEnvUserCalls& GetTexEnvUserCalls()
{
    return g_TexEnvUserCalls;
}

DECLARE_ENGINE_HOOK(Prismal::SetTexEnvChangedCallback);
void SetTexEnvChangedCallback(TexEnvChangedCallback callback)
{
    g_TexEnvChanged = callback;
}
} // namespace Prismal
