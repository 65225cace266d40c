// The value of one texture property: which texture (GPU texture ID, dimension, the texture's
// instance ID), how its coordinates are placed (scale, offset, rotation about a pivot, or a matrix
// property) and generated, and the compact record the device binds for one draw.
#pragma once

#include <cstdint>

namespace Prismal
{
class PropertySheet;

enum
{
    kDimensionNone = 0,
    kDimensionAny = 5
};

// What a texture property is given: the texture object by instance ID with the values the
// environment copies. Until textures are engine objects, callers fill it from the device upload.
struct TextureDescription
{
    int instanceID = 0;
    unsigned int textureID = 0;
    int dimension = 2;
    int width = 0, height = 0;
    float texelWidth = 0, texelHeight = 0;
    float uvScaleX = 1, uvScaleY = 1;
    float mipBias = 0;
};

// One texture unit's binding for a draw. Flags: bits 0-3 dimension, 4-7 texgen mode, bit 8 identity.
struct TexEnvBinding
{
    uint32_t textureID = 0;
    int32_t unit = 0;
    float mipBias = 0;
    uint32_t flags = 0;
    float matrix[16];

    int Dimension() const { return int(flags & 0xF); }
    int TexGen() const { return int((flags >> 4) & 0xF); }
    bool IsIdentity() const { return (flags & 0x100) != 0; }
};

class TexEnv
{
public:
    int dimension = 0;         // of the assigned texture; 0 none, 1 1D, 2 2D, 3 3D, 4 cubemap, 5 any
    int declaredDimension = 5; // what the shader declared for the property
    unsigned int textureID = 0;
    unsigned int effectiveTextureID = 0; // textureID, or the default texture's when that is 0
    int textureInstanceID = 0;           // the texture object, by instance ID; 0 for none
    PropertySheet* owner = nullptr;
    float* scaleOffset = nullptr; // the "_ST" companion, or null
    float uvScale[2] = {1, 1};
    float mipBias = 0;
    float matrix[16];         // column-major
    int matrixProperty = -1;  // when set, the matrix comes from that property at draw time
    float scale[2] = {1, 1};
    float offset[2] = {0, 0};
    float pivot[2] = {0, 0};
    float rotation = 0; // degrees
    bool identity = true;
    int texGenMode = 0;
    int defaultTextureName = -1; // property ID of the texture used when none is assigned
    void* userOf = nullptr;      // the texture whose user list holds this environment, or null
    int userIndex = -1;          // this environment's place in that list

    TexEnv();
    // From a property declaration: default texture and matrix names as IDs (-1 for none).
    TexEnv(int declared, int defaultTexture, int matrixName, int texGen);
    // Copies everything but the owner and the companion, which the holding sheet sets.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    ~TexEnv();

    // Assigns a texture (texture may be null for a raw ID); logs a dimension mismatch and keeps it.
    void SetTextureInfo(unsigned int id, int dim, const TextureDescription* texture, float* companion);
    // A texture ID without a texture object (GUI textures).
    void SetRawTexture(unsigned int id, float uvScaleX, float uvScaleY);
    // SetTextureInfo from the description; writes (texel w, texel h, w, h) to `texelSize` when given
    // and to the device's built-in vector `builtinVector` when not -1.
    void SetTextureWithTexelSize(const TextureDescription* texture, float* texelSize, int builtinVector);

    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetPivot(float x, float y);
    void SetRotation(float degrees);
    // Index 0-5: scale x, scale y, offset x, offset y, pivot x, pivot y.
    void SetComponent(int index, float value);
    void SetMatrix(const float values[16]);
    void ResetMatrix();
    void SetTexGen(int mode) { texGenMode = mode; }

    // Notifications of the registered texture; both mark the owner's material changed.
    void SetUVScale(float x, float y);
    void SetMipBias(float bias);

    // The binding record for one draw; `sheet` supplies the matrix property (may be null).
    void PrepareData(int unit, const PropertySheet* sheet, TexEnvBinding& record);
    // Binds the record's texture to the unit and, for units 0-7, its transform.
    static void ApplyToDevice(int unit, int samplerUnit, const TexEnvBinding& record);

private:
    void RecalculateMatrix();
};

// Message name of a texture dimension ("NONE", "1D", "2D", "3D", "cubemap", "any").
const char* TextureDimensionName(int dimension);
// Cubemaps and 3D textures need the device's support; every other dimension is supported.
bool IsTextureDimensionSupported(int dimension);

// The GPU texture ID of the built-in default texture of a dimension (0 until textures install a
// provider; the textures subsystem owns those textures).
typedef unsigned int (*DefaultTextureIDProvider)(int dimension);
void SetDefaultTextureIDProvider(DefaultTextureIDProvider provider);
DefaultTextureIDProvider GetDefaultTextureIDProvider();
unsigned int GetDefaultTextureID(int dimension);
// Tells a material that one of its texture environments changed (installed by Material).
typedef void (*TexEnvChangedCallback)(PropertySheet& owner);
void SetTexEnvChangedCallback(TexEnvChangedCallback callback);
// Enters an environment in, and takes it out of, the user list of the texture it shows, so that the
// texture's mip-bias and UV-scale notices reach it (installed by the textures; null calls skip it).
struct TexEnvUserCalls
{
    void (*add)(TexEnv& environment, int textureInstanceID) = nullptr;
    void (*remove)(TexEnv& environment) = nullptr;
};
void SetTexEnvUserCalls(const TexEnvUserCalls& calls);
const TexEnvUserCalls& GetTexEnvUserCalls();
} // namespace Prismal
