/*
 * Keeps two copies of a material's values in step: the saved maps, which are serialized and hold
 * colours as the user set them, and a property sheet, which shader passes read. BuildProperties
 * makes the sheet from the shader and lays the saved values over it; this happens on first use, so
 * any release of the sheet is made good by the next access. Setters write both copies, converting
 * tagged colours for the sheet in linear colour space. The pass functions add the material's
 * keywords to the global set only while they run. A list node ties the material to its shader's
 * users and has to follow each change of shader.
 */
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "External/prismal/Runtime/IntShader.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <cstring>

namespace
{
// Marks a queue chosen through SetCustomRenderQueue, so that rebuilding from the shader leaves it
// alone. Queue 3000 is stored as 0x80000BB8, which is negative as an int, so the bit must be
// masked off before the number is used.
const int kScriptSetQueueBit = int(0x80000000u);
const int kColorSpaceLinear = 1;
const int kProceduralMaterialClassID = 185;
MaterialTextureQuery g_TextureQuery = nullptr;
Material* g_DefaultMaterial = nullptr;
ProceduralMaterialCloneFunction g_ProceduralClone = nullptr;

// An ID of 0, a query that is not installed and a query that finds nothing all give false; callers
// then hand the sheet a null description.
bool DescribeTexture(int instanceID, Prismal::TextureDescription& description)
{
    return instanceID != 0 && g_TextureQuery != nullptr && g_TextureQuery(instanceID, description);
}

// A texture environment changed: the material that owns the sheet has changed properties.
void OnTexEnvChanged(Prismal::PropertySheet& sheet)
{
    // A sheet without an owner is ignored; ReleaseProperties clears the owner for this reason.
    if (Material* owner = sheet.GetOwner())
        owner->MarkPropertiesChanged();
}

// Adds keywords to the global set for the lifetime of the object. The member initializer takes the
// old set before the constructor body changes it, and the destructor puts that set back on every
// way out of the scope.
struct KeywordScope
{
    ShaderKeywordSet saved = g_ShaderKeywords;
    explicit KeywordScope(const ShaderKeywordSet& added) { g_ShaderKeywords = saved | added; }
    ~KeywordScope() { g_ShaderKeywords = saved; }
};
} // namespace

DECLARE_ENGINE_HOOK(SetMaterialTextureQuery);
void SetMaterialTextureQuery(MaterialTextureQuery query)
{
    g_TextureQuery = query;
}

MaterialTextureQuery GetMaterialTextureQuery()
{
    return g_TextureQuery;
}

// Piecewise curve: a straight line up to 0.04045, the offset power curve below 1 and a plain power
// from 1 upwards, so values brighter than 1 are not clamped. For example, 0.5 gives (0.555 /
// 1.055)^2.4, about 0.214, and 1 gives exactly 1. Negative input stays on the straight line.
float Material::GammaToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.4f);
}

// Inverse of GammaToLinear for values from 0 upwards: 0.214 gives about 0.5. The switch point
// 0.0031308 is 0.04045 / 12.92. Negative input becomes 0, so it does not survive a round trip.
float Material::LinearToGamma(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value <= 1.0f)
        return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
    return std::pow(value, 1.0f / 2.4f);
}

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_ShaderUserNode(this)
{
    // Installed once: materials are also made on the loading thread, and a store per construction
    // would race with the main thread's reads of the callback.
    static const bool callbackInstalled = (Prismal::SetTexEnvChangedCallback(&OnTexEnvChanged), true);
    (void)callbackInstalled;
}

// The sheet and the shader's user list both point back at this material, so both links are cut
// here. Clearing the default pointer lets GetDefault create a new material later.
Material::~Material()
{
    ReleaseProperties();
    m_ShaderUserNode.RemoveFromList();
    if (g_DefaultMaterial == this)
        g_DefaultMaterial = nullptr;
}

