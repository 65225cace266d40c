// Material: the asset a renderer draws with: a shader, keyword names and the saved values of the
// shader's properties, from which it builds a property sheet on demand and applies shader passes.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Vector2.h"

#include <map>
#include <string>
#include <vector>

class ChannelAssigns;
namespace Prismal
{
class PropertySheet;
struct TextureDescription;
} // namespace Prismal

// Textures are not engine classes yet: a texture reference keeps its class name for the file
// format, and what a texture gives a property comes through the texture query below.
struct TextureClassTag
{
    static const char* GetClassStringStatic() { return "Texture"; }
    static int GetClassIDStatic() { return 27; }
};
typedef PPtr<TextureClassTag> TextureReference;
// Fills the description of the texture with that instance ID; false when there is none.
typedef bool (*MaterialTextureQuery)(int instanceID, Prismal::TextureDescription& description);
void SetMaterialTextureQuery(MaterialTextureQuery query);
MaterialTextureQuery GetMaterialTextureQuery();
class Material;
// A procedural material's own clone (with its inputs), before the material-level copy; installed
// where procedural materials exist, null otherwise.
typedef Material* (*ProceduralMaterialCloneFunction)(Material& source);
void SetProceduralMaterialCloneFunction(ProceduralMaterialCloneFunction function);

// A saved texture property: its placement and texture. Pivot and rotation are not saved.
struct MirelTexEnv
{
    TextureReference m_Texture;
    Vector2f m_Scale = Vector2f(1, 1);
    Vector2f m_Offset = Vector2f(0, 0);
    Vector2f m_Pivot = Vector2f(0, 0);
    float m_Rotation = 0;

    static const char* GetTypeString() { return "MirelTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale", 0x200000);
        transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    }
};

// A property name as files hold it: its text, converted to an ID when read.
struct SerializedPropertyName
{
    std::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(name, "name"); }
};

template<class Value>
struct SavedPropertyPair
{
    SerializedPropertyName first;
    Value second{};
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
// The pairs of one saved map as they stream, under the type name of a map.
template<class Value>
struct SavedPropertyPairs : std::vector<SavedPropertyPair<Value>>
{
};
template<class Value>
struct ContainerTraits<SavedPropertyPairs<Value>>
{
    enum { kIsContainer = 1, kIsSet = 0 };
    typedef SavedPropertyPair<Value> Element;
    static const char* Name() { return "map"; }
};

// The saved values: textures, floats and colours (vectors too, as the user set them).
struct MirelPropertySheet
{
    typedef std::map<int, MirelTexEnv> TexEnvMap;
    typedef std::map<int, float> FloatMap;
    typedef std::map<int, ColorRGBAf> ColorMap;
    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "MirelPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject, 21, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    size_t GetRuntimeMemorySize() const override;

    static Material* CreateMaterial(Shader* shader, int hideFlags);
    static Material* GetDefault();
    // The renderer's own copy (" (Instance)"); rendererID identifies the renderer.
    static Material* GetInstantiatedMaterial(Material* material, int rendererID, bool allowWithoutPlaying);

    void SetShader(Shader* shader);
    // The shader, or the default shader when it names none.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderReference() const { return m_Shader; }
    int GetPassCount();
    int GetActualRenderQueue();
    void SetCustomRenderQueue(int queue);
    int GetRawRenderQueue() const { return m_RenderQueue; }
    void BuildProperties();
    // The built sheet, built first when missing.
    Prismal::PropertySheet& GetProperties();
    bool HasBuiltProperties() const { return m_Properties != nullptr; }

    const ChannelAssigns* SetPass(int pass, int subShader = 0);
    const ChannelAssigns* SetPassWithShader(int pass, Shader* shader, int subShader);
    const ChannelAssigns* SetShadowCasterPass(Shader* shader, int subShader);
    const ChannelAssigns* SetShadowCollectorPass(Shader* shader, int subShader);

