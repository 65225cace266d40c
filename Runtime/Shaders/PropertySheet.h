// The values of one set of shader properties (a shader's defaults, a material's properties, or the
// global properties shared by all materials), keyed by property ID, with lookups that fall back to
// the global sheet and to the graphics device's built-in values.
#pragma once

#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/ThreadSharedObject.h"
#include "Runtime/Utilities/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>
#include <set>

class Material;

namespace Prismal
{
// A texture property: its environment (owned by the sheet) and its two companion vectors, each
// pointing at a vector of the same sheet or at the device's built-in storage.
struct TexEnvData
{
    TexEnv* texEnv = nullptr;
    float* scaleOffset = nullptr; // "_ST": scale x, scale y, offset x, offset y
    float* texelSize = nullptr;   // "_TexelSize": texel width, texel height, width, height
};

// Where a fallback lookup found its value.
enum PropertySource
{
    kSourceSheet = 0,
    kSourceGlobal = 1,
    kSourceBuiltin = 2,
    kSourceUninitialized = 3,
    kSourceDefault = 4
};

class PropertySheet : public ThreadSharedObject
{
public:
    struct ArrayRange
    {
        int offset;
        int count;
    };
    template <class K, class V>
    using Map = std::map<K, V, std::less<K>, stl_allocator<std::pair<const K, V>, kMemShader>>;

    PropertySheet() = default;
    // Copies every value; texture environments are copied and rebound to companions of this sheet.
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;
    ~PropertySheet() override;

    void SetFloat(int id, float value);
    void SetVector(int id, float x, float y, float z, float w);
    void SetVectorFrom(int id, const float value[4]) { SetVector(id, value[0], value[1], value[2], value[3]); }
    // A missing vector is inserted as (0, 0, 0, 0) with that component set.
    void SetVectorComponent(int id, int index, float value);
    void SetArray(int id, int count, const float* values);
    void SetTexture(int id, const TextureDescription* texture);
    // SetTexture, then the environment's placement and the "_ST" companion.
    void SetTextureWithPlacement(int id, const TextureDescription* texture, float scaleX, float scaleY,
                                 float offsetX, float offsetY, float pivotX, float pivotY, float rotation);
    void SetTextureScale(int id, float x, float y);
    void SetTextureOffset(int id, float x, float y);
    void SetTextureRotation(int id, float degrees);
    void SetTextureComponent(int id, int index, float value);
    // Registers a texture property with its declared environment (shader defaults).
    TexEnv* CreateTextureProperty(int id, int declaredDimension, int defaultTextureName, int texGenMode,
                                  int matrixProperty = -1);
    void AddColorTag(int id) { m_ColorTags.insert(id); }
    bool IsColorTag(int id) const { return m_ColorTags.count(id) != 0; }

    bool HasProperty(int id) const;
    TexEnv* FindTexEnv(int id);
    TexEnvData* FindTexEnvData(int id);
    const float* FindArray(int id, int* count) const;
    size_t GetMemorySize() const;

    // Lookups with fallback; `source` (may be null) receives where the value came from.
    float GetFloat(int id, int* source = nullptr) const;
    Vector4f GetVector(int id, int* source = nullptr) const;
    const float* GetArray(int id, int wanted, int* count, int* source = nullptr) const;
    TexEnv* GetTexEnv(int id, int dimension, int* source = nullptr);
    // (dimension, texgen mode) of the environment, or (-1, -1) when there is none.
    void GetTexEnvKind(int id, int* dimension, int* texGenMode) const;

    Material* GetOwner() const { return m_Owner; }
    void SetOwner(Material* owner) { m_Owner = owner; }

    const Map<int, float>& Floats() const { return m_Floats; }
    const Map<int, Vector4f>& Vectors() const { return m_Vectors; }
    const Map<int, TexEnvData>& Textures() const { return m_Textures; }

private:
    TexEnvData& GetOrCreateTexEnvData(int id);
    void ResolveTexEnvCompanions(int id, TexEnvData& data);

    Map<int, float> m_Floats;
    Map<int, Vector4f> m_Vectors;
    Map<int, ArrayRange> m_Arrays;
    dynamic_array<float> m_ArrayBuffer{kMemShader};
    Map<int, TexEnvData> m_Textures;
    std::set<int, std::less<int>, stl_allocator<int, kMemShader>> m_ColorTags;
    Material* m_Owner = nullptr; // the material whose sheet this is, or null
};

// The properties shared by all materials; null until InitializeShaderGlobals.
extern PropertySheet* GlobalProperties;
// The environment of a missing texture of that dimension (0-5): no texture. Made by
// InitializeShaderGlobals (started on first use when a caller comes before it).
TexEnv& GetDefaultTexEnv(int dimension);

// The shader system's globals: the maximum level of detail, the global sheet and the six default
// environments. Once per process; CleanupShaderGlobals undoes it (and the name, tag and keyword maps).
void InitializeShaderGlobals();
void CleanupShaderGlobals();
bool AreShaderGlobalsInitialized();
// The level of detail above which subshaders are skipped (largest int until changed).
int GetGlobalMaximumLOD();
void SetGlobalMaximumLOD(int lod);
} // namespace Prismal
