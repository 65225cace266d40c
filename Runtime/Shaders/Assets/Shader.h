// Shader: the asset holding a shader's source text and its compiled runtime shader; falls back to
// the built-in magenta shader when the text cannot be used, keeps the materials that use it and
// answers pass-level questions for the renderers.
#pragma once

#include "External/prismal/Library/ParserErrors.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <vector>

class ChannelAssigns;
class Material;
namespace Prismal
{
class IntShader;
class Pass;
class PropertySheet;
} // namespace Prismal

class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset, 48, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    const char* GetName() const override;
    // Stores the source and compiles it; true when the result is not the default shader.
    bool SetText(const std::string& text) override;

    // Compiles `text`, falling back to the default compiled form; then PostParse.
    void Parse(const std::string& text);
    void PostParse();
    // Compiles the stored text when the compiled form was dropped.
    void EnsureCompiled();
    bool IsSupported() const;
    bool NeedsCompiling() const { return m_NeedsCompiling; }

    const ChannelAssigns* SetPass(int subShader, int pass, Prismal::PropertySheet* sheet);
    const ChannelAssigns* SetShadowCasterPass(int subShader, Prismal::PropertySheet* sheet);
    const ChannelAssigns* SetShadowCollectorPass(int subShader, Prismal::PropertySheet* sheet);
    bool CanCastShadows(int subShader) const;
    int GetActiveSubShaderIndex() const;
    int GetSubShaderWithTagValue(int tag, int value) const;
    int GetPassCount() const;
    int GetRenderQueue() const;
    Prismal::PropertySheet* MakeProperties() const;
    Prismal::IntShader* GetCompiledShader() const { return m_Compiled; }
    void UnloadDeviceResources();

    // Materials using this shader link themselves here.
    void AddUser(ListNode<Material>& link) { m_Users.push_back(link); }
    List<ListNode<Material>>& GetUsers() { return m_Users; }

    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }
    const Prismal::ParserErrors& GetMessages() const { return m_Messages; }

    // Mode 1: only the list (old names map to current ones); otherwise ScriptMapper::FindShader,
    // compiled when needed and, in mode 0, appended to the list.
    static Shader* FindShaderByName(const std::string& name, std::vector<Shader*>& list, int mode);
    // The default Shader object (magenta), created on first use.
    static Shader* GetDefault();
    static Prismal::IntShader* GetDefaultCompiled();
    // Recompiles every shader (after the device's resources were recreated).
    static void ReloadAllShaders();
    // Shutdown: the default compiled form, then the shader system's globals.
    static void UnloadDefaultShader();
    // Deletes the default compiled form, which holds the device's state objects; it is compiled
    // again on next use (after the device was replaced).
    static void DeleteDefaultCompiled();
    // The name of the shader being compiled (for messages); the builder sets it once parsed.
    static const std::string& GetCurrentShaderName();
    static void SetCurrentShaderName(const std::string& name);
    // The source of the default (magenta) shader.
    static const char* GetDefaultShaderSource();
    // Graphics start: the globals and the default shader; false when the default shader has errors.
    static bool CreateDefaultShader();

private:
    void ForgetShadowPasses();
    void SetCompiled(Prismal::IntShader* compiled);
    bool IsSourceTrusted() const;

    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;

    Prismal::IntShader* m_Compiled = nullptr; // owned unless it is the shared default
    Prismal::Pass* m_ShadowCasterPass = nullptr;
    Prismal::Pass* m_ShadowCollectorPass = nullptr;
    List<ListNode<Material>> m_Users;
    std::string m_ShaderName;
    bool m_NeedsCompiling = false;
    Prismal::ParserErrors m_Messages; // of the last compile
    ListNode<Shader> m_AllShadersNode;
};

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}
