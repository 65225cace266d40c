/*
 * Stores floats, vectors, float arrays and texture environments by property ID, and answers
 * lookups from built-in storage, this sheet, the global sheet or a default. The top two bits of an
 * ID decide whether a lookup goes to the built-in storage or to the maps. Each texture entry keeps
 * raw pointers to its scale-offset and texel-size vectors, which are ordinary entries of the
 * vector map or built-in vectors, so the texture setters update the environment and those vectors
 * together. This relies on map entries keeping their addresses. Array values share one buffer and
 * are found by offset.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <string>

namespace Prismal
{
PropertySheet* GlobalProperties = nullptr;
// Indexed by dimension, 0 to 5; a null first entry is taken to mean that the globals have not been
// set up yet.
TexEnv* g_DefaultTexEnvs[6] = {};

namespace
{
// The values equal the top two bits of a tagged ID, so KindOf can cast them directly: 0x80000003
// >> 30 is 2, a matrix, with index 3. Changing the tags in FastPropertyName means changing these
// too.
enum BuiltinKind
{
    kNotBuiltin = -1,
    kBuiltinVector = 1,
    kBuiltinMatrix = 2,
    kBuiltinTexEnv = 3
};

// Writes the index only for a built-in ID. The uninitialized ID -1 also yields kNotBuiltin, so
// callers that treat it differently must test for it themselves.
BuiltinKind KindOf(int id, int* index)
{
    if (!FastPropertyName::IsBuiltin(id))
        return kNotBuiltin;
    const uint32_t bits = static_cast<uint32_t>(id);
    *index = static_cast<int>(bits & FastPropertyName::kIndexMask);
    return static_cast<BuiltinKind>(bits >> 30);
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// An environment without a texture never qualifies, which sends the lookup on to its next
// fallback. A requested dimension of 5 accepts a texture of whatever dimension.
bool Usable(const TexEnv& env, int dimension)
{
    return env.textureID != 0 && (env.dimension == dimension || dimension == 5);
}
} // namespace

TexEnv& GetDefaultTexEnv(int dimension)
{
    if (g_DefaultTexEnvs[0] == nullptr)
        InitializeShaderGlobals();
    // Out-of-range dimensions are clamped to keep the index inside the table: -1 uses entry 0 and
    // 9 uses entry 5.
    return *g_DefaultTexEnvs[std::min(std::max(dimension, 0), 5)];
}

// The owner is not copied, so the new sheet belongs to no material until SetOwner is called.
// Textures are left out of the initialiser list because copying their map would share the other
// sheet's environments and companion pointers.
PropertySheet::PropertySheet(const PropertySheet& other)
    : ThreadSharedObject(), m_Floats(other.m_Floats), m_Vectors(other.m_Vectors), m_Arrays(other.m_Arrays),
      m_ColorTags(other.m_ColorTags)
{
    // The copied ranges stay correct because they hold offsets into the buffer, not addresses.
    m_ArrayBuffer.assign(other.m_ArrayBuffer.begin(), other.m_ArrayBuffer.end());
    for (const auto& entry : other.m_Textures)
    {
        TexEnvData& data = m_Textures[entry.first];
        // The copied environment still carries the source sheet's scale-offset pointer until
        // ResolveTexEnvCompanions replaces it below.
        data.texEnv = MIREL_NEW(TexEnv, kMemShader)(*entry.second.texEnv);
        data.texEnv->owner = this;
        // The companions' values came along with the vector map; bind to this sheet's copies.
        ResolveTexEnvCompanions(entry.first, data);
    }
}

// Only the environments are owned through the texture entries; the companion pointers refer to
// vectors that live in m_Vectors or in the built-in storage and must not be freed here.
PropertySheet::~PropertySheet()
{
    for (auto& entry : m_Textures)
        MIREL_DELETE(entry.second.texEnv, kMemShader);
}

void PropertySheet::SetFloat(int id, float value)
{
    m_Floats[id] = value;
}

// Assigning to an existing entry keeps its address, so a texture whose companion is this vector
// sees the new value at once.
void PropertySheet::SetVector(int id, float x, float y, float z, float w)
{
    m_Vectors[id] = Vector4f(x, y, z, w);
}

void PropertySheet::SetVectorComponent(int id, int index, float value)
{
    if (index < 0 || index > 3)
    {
        ErrorString(Format("PropertySheet::SetVectorComponent: component index %d of '%s' is out of range", index,
                           FastPropertyName::GetName(id)));
        return;
    }
    m_Vectors[id][index] = value; // a new entry starts as (0, 0, 0, 0)
}

void PropertySheet::SetArray(int id, int count, const float* values)
{
    // A null pointer is accepted with a count of 0, which registers an empty array.
    if (count < 0 || (count > 0 && values == nullptr))
    {
        ErrorString(Format("PropertySheet::SetArray: invalid array of %d values for '%s'", count,
                           FastPropertyName::GetName(id)));
        return;
    }
    auto found = m_Arrays.find(id);
    // Growing an array of 4 floats at offset 0 to 16, in a buffer of 4, moves it to offset 4 and
    // makes the buffer 20 floats long. An equal or smaller count reuses the present place.
    if (found == m_Arrays.end() || found->second.count < count)
    {
        // A new or grown array goes to the end of the buffer; the old floats stay unused.
        ArrayRange range = {static_cast<int>(m_ArrayBuffer.size()), count};
        // Resizing can move the whole buffer, so pointers obtained earlier from FindArray or
        // GetArray must not be kept across this call.
        m_ArrayBuffer.resize(m_ArrayBuffer.size() + static_cast<size_t>(count));
        found = m_Arrays.insert_or_assign(id, range).first;
    }
    std::copy(values, values + count, m_ArrayBuffer.begin() + found->second.offset);
    // Needed when an array shrinks in place. The former length is not remembered, so growing it
    // again later appends a new range.
    found->second.count = count;
}

// The returned reference stays valid while other properties are added, since inserting into a
// std::map does not move its entries.
TexEnvData& PropertySheet::GetOrCreateTexEnvData(int id)
{
    auto found = m_Textures.find(id);
    if (found != m_Textures.end())
        return found->second;
    TexEnvData& data = m_Textures[id];
    data.texEnv = MIREL_NEW(TexEnv, kMemShader)();
    data.texEnv->owner = this;
    ResolveTexEnvCompanions(id, data);
    return data;
}

// Finds the companions by name: a texture called "_Tex" is bound to "_Tex_ST" and
// "_Tex_TexelSize". If the built-in vector table knows such a name, the pointer goes to the
// process-wide storage, and writes through it are seen by every sheet bound to that vector.
void PropertySheet::ResolveTexEnvCompanions(int id, TexEnvData& data)
{
    const std::string base = FastPropertyName::GetName(id);
    struct Companion
    {
        const char* suffix;
        float** slot;
        Vector4f defaults;
    };
    Companion companions[] = {{"_ST", &data.scaleOffset, Vector4f(1, 1, 0, 0)},
                              {"_TexelSize", &data.texelSize, Vector4f(1, 1, 1, 1)}};
    for (Companion& companion : companions)
    {
        const std::string name = base + companion.suffix;
        const int builtin = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, name.c_str());
        if (builtin >= 0)
            *companion.slot = GetBuiltinShaderParamValues().vectors[builtin];
        else
        {
            const int companionID = FastPropertyName::GetID(name.c_str());
            // The address of the map's value is kept as a raw pointer. It holds as long as the
            // entry is not erased, so code that removes vectors, or a container that moves its
            // elements, would leave textures with dangling companions.
            auto inserted = m_Vectors.emplace(companionID, companion.defaults).first; // keeps an existing value
            *companion.slot = inserted->second.GetPtr();
        }
    }
    // The environment gets its own pointer to the scale-offset vector only; the texel size is
    // reached through the sheet's entry.
    data.texEnv->scaleOffset = data.scaleOffset;
}

// Also works on a property that already exists: its declaration is overwritten and its texture ID
// goes back to 0. The current dimension starts as the declared one, so GetTexEnvKind can report it
// before a texture is assigned.
TexEnv* PropertySheet::CreateTextureProperty(int id, int declaredDimension, int defaultTextureName, int texGenMode,
                                             int matrixProperty)
{
    TexEnvData& data = GetOrCreateTexEnvData(id);
    TexEnv& env = *data.texEnv;
    env.declaredDimension = declaredDimension;
    env.dimension = declaredDimension;
    env.defaultTextureName = defaultTextureName;
    env.texGenMode = texGenMode;
    env.matrixProperty = matrixProperty;
    // A matrix property of -1 means that no matrix is attached.
    env.identity = matrixProperty == -1;
    env.SetTextureInfo(0, declaredDimension, nullptr, data.scaleOffset);
    return data.texEnv;
}

// Updates the environment, then the texel size, then the scale-offset vector. A dimension that
// differs from the declared one is only reported; the texture stays assigned, and lookups asking
// for another dimension will pass over it.
void PropertySheet::SetTexture(int id, const TextureDescription* texture)
{
    TexEnvData& data = GetOrCreateTexEnvData(id);
    TexEnv& env = *data.texEnv;
    float* texelSize = data.texelSize;
    if (texture != nullptr)
    {
        env.SetTextureInfo(texture->textureID, texture->dimension, texture, data.scaleOffset);
        texelSize[0] = texture->texelWidth;
        texelSize[1] = texture->texelHeight;
        texelSize[2] = static_cast<float>(texture->width);
        texelSize[3] = static_cast<float>(texture->height);
        if (env.declaredDimension != kDimensionAny && env.declaredDimension != texture->dimension)
            ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                               TextureDimensionName(texture->dimension), TextureDimensionName(env.declaredDimension),
                               FastPropertyName::GetName(id)));
    }
    else
    {
        // Clearing sets the current dimension to 0 but leaves declaredDimension alone, so later
        // assignments are still checked against the declaration.
        env.SetTextureInfo(0, 0, nullptr, data.scaleOffset);
        texelSize[0] = texelSize[1] = texelSize[2] = texelSize[3] = 1.0f;
    }
    // The shader sees the user's scale multiplied by the texture's uvScale: a scale of 2 with a
    // uvScale of 0.5 is stored as 1. The offset is stored unmultiplied.
    float* st = data.scaleOffset;
    st[0] = env.scale[0] * env.uvScale[0];
    st[1] = env.scale[1] * env.uvScale[1];
    st[2] = env.offset[0];
    st[3] = env.offset[1];
}

void PropertySheet::SetTextureWithPlacement(int id, const TextureDescription* texture, float scaleX, float scaleY,
                                            float offsetX, float offsetY, float pivotX, float pivotY, float rotation)
{
    // The texture goes first so that the products below use the uvScale in force after the
    // assignment. SetTexture has already written the vector from the previous placement, hence the
    // second write at the end.
    SetTexture(id, texture);
    TexEnvData& data = GetOrCreateTexEnvData(id);
    TexEnv& env = *data.texEnv;
    env.SetScale(scaleX, scaleY);
    env.SetOffset(offsetX, offsetY);
    // Pivot and rotation live only in the environment; the four floats of the companion have no
    // room for them.
    env.SetPivot(pivotX, pivotY);
    env.SetRotation(rotation);
    float* st = data.scaleOffset;
    st[0] = env.scale[0] * env.uvScale[0];
    st[1] = env.scale[1] * env.uvScale[1];
    st[2] = env.offset[0];
    st[3] = env.offset[1];
}

void PropertySheet::SetTextureScale(int id, float x, float y)
{
    TexEnvData& data = GetOrCreateTexEnvData(id);
    data.texEnv->SetScale(x, y);
    // Only the first two components are written, so the offset in the same vector is kept.
    data.scaleOffset[0] = data.texEnv->scale[0] * data.texEnv->uvScale[0];
    data.scaleOffset[1] = data.texEnv->scale[1] * data.texEnv->uvScale[1];
}

void PropertySheet::SetTextureOffset(int id, float x, float y)
{
    TexEnvData& data = GetOrCreateTexEnvData(id);
    data.texEnv->SetOffset(x, y);
    data.scaleOffset[2] = data.texEnv->offset[0];
    data.scaleOffset[3] = data.texEnv->offset[1];
}

// No companion needs updating, as the scale-offset vector does not contain the rotation.
void PropertySheet::SetTextureRotation(int id, float degrees)
{
    GetOrCreateTexEnvData(id).texEnv->SetRotation(degrees);
}

// Components 0 and 1 are the scale, 2 and 3 the offset, and 4 and 5 reach the environment alone.
// Setting component 1 to 3 with a uvScale of 0.5 stores 1.5 in the companion.
void PropertySheet::SetTextureComponent(int id, int index, float value)
{
    if (index < 0 || index > 5)
    {
        ErrorString(Format("PropertySheet::SetTextureComponent: component index %d of '%s' is out of range", index,
                           FastPropertyName::GetName(id)));
        return;
    }
    TexEnvData& data = GetOrCreateTexEnvData(id);
    data.texEnv->SetComponent(index, value);
    if (index < 2)
        data.scaleOffset[index] = value * data.texEnv->uvScale[index];
    else if (index < 4)
        data.scaleOffset[index] = value;
}

// Looks at this sheet alone, without the fallbacks of the Get methods. Companion vectors count as
// properties too, once a texture has created them.
bool PropertySheet::HasProperty(int id) const
{
    return m_Floats.count(id) || m_Vectors.count(id) || m_Arrays.count(id) || m_Textures.count(id);
}

TexEnv* PropertySheet::FindTexEnv(int id)
{
    auto found = m_Textures.find(id);
    return found != m_Textures.end() ? found->second.texEnv : nullptr;
}

TexEnvData* PropertySheet::FindTexEnvData(int id)
{
    auto found = m_Textures.find(id);
    return found != m_Textures.end() ? &found->second : nullptr;
}

// When the array is missing, the result is null and count is left untouched. The pointer leads
// into the shared buffer and lasts only until that buffer is resized.
const float* PropertySheet::FindArray(int id, int* count) const
{
    auto found = m_Arrays.find(id);
    if (found == m_Arrays.end())
        return nullptr;
    if (count != nullptr)
        *count = found->second.count;
    return m_ArrayBuffer.data() + found->second.offset;
}

// An estimate from element counts: map node overhead is not included, while floats abandoned by
// grown arrays are, because they remain in the buffer.
size_t PropertySheet::GetMemorySize() const
{
    return sizeof(*this) + m_Floats.size() * sizeof(std::pair<int, float>) +
           m_Vectors.size() * sizeof(std::pair<int, Vector4f>) + m_Arrays.size() * sizeof(std::pair<int, ArrayRange>) +
           m_Textures.size() * (sizeof(std::pair<int, TexEnvData>) + sizeof(TexEnv)) +
           m_ColorTags.size() * sizeof(int) + m_ArrayBuffer.size() * sizeof(float);
}

// Tries the built-in storage for tagged IDs, then this sheet, then the global sheet, and ends with
// 0. The source tells a stored 0 from a missing value.
float PropertySheet::GetFloat(int id, int* source) const
{
    int dummy;
    int& where = source != nullptr ? *source : dummy;
    if (id == FastPropertyName::kNotInitialized)
    {
        where = kSourceUninitialized;
        return 0.0f;
    }
    int index;
    if (KindOf(id, &index) != kNotBuiltin)
    {
        // Any tagged ID reads the first float of the built-in vector of that index.
        where = kSourceBuiltin;
        return index < BuiltinShaderParamNames::kVectorCount ? GetBuiltinShaderParamValues().vectors[index][0] : 0.0f;
    }
    auto found = m_Floats.find(id);
    if (found != m_Floats.end())
    {
        where = kSourceSheet;
        return found->second;
    }
    // The second test spares the global sheet a repeated search of its own map.
    if (GlobalProperties != nullptr && GlobalProperties != this)
    {
        auto global = GlobalProperties->m_Floats.find(id);
        if (global != GlobalProperties->m_Floats.end())
        {
            where = kSourceGlobal;
            return global->second;
        }
    }
    where = kSourceDefault;
    return 0.0f;
}

// Follows the same order as GetFloat, but returns all four components; a tagged index beyond the
// vector table gives a zero vector that is still reported as built-in.
Vector4f PropertySheet::GetVector(int id, int* source) const
{
    int dummy;
    int& where = source != nullptr ? *source : dummy;
    if (id == FastPropertyName::kNotInitialized)
    {
        where = kSourceUninitialized;
        return Vector4f();
    }
    int index;
    if (KindOf(id, &index) != kNotBuiltin)
    {
        where = kSourceBuiltin;
        if (index >= BuiltinShaderParamNames::kVectorCount)
            return Vector4f();
        const float* v = GetBuiltinShaderParamValues().vectors[index];
        return Vector4f(v[0], v[1], v[2], v[3]);
    }
    auto found = m_Vectors.find(id);
    if (found != m_Vectors.end())
    {
        where = kSourceSheet;
        return found->second;
    }
    if (GlobalProperties != nullptr && GlobalProperties != this)
    {
        auto global = GlobalProperties->m_Vectors.find(id);
        if (global != GlobalProperties->m_Vectors.end())
        {
            where = kSourceGlobal;
            return global->second;
        }
    }
    where = kSourceDefault;
    return Vector4f();
}

// Returns a pointer to the values and, in count, how many may be read, which can be fewer than
// wanted. Unlike source, count must not be null. The result is never null, because the identity
// matrix stands in for a missing array.
const float* PropertySheet::GetArray(int id, int wanted, int* count, int* source) const
{
    int dummy;
    int& where = source != nullptr ? *source : dummy;
    // Caps the count for the matrix results, which have just 16 floats: a request for 64 that ends
    // at the identity reports 16.
    const int matrixCount = std::min(wanted, 16);
    if (id == FastPropertyName::kNotInitialized)
    {
        where = kSourceUninitialized;
        *count = matrixCount;
        return kIdentity;
    }
    int index;
    if (KindOf(id, &index) != kNotBuiltin)
    {
        where = kSourceBuiltin;
        *count = matrixCount;
        // The kind in the tag is not compared, so a tagged ID of whichever kind reads the matrix
        // at its index.
        return index < BuiltinShaderParamNames::kMatrixCount ? GetBuiltinShaderParamValues().matrices[index]
                                                             : kIdentity;
    }
    // A held array serves when it has the wanted count, or whatever it has when more than a matrix is wanted.
    const PropertySheet* sheets[2] = {this, GlobalProperties != this ? GlobalProperties : nullptr};
    const int sources[2] = {kSourceSheet, kSourceGlobal};
    for (int i = 0; i < 2; ++i)
    {
        if (sheets[i] == nullptr)
            continue;
        int held = 0;
        const float* values = sheets[i]->FindArray(id, &held);
        // With 16 wanted, a held array of 12 is passed over and the global sheet is tried. With 64
        // wanted, a held 32 is returned with a count of 32. With 4 wanted, a held 16 is returned
        // with a count of 4.
        if (values != nullptr && (held >= wanted || wanted > 16))
        {
            where = sources[i];
            *count = std::min(held, wanted);
            return values;
        }
    }
    where = kSourceDefault;
    *count = matrixCount;
    return kIdentity;
}

// For an untagged ID the order is the sheet's own texture, the default texture named by its
// declaration, the global texture of the same ID, and last the empty default of that dimension.
// Each candidate must have a texture of a suitable dimension. The caller gets a borrowed pointer,
// never null.
TexEnv* PropertySheet::GetTexEnv(int id, int dimension, int* source)
{
    int dummy;
    int& where = source != nullptr ? *source : dummy;
    int index;
    // An uninitialized ID skips both branches and ends at the default environment, reported as
    // kSourceDefault and not as kSourceUninitialized.
    if (id != FastPropertyName::kNotInitialized && KindOf(id, &index) != kNotBuiltin)
    {
        if (index < BuiltinShaderParamNames::kTexEnvCount)
        {
            TexEnv& builtin = GetBuiltinShaderParamValues().texEnvs[index];
            if (Usable(builtin, dimension))
            {
                where = kSourceBuiltin;
                return &builtin;
            }
        }
    }
    else if (id != FastPropertyName::kNotInitialized)
    {
        TexEnv* own = FindTexEnv(id);
        if (own != nullptr && Usable(*own, dimension))
        {
            where = kSourceSheet;
            return own;
        }
        // Reached when the property exists here but its texture is absent or of another dimension;
        // -1 means that no default was named.
        if (own != nullptr && own->defaultTextureName != -1)
        {
            const int name = own->defaultTextureName;
            // The default name is itself a property ID: an untagged one is looked up in the global
            // sheet, and a tagged one counts only if it is a built-in texture environment.
            if (!FastPropertyName::IsBuiltin(name))
            {
                TexEnv* global = GlobalProperties != nullptr ? GlobalProperties->FindTexEnv(name) : nullptr;
                if (global != nullptr && Usable(*global, dimension))
                {
                    where = kSourceGlobal;
                    return global;
                }
            }
            else if (KindOf(name, &index) == kBuiltinTexEnv && index < BuiltinShaderParamNames::kTexEnvCount)
            {
                TexEnv& builtin = GetBuiltinShaderParamValues().texEnvs[index];
                if (Usable(builtin, dimension))
                {
                    where = kSourceBuiltin;
                    return &builtin;
                }
            }
        }
        // Also covers a property this sheet does not hold at all, since the named default needs an
        // own entry.
        TexEnv* global = GlobalProperties != nullptr ? GlobalProperties->FindTexEnv(id) : nullptr;
        if (global != nullptr && Usable(*global, dimension))
        {
            where = kSourceGlobal;
            return global;
        }
    }
    where = kSourceDefault;
    return &GetDefaultTexEnv(dimension);
}

// Describes the environment even when it has no texture, so a declared but empty property still
// reports its dimension. An entry in this sheet therefore hides the global one, whereas GetTexEnv
// would move on to it.
void PropertySheet::GetTexEnvKind(int id, int* dimension, int* texGenMode) const
{
    *dimension = -1;
    *texGenMode = -1;
    const TexEnv* env = nullptr;
    int index;
    if (id == FastPropertyName::kNotInitialized)
        return;
    if (KindOf(id, &index) != kNotBuiltin)
    {
        // A tagged index beyond the table leaves env null, and both results stay at -1.
        if (index < BuiltinShaderParamNames::kTexEnvCount)
            env = &GetBuiltinShaderParamValues().texEnvs[index];
    }
    else
    {
        auto found = m_Textures.find(id);
        if (found != m_Textures.end())
            env = found->second.texEnv;
        else if (GlobalProperties != nullptr)
        {
            auto global = GlobalProperties->m_Textures.find(id);
            if (global != GlobalProperties->m_Textures.end())
                env = global->second.texEnv;
        }
    }
    if (env != nullptr)
    {
        *dimension = env->dimension;
        *texGenMode = env->texGenMode;
    }
}
} // namespace Prismal