    void SetFloat(int id, float value);
    float GetFloat(int id);
    void SetColor(int id, const ColorRGBAf& color);
    void SetColorComponent(int id, int index, float value);
    ColorRGBAf GetColor(int id);
    void SetMatrix(int id, const float values[16]);
    // The texture object by instance ID (0: none).
    void SetTexture(int id, int textureInstanceID);
    int GetTextureInstanceID(int id) const;
    Object* GetTexture(int id) const;
    void SetTextureOffset(int id, float x, float y);
    void SetTextureScale(int id, float x, float y);
    void SetTextureRotation(int id, float degrees);
    void SetTextureComponent(int id, int index, float value);
    Vector2f GetTextureScale(int id);
    bool HasProperty(int id);

    void SetShaderKeywords(const std::vector<std::string>& keywords);
    const std::vector<std::string>& GetShaderKeywords() const { return m_ShaderKeywords; }
    const ShaderKeywordSet& GetShaderKeywordSet() const { return m_ShaderKeywordSet; }

    bool ArePropertiesChanged() const { return m_PropertiesChanged; }
    void ClearPropertiesChanged() { m_PropertiesChanged = false; }
    void MarkPropertiesChanged() { m_PropertiesChanged = true; }
    int GetOwnerRenderer() const { return m_OwnerRenderer; }
    MirelPropertySheet& GetSavedProperties() { return m_SavedProperties; }

    // Gamma-to-linear of one colour channel and back (IEC 61966-2-1); alpha is never converted.
    static float GammaToLinear(float value);
    static float LinearToGamma(float value);

private:
    void AddShaderDefaults();
    void ApplySavedProperties();
    void UpdateKeywordSet();
    void ReleaseProperties();
    void JoinShaderUsers();
    ColorRGBAf ToSheetColor(int id, const ColorRGBAf& color) const;
    template<class Apply>
    const ChannelAssigns* WithKeywords(Apply apply);

    PPtr<Shader> m_Shader;
    std::vector<std::string> m_ShaderKeywords;
    MirelPropertySheet m_SavedProperties;

    Prismal::PropertySheet* m_Properties = nullptr; // one reference held; null until built
    bool m_PropertiesChanged = false;
    int m_RenderQueue = 2000; // top bit: set by script, the queue is in the low 31 bits
    int m_OwnerRenderer = 0;
    ShaderKeywordSet m_ShaderKeywordSet;
    ListNode<Material> m_ShaderUserNode;
};

template<class TransferFunction>
void MirelPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    SavedPropertyPairs<MirelTexEnv> texEnvs;
    SavedPropertyPairs<float> floats;
    SavedPropertyPairs<ColorRGBAf> colors;
    if (!transfer.IsReading())
    {
        for (const auto& entry : m_TexEnvs)
            texEnvs.push_back({SerializedPropertyName{FastPropertyName::GetName(entry.first)}, entry.second});
        for (const auto& entry : m_Floats)
            floats.push_back({SerializedPropertyName{FastPropertyName::GetName(entry.first)}, entry.second});
        for (const auto& entry : m_Colors)
            colors.push_back({SerializedPropertyName{FastPropertyName::GetName(entry.first)}, entry.second});
    }
    transfer.Transfer(texEnvs, "m_TexEnvs");
    transfer.Transfer(floats, "m_Floats");
    transfer.Transfer(colors, "m_Colors");
    if (transfer.IsReading())
    {
        // Reading replaces each map; a name given twice keeps its first value.
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
        for (const auto& pair : texEnvs)
            m_TexEnvs.emplace(FastPropertyName::GetID(pair.first.name.c_str()), pair.second);
        for (const auto& pair : floats)
            m_Floats.emplace(FastPropertyName::GetID(pair.first.name.c_str()), pair.second);
        for (const auto& pair : colors)
            m_Colors.emplace(FastPropertyName::GetID(pair.first.name.c_str()), pair.second);
    }
    else if (transfer.IsReadingPPtr())
    {
        // A remap writes the texture references back in map order.
        auto pair = texEnvs.begin();
        for (auto& entry : m_TexEnvs)
            entry.second.m_Texture = (pair++)->second.m_Texture;
    }
}

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