void Material::ReleaseProperties()
{
    if (m_Properties != nullptr)
    {
        // The material gives up only its own reference, so the sheet may outlive it. The owner is
        // cleared first, or a later texture change would call into a material that has let go of
        // the sheet or is already destroyed.
        m_Properties->SetOwner(nullptr);
        m_Properties->Release();
    }
    m_Properties = nullptr;
}

// Uses the material's own reference and not the GetShader fallback, so a material that names no
// shader does not join the default shader's users. Callers take the node out of its old list
// first.
void Material::JoinShaderUsers()
{
    if (Shader* shader = m_Shader.Get())
        shader->AddUser(m_ShaderUserNode);
}

Shader* Material::GetShader() const
{
    Shader* shader = m_Shader.Get();
    return shader != nullptr ? shader : Shader::GetDefault();
}

// Discards the saved values and refills them from the shader; the shader reference, keyword names
// and render queue setting are kept. The defaults must be added before the build, because the
// build copies saved values into the new sheet.
void Material::Reset()
{
    NamedObject::Reset();
    ReleaseProperties();
    m_ShaderUserNode.RemoveFromList();
    m_SavedProperties = MirelPropertySheet();
    AddShaderDefaults();
    BuildProperties();
    UpdateKeywordSet();
}

// Loading may have replaced the shader and the saved values, so the old sheet and list membership
// no longer apply. Neither is renewed here: the next use runs BuildProperties, which does both.
// The keyword set is rebuilt because only the names are serialized.
void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeFromLoad(mode);
    ReleaseProperties();
    m_ShaderUserNode.RemoveFromList();
    UpdateKeywordSet();
}

size_t Material::GetRuntimeMemorySize() const
{
    return sizeof(*this) + (m_Properties != nullptr ? m_Properties->GetMemorySize() : 0);
}

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* material = static_cast<Material*>(Object::Produce(GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    // Reset runs while no shader is set, so it works with the default shader; SetShader below then
    // rebuilds for the requested one.
    material->Reset();
    material->SetHideFlags(hideFlags);
    Shader* named = shader != nullptr ? shader : Shader::GetDefault();
    if (named != nullptr)
        material->SetName(named->GetName());
    material->SetShader(shader);
    return material;
}

// Created on first request and shared afterwards. The result is null if the object cannot be
// produced, and the next call tries again.
Material* Material::GetDefault()
{
    if (g_DefaultMaterial == nullptr)
    {
        g_DefaultMaterial = static_cast<Material*>(Object::Produce(GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        if (g_DefaultMaterial != nullptr)
        {
            g_DefaultMaterial->Reset();
            g_DefaultMaterial->SetHideFlags(kHideAndDontSave);
        }
    }
    return g_DefaultMaterial;
}

DECLARE_ENGINE_HOOK(SetProceduralMaterialCloneFunction);
void SetProceduralMaterialCloneFunction(ProceduralMaterialCloneFunction function)
{
    g_ProceduralClone = function;
}

// Returns the material itself when this renderer already owns it, otherwise a copy owned by the
// renderer. If no copy can be made the source is returned, so the caller may be holding a shared
// material. Null comes back only when no material was given and the built-in one is not found
// either.
Material* Material::GetInstantiatedMaterial(Material* material, int rendererID, bool allowWithoutPlaying)
{
    if (material == nullptr)
        material = dynamic_pptr_cast<Material>(GetBuiltinResourceManager().GetResource(GetClassIDStatic(), "Default-Diffuse.mat"));
    if (material == nullptr)
        return nullptr;
    // Materials that belong to no renderer have owner 0, so an ID of 0 must not count as a match.
    if (material->m_OwnerRenderer == rendererID && rendererID != 0)
        return material;
    // This only logs; the copy is still made.
    if (!allowWithoutPlaying && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          rendererID);
    Material* copy = nullptr;
    if (material->GetClassIDVirtual() == kProceduralMaterialClassID)
    {
        // Procedural materials clone themselves with their inputs; the material-level state is
        // copied below as for any material. Where they do not exist there is nothing to clone.
        copy = g_ProceduralClone ? g_ProceduralClone(*material) : nullptr;
        if (copy == nullptr)
            return material;
    }
    else
    {
        copy = static_cast<Material*>(Object::Produce(GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        if (copy == nullptr)
            return material;
        copy->Reset();
    }
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    // Drops the sheet and user-list entry the copy got from its own creation, since both belong to
    // its former shader. The node has to leave its list before m_Shader changes, and
    // JoinShaderUsers runs only once the new shader is in place.
    copy->ReleaseProperties();
    copy->m_ShaderUserNode.RemoveFromList();
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerRenderer = rendererID;
    // A built sheet is duplicated with its current values, including those that have no saved
    // entry. Without one the copy stays unbuilt and makes its sheet from the saved values on first
    // use.
    if (material->m_Properties != nullptr)
    {
        copy->m_Properties = MIREL_NEW(Prismal::PropertySheet, kMemShader)(*material->m_Properties);
        // Texture changes in the new sheet must mark the copy as changed, not the source.
        copy->m_Properties->SetOwner(copy);
    }
    // Copies the script-set bit along with the number, so a custom queue stays custom in the copy.
    copy->m_RenderQueue = material->m_RenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    // Keywords are deliberately not copied: the copy starts without them.
    copy->m_ShaderKeywords.clear();
    copy->m_ShaderKeywordSet.Reset();
    copy->JoinShaderUsers();
    return copy;
}

// Saved values from the previous shader are kept: defaults are added only for names not saved yet,
// so switching shaders and back preserves what the user set.
void Material::SetShader(Shader* shader)
{
    m_ShaderUserNode.RemoveFromList();
    if (shader != nullptr)
    {
        m_Shader = PPtr<Shader>(shader);
        AddShaderDefaults();
        BuildProperties();
        // Cleared after the build, so that a mark made while the saved values were being applied
        // does not remain.
        m_PropertiesChanged = false;
        return;
    }
    m_Shader = PPtr<Shader>();
    // A queue set by script survives the loss of the shader; otherwise the default shader's queue
    // is taken, if there is such a shader.
    if ((m_RenderQueue & kScriptSetQueueBit) == 0)
        if (Shader* fallback = Shader::GetDefault())
            m_RenderQueue = fallback->GetRenderQueue();
}

int Material::GetPassCount()
{
    Shader* shader = GetShader();
    return shader != nullptr ? shader->GetPassCount() : 0;
}

int Material::GetActualRenderQueue()
{
    // Without a script-set queue the number comes from the shader, and BuildProperties is what
    // refreshes it.
    if (m_Properties == nullptr)
        BuildProperties();
    return m_RenderQueue & ~kScriptSetQueueBit;
}

// A negative queue removes the custom setting and returns to the shader's queue, or 2000 without a
// shader. Zero and above are stored with the script bit: 3000 is then reported as 3000 by
// GetActualRenderQueue, whatever the shader says.
void Material::SetCustomRenderQueue(int queue)
{
    m_RenderQueue = queue < 0 ? 2000 : (queue | kScriptSetQueueBit);
    if (queue < 0)
        if (Shader* shader = GetShader())
            m_RenderQueue = shader->GetRenderQueue();
}

// Replaces the sheet with a fresh one, so values that were written only to the old sheet are gone
// afterwards. The shader is compiled before its queue and properties are read. With no shader at
// all the material still gets an empty sheet, which is why GetProperties can return a reference.
void Material::BuildProperties()
{
    ReleaseProperties();
    Shader* shader = GetShader();
    if (shader != nullptr)
        shader->EnsureCompiled();
    if ((m_RenderQueue & kScriptSetQueueBit) == 0)
        m_RenderQueue = shader != nullptr ? shader->GetRenderQueue() : 2000;
    m_Properties = shader != nullptr ? shader->MakeProperties() : MIREL_NEW(Prismal::PropertySheet, kMemShader)();
    m_Properties->SetOwner(this);
    ApplySavedProperties();
    // Leaving the list before joining keeps the material from being entered twice when it is
    // rebuilt.
    m_ShaderUserNode.RemoveFromList();
    JoinShaderUsers();
}

Prismal::PropertySheet& Material::GetProperties()
{
    if (m_Properties == nullptr)
        BuildProperties();
    return *m_Properties;
}

// Converts red, green and blue only if the colour space is linear and the sheet tags the property
// as a colour; plain vectors pass through unchanged. The tag lives in the sheet, so without a
// sheet nothing is converted.
ColorRGBAf Material::ToSheetColor(int id, const ColorRGBAf& color) const
{
    if (GetActiveColorSpace() != kColorSpaceLinear || m_Properties == nullptr || !m_Properties->IsColorTag(id))
        return color;
    return ColorRGBAf(GammaToLinear(color.r), GammaToLinear(color.g), GammaToLinear(color.b), color.a);
}

// Needs a built sheet. The sheet decides what is applied: saved values whose names this shader
// lacks are skipped here but stay in the saved maps.
void Material::ApplySavedProperties()
{
    Prismal::PropertySheet& sheet = *m_Properties;
    for (const auto& entry : sheet.Floats())
    {
        auto saved = m_SavedProperties.m_Floats.find(entry.first);
        if (saved != m_SavedProperties.m_Floats.end())
            sheet.SetFloat(entry.first, saved->second);
    }
    // IDs are copied out first so that the writes do not happen while the sheet's own container is
    // being walked. The textures below are handled the same way.
    std::vector<int> vectorIDs;
    for (const auto& entry : sheet.Vectors())
        vectorIDs.push_back(entry.first);
    for (int id : vectorIDs)
    {
        auto saved = m_SavedProperties.m_Colors.find(id);
        if (saved != m_SavedProperties.m_Colors.end())
        {
            const ColorRGBAf color = ToSheetColor(id, saved->second);
            sheet.SetVector(id, color.r, color.g, color.b, color.a);
        }
    }
    std::vector<int> textureIDs;
    for (const auto& entry : sheet.Textures())
        textureIDs.push_back(entry.first);
    for (int id : textureIDs)
    {
        auto saved = m_SavedProperties.m_TexEnvs.find(id);
        if (saved == m_SavedProperties.m_TexEnvs.end())
            continue;
        const MirelTexEnv& env = saved->second;
        Prismal::TextureDescription description;
        const bool hasTexture = DescribeTexture(env.m_Texture.GetInstanceID(), description);
        // Scale, offset, pivot and rotation are applied even when there is no texture to describe.
        sheet.SetTextureWithPlacement(id, hasTexture ? &description : nullptr, env.m_Scale.x, env.m_Scale.y,
                                      env.m_Offset.x, env.m_Offset.y, env.m_Pivot.x, env.m_Pivot.y, env.m_Rotation);
    }
}

// Fills gaps only: emplace leaves an existing entry untouched, so user values win over shader
// defaults. The temporary sheet is released at the end.
void Material::AddShaderDefaults()
{
    Shader* shader = GetShader();
    if (shader == nullptr)
        return;
    Prismal::PropertySheet* defaults = shader->MakeProperties();
    for (const auto& entry : defaults->Floats())
        m_SavedProperties.m_Floats.emplace(entry.first, entry.second);
    // The "_ST" and "_TexelSize" companions of texture properties are not saved as colours.
    std::vector<int> companions;
    // A texture named "_MainTex" excludes the vectors "_MainTex_ST" and "_MainTex_TexelSize"; its
    // placement is saved with the texture entry instead.
    for (const auto& entry : defaults->Textures())
        for (const char* suffix : {"_ST", "_TexelSize"})
            companions.push_back(FastPropertyName::GetID((std::string(FastPropertyName::GetName(entry.first)) + suffix).c_str()));
    for (const auto& entry : defaults->Vectors())
        if (std::find(companions.begin(), companions.end(), entry.first) == companions.end())
            m_SavedProperties.m_Colors.emplace(entry.first, ColorRGBAf(entry.second.x, entry.second.y, entry.second.z, entry.second.w));
    for (const auto& entry : defaults->Textures())
    {
        // The default placement is read from the texture matrix: elements 0 and 5 are the x and y
        // scale, 12 and 13 the x and y offset.
        const float* matrix = entry.second.texEnv->matrix;
        MirelTexEnv env;
        env.m_Scale = Vector2f(matrix[0], matrix[5]);
        env.m_Offset = Vector2f(matrix[12], matrix[13]);
        m_SavedProperties.m_TexEnvs.emplace(entry.first, env);
    }
    defaults->Release();
}

// Must run whenever m_ShaderKeywords changes, since passes use the set and not the names.
void Material::UpdateKeywordSet()
{
    m_ShaderKeywordSet.Reset();
    for (const std::string& name : m_ShaderKeywords)
        m_ShaderKeywordSet.Enable(ShaderKeywordMap::GetOrCreate(name.c_str()));
}

void Material::SetShaderKeywords(const std::vector<std::string>& keywords)
{
    m_ShaderKeywords = keywords;
    UpdateKeywordSet();
}

// Runs a pass function with this material's keywords added to the global ones. A missing sheet is
// built inside the scope, so the shader work it causes sees the same keywords, and the function
// can rely on m_Properties being set.
template<class Apply>
const ChannelAssigns* Material::WithKeywords(Apply apply)
{
    KeywordScope scope(m_ShaderKeywordSet);
    if (m_Properties == nullptr)
        BuildProperties();
    return apply();
}

const ChannelAssigns* Material::SetPass(int pass, int subShader)
{
    return WithKeywords([&]() -> const ChannelAssigns* {
        // Cleared inside the callback, after any build, because the pass is about to use the
        // current values.
        m_PropertiesChanged = false;
        Shader* shader = GetShader();
        return shader != nullptr ? shader->SetPass(subShader, pass, m_Properties) : nullptr;
    });
}

// Draws with another shader but this material's sheet and keywords. The changed flag is left alone
// in that case; only the material's own shader takes the SetPass route that clears it.
const ChannelAssigns* Material::SetPassWithShader(int pass, Shader* shader, int subShader)
{
    if (shader == GetShader())
        return SetPass(pass, subShader);
    return WithKeywords([&]() -> const ChannelAssigns* {
        return shader != nullptr ? shader->SetPass(subShader, pass, m_Properties) : nullptr;
    });
}

const ChannelAssigns* Material::SetShadowCasterPass(Shader* shader, int subShader)
{
    return WithKeywords([&]() -> const ChannelAssigns* {
        return shader != nullptr ? shader->SetShadowCasterPass(subShader, m_Properties) : nullptr;
    });
}

const ChannelAssigns* Material::SetShadowCollectorPass(Shader* shader, int subShader)
{
    return WithKeywords([&]() -> const ChannelAssigns* {
        return shader != nullptr ? shader->SetShadowCollectorPass(subShader, m_Properties) : nullptr;
    });
}

// The saved value changes only if the property already has an entry. Any other ID reaches the
// sheet alone and lasts until the sheet is rebuilt. The other setters with a saved map follow the
// same rule.
void Material::SetFloat(int id, float value)
{
    Prismal::PropertySheet& sheet = GetProperties();
    m_PropertiesChanged = true;
    auto saved = m_SavedProperties.m_Floats.find(id);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    sheet.SetFloat(id, value);
}

float Material::GetFloat(int id)
{
    return GetProperties().GetFloat(id);
}

void Material::SetColor(int id, const ColorRGBAf& color)
{
    Prismal::PropertySheet& sheet = GetProperties();
    m_PropertiesChanged = true;
    // The saved colour keeps the value as given and only the sheet gets the converted one; saving
    // the converted colour would convert it again at the next build.
    auto saved = m_SavedProperties.m_Colors.find(id);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    const ColorRGBAf converted = ToSheetColor(id, color);
    sheet.SetVector(id, converted.r, converted.g, converted.b, converted.a);
}

void Material::SetColorComponent(int id, int index, float value)
{
    if (index < 0 || index > 3)
    {
        ErrorString(Format("Material::SetColorComponent: component index %d is out of range", index));
        return;
    }
    Prismal::PropertySheet& sheet = GetProperties();
    m_PropertiesChanged = true;
    auto saved = m_SavedProperties.m_Colors.find(id);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second.GetPtr()[index] = value;
    // Index 3 is alpha, which is stored as given in either colour space.
    const bool convert = index < 3 && GetActiveColorSpace() == kColorSpaceLinear && sheet.IsColorTag(id);
    sheet.SetVectorComponent(id, index, convert ? GammaToLinear(value) : value);
}

ColorRGBAf Material::GetColor(int id)
{
    Prismal::PropertySheet& sheet = GetProperties();
    if (!sheet.Vectors().count(id))
        return ColorRGBAf(0, 0, 0, 0);
    const Vector4f v = sheet.GetVector(id);
    if (GetActiveColorSpace() != kColorSpaceLinear || !sheet.IsColorTag(id))
        return ColorRGBAf(v.x, v.y, v.z, v.w);
    return ColorRGBAf(LinearToGamma(v.x), LinearToGamma(v.y), LinearToGamma(v.z), v.w);
}

// Matrices have no saved map, so they live in the sheet only and must be set again after a
// rebuild.
void Material::SetMatrix(int id, const float values[16])
{
    Prismal::PropertySheet& sheet = GetProperties();
    m_PropertiesChanged = true;
    sheet.SetArray(id, 16, values);
}

void Material::SetTexture(int id, int textureInstanceID)
{
    Prismal::PropertySheet& sheet = GetProperties();
    m_PropertiesChanged = true;
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = TextureReference(textureInstanceID);
    Prismal::TextureDescription description;
    sheet.SetTexture(id, DescribeTexture(textureInstanceID, description) ? &description : nullptr);
}

// Answers from the saved entry and never builds the sheet; 0 means no entry or no texture.
int Material::GetTextureInstanceID(int id) const
{
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Texture.GetInstanceID() : 0;
}

Object* Material::GetTexture(int id) const
{
    return ResolveInstanceID(GetTextureInstanceID(id));
}

void Material::SetTextureOffset(int id, float x, float y)
{
    Prismal::PropertySheet& sheet = GetProperties();
    m_PropertiesChanged = true;
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = Vector2f(x, y);
    sheet.SetTextureOffset(id, x, y);
}

void Material::SetTextureScale(int id, float x, float y)
{
    Prismal::PropertySheet& sheet = GetProperties();
    m_PropertiesChanged = true;
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = Vector2f(x, y);
    sheet.SetTextureScale(id, x, y);
}

void Material::SetTextureRotation(int id, float degrees)
{
    Prismal::PropertySheet& sheet = GetProperties();
    m_PropertiesChanged = true;
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Rotation = degrees;
    sheet.SetTextureRotation(id, degrees);
}

// Indices run in pairs: 0 and 1 are scale x and y, 2 and 3 offset, 4 and 5 pivot. Index 3, for
// example, gives 3 / 2 = 1 for the offset and an odd remainder for y.
void Material::SetTextureComponent(int id, int index, float value)
{
    if (index < 0 || index > 5)
    {
        ErrorString(Format("Material::SetTextureComponent: component index %d is out of range", index));
        return;
    }
    Prismal::PropertySheet& sheet = GetProperties();
    m_PropertiesChanged = true;
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        Vector2f* parts[3] = {&saved->second.m_Scale, &saved->second.m_Offset, &saved->second.m_Pivot};
        Vector2f& part = *parts[index / 2];
        (index % 2 == 0 ? part.x : part.y) = value;
    }
    sheet.SetTextureComponent(id, index, value);
}

// Reads the scale from the sheet, building it if needed; a property without a texture environment
// reports the neutral scale (1, 1).
Vector2f Material::GetTextureScale(int id)
{
    Prismal::TexEnv* env = GetProperties().FindTexEnv(id);
    return env != nullptr ? Vector2f(env->scale[0], env->scale[1]) : Vector2f(1, 1);
}

bool Material::HasProperty(int id)
{
    return GetProperties().HasProperty(id);
}
