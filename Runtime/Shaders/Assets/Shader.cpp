/*
 * Turns shader source text into a compiled form that renderers can apply, and puts a shared
 * magenta default form in place of a text that cannot be used. Loading or setting a text leads to
 * Parse and then PostParse; without a graphics device the text is only stored and flagged, and
 * EnsureCompiled does the work later. Shaders share the default form by pointer, so code that
 * replaces or deletes a form must first tell it from an owned one. A list of all shaders lets a
 * reload or shutdown reach each affected shader.
 */
#include "Runtime/Shaders/Assets/Shader.h"

#include "External/prismal/Library/ShaderParserInterm.h"
#include "External/prismal/Runtime/IntShader.h"
#include "External/prismal/Runtime/Pass.h"
#include "External/prismal/Runtime/ShaderBuilder.h"
#include "External/prismal/Runtime/SubShader.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Draws magenta without culling; shared by the default Shader object and every unusable shader.
const char kDefaultShaderSource[] =
    "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off SetTexture[_Dummy] { "
    "constantColor (1,0,1,1) combine constant }}}\t \n}";
static_assert(sizeof(kDefaultShaderSource) - 1 == 150, "the default shader source is 150 characters");

// Deleted only by DeleteDefaultCompiled, which first takes it away from the shaders that point to
// it.
Prismal::IntShader* g_DefaultCompiled = nullptr;
Shader* g_DefaultShader = nullptr;
std::string g_CurrentShaderName;
bool g_DefaultCompileTried = false;

// A function-local static exists as soon as the first shader registers itself, whatever the order
// in which global objects are constructed.
List<ListNode<Shader>>& AllShaders()
{
    static List<ListNode<Shader>> shaders;
    return shaders;
}

// The fallback value lets ParseShaderName run the parser while there is no device to ask.
int GraphicsApi()
{
    return IsGfxDeviceValid() ? int(GetGfxDevice().GetRenderer()) : int(kGfxRendererOpenGLES20);
}

// The device and the shader system must exist before anything compiles; tools that only store
// shader texts (the data builder) have no device.
bool CanCompile()
{
    return IsGfxDeviceValid();
}

// The shader name of a source as the parser reads it, without building (no device needed).
std::string ParseShaderName(const std::string& text)
{
    // The messages are dropped here. A text without a parse tree gives an empty name, and GetName
    // then returns the asset's own name.
    Prismal::ParserErrors messages;
    Prismal::ParserShaderPtr tree = Prismal::ParseShaderSource(text.c_str(), text.size(), GraphicsApi(), messages);
    return tree ? tree->name : std::string();
}

// Old built-in names and the names that replaced them.
struct OldShaderName
{
    const char* oldName;
    const char* currentName;
};
// Names are compared exactly, so the leading space of entries such as " Glossy" is part of the old
// name.
const OldShaderName kOldShaderNames[] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
};

// Saves the current shader name and puts it back, around compiling another shader.
struct CurrentShaderNameScope
{
    std::string saved = g_CurrentShaderName;
    ~CurrentShaderNameScope() { g_CurrentShaderName = saved; }
};
} // namespace

// Makes one step through the table and does not look up the result again: "Alpha/Glossy" gives
// "Transparent/Specular". The returned text is a string literal, so callers need not copy or free
// it.
const char* GetCurrentNameOfOldShader(const std::string& name)
{
    for (const OldShaderName& entry : kOldShaderNames)
        if (name == entry.oldName)
            return entry.currentName;
    return nullptr;
}

// Starts on the default form, so the shader can already be used before it has a text. An object
// made off the main thread skips PostParse, and its shadow passes stay null until a later
// PostParse.
Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode), m_AllShadersNode(this)
{
    Prismal::InitializeShaderGlobals();
    m_Compiled = GetDefaultCompiled();
    AllShaders().push_back(m_AllShadersNode);
    if (mode != kCreateObjectFromNonMainThread)
        PostParse();
}

Shader::~Shader()
{
    // Clearing the global lets GetDefault create a new object instead of returning a deleted one.
    if (g_DefaultShader == this)
        g_DefaultShader = nullptr;
    SetCompiled(nullptr);
    // Materials keep their reference; they draw with the default shader from now on.
    m_Users.clear();
}

const char* Shader::GetDefaultShaderSource()
{
    return kDefaultShaderSource;
}

const std::string& Shader::GetCurrentShaderName()
{
    return g_CurrentShaderName;
}

void Shader::SetCurrentShaderName(const std::string& name)
{
    g_CurrentShaderName = name;
}

// Compiles the default source once and then returns the same pointer. The result is null without a
// device or after a failed compile, so callers must cope with null.
Prismal::IntShader* Shader::GetDefaultCompiled()
{
    if (g_DefaultCompiled == nullptr && !g_DefaultCompileTried && CanCompile())
    {
        // Set before parsing, so a failure is not retried on each call and a nested call returns
        // null instead of compiling again. DeleteDefaultCompiled resets it.
        g_DefaultCompileTried = true;
        Prismal::InitializeShaderGlobals();
        // This can run while another shader is being compiled, whose name must be back in place
        // afterwards.
        CurrentShaderNameScope scope;
        Prismal::ParserErrors messages;
        std::vector<Shader*> none;
        g_DefaultCompiled = Prismal::ParseShader(kDefaultShaderSource, sizeof(kDefaultShaderSource) - 1, none, true,
                                                 nullptr, messages, GraphicsApi());
        if (g_DefaultCompiled == nullptr || messages.HasErrors())
            ErrorString("Default Shader has errors! Something is wrong.");
        if (g_DefaultCompiled != nullptr)
            g_DefaultCompiled->ProcessTags();
    }
    return g_DefaultCompiled;
}

Shader* Shader::GetDefault()
{
    if (g_DefaultShader == nullptr)
    {
        g_DefaultShader = static_cast<Shader*>(Object::Produce(GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        if (g_DefaultShader != nullptr)
        {
            // These flags are what ScriptMapper::FindShaderExactly tests to prefer any other
            // shader of the same name. The name is set by hand because this object has no source
            // text to read it from.
            g_DefaultShader->SetHideFlags(kHideAndDontSave);
            g_DefaultShader->m_ShaderName = "Default";
        }
    }
    return g_DefaultShader;
}

bool Shader::CreateDefaultShader()
{
    Prismal::InitializeShaderGlobals();
    // A host without a graphics device (headless tools) has nothing to compile yet.
    const bool compiled = !CanCompile() || GetDefaultCompiled() != nullptr;
    return compiled && GetDefault() != nullptr;
}

// Deletes the old form only when this shader owns it. Do not pass the form already held, since it
// would be deleted and then stored. The cached shadow passes belong to the old form, so call
// ForgetShadowPasses as well while the shader stays in use.
void Shader::SetCompiled(Prismal::IntShader* compiled)
{
    if (m_Compiled != nullptr && m_Compiled != g_DefaultCompiled)
        delete m_Compiled;
    m_Compiled = compiled;
}

void Shader::ForgetShadowPasses()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
}

const char* Shader::GetName() const
{
    return !m_ShaderName.empty() ? m_ShaderName.c_str() : TextAsset::GetName();
}

// Answers false only for a persistent object whose file path has a memory stream. A missing
// manager or an object without a file identifier gives true.
bool Shader::IsSourceTrusted() const
{
    // Shader programs are compiled into this process by the GL driver, so only texts from our own
    // data files (or made at run time by our code) are compiled; a file opened from memory came
    // from a download.
    if (!IsPersistent())
        return true;
    PathNamePersistentManager* persistent = GetPersistentManager();
    int fileIndex = -1, localID = 0;
    if (persistent == nullptr || !persistent->InstanceIDToSerializedIdentifier(GetInstanceID(), fileIndex, localID))
        return true;
    return !persistent->HasMemoryStream(persistent->GetPathName(fileIndex));
}

// Ends in one of four ways: no text leaves the form alone, no device stores the name and sets the
// flag, a refused source gets the default form, and otherwise the text is compiled.
void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    TextAsset::AwakeFromLoad(mode);
    if (m_Script.empty())
        return; // made by code (the default shader among them): it keeps the default form
    if (!CanCompile())
    {
        // Without a device the text is only stored; the name still comes from the source.
        m_ShaderName = ParseShaderName(m_Script);
        m_NeedsCompiling = true;
        return;
    }
    if (!IsSourceTrusted())
    {
        m_ShaderName = ParseShaderName(m_Script);
        ErrorStringObject(Format("Shader '%s' comes from downloaded data and is not compiled", m_ShaderName.c_str()),
                          GetInstanceID());
        SetCompiled(GetDefaultCompiled());
        ForgetShadowPasses();
        return;
    }
    // PostParse must follow Parse, which leaves both cached shadow passes null.
    Parse(m_Script);
    PostParse();
}

// Drops the default form that the constructor put in and sets the flag, so EnsureCompiled knows
// that the text still has to be compiled. A form of the shader's own is kept.
void Shader::AwakeFromLoadThreaded()
{
    TextAsset::AwakeFromLoadThreaded();
    if (m_Compiled == g_DefaultCompiled)
    {
        m_Compiled = nullptr;
        ForgetShadowPasses();
        m_NeedsCompiling = true;
    }
}

// Without a device the result is false even for a good text, because nothing was compiled; the
// text is kept and compiled by a later EnsureCompiled.
bool Shader::SetText(const std::string& text)
{
    m_Script = text;
    ForgetShadowPasses();
    if (!CanCompile())
    {
        m_ShaderName = ParseShaderName(text);
        m_NeedsCompiling = true;
        return false;
    }
    Parse(text);
    PostParse();
    return IsSupported();
}

// Releases the old form first, then sets m_Compiled to the new form or to the default one, which
// may itself be null. The caller runs PostParse next.
void Shader::Parse(const std::string& text)
{
    m_NeedsCompiling = false;
    SetCompiled(nullptr);
    ForgetShadowPasses();
    if (!CanCompile())
    {
        m_NeedsCompiling = true;
        return;
    }
    m_Messages.clear();
    std::vector<Shader*> dependencies;
    // For a baked shader the stored dependencies are input to the parser, and those that no longer
    // resolve are left out. Otherwise the list starts empty and is read back after the parse.
    if (m_ShaderIsBaked)
        for (const PPtr<Shader>& dependency : m_Dependencies)
            if (Shader* shader = dependency.Get())
                dependencies.push_back(shader);
    Prismal::IntShader* compiled = nullptr;
    {
        CurrentShaderNameScope scope;
        // Cleared so that the name of an outer compile is not reported for this text; the scope
        // restores that name at the end of the block.
        g_CurrentShaderName.clear();
        Prismal::ParserShaderPtr tree;
        compiled = Prismal::ParseShader(text.c_str(), text.size(), dependencies, m_ShaderIsBaked, &tree, m_Messages,
                                        GraphicsApi());
        // A text that failed to parse still has the name the parser read before the error.
        m_ShaderName = tree ? tree->name : Prismal::GetCurrentShaderName();
    }
    // A baked shader keeps the dependencies it was loaded with, including those that did not
    // resolve just now.
    if (!m_ShaderIsBaked)
    {
        m_Dependencies.clear();
        for (Shader* shader : dependencies)
            m_Dependencies.push_back(PPtr<Shader>(shader));
    }
    for (const Prismal::ParserError& message : m_Messages.Items())
        PrintfConsole("Shader '%s': %s (line %d)\n", m_ShaderName.c_str(), message.message.c_str(), message.line);

    if (compiled != nullptr && compiled->subShaders.empty())
    {
        char buffer[255];
        // A long shader name is cut here: the message holds at most 254 characters and the
        // terminator.
        std::snprintf(buffer, sizeof(buffer), "No valid subshaders in '%s'.shader", m_ShaderName.c_str());
        ErrorStringObject(buffer, GetInstanceID());
        delete compiled;
        compiled = nullptr;
        // Plain assignment loses nothing, because SetCompiled(nullptr) above has already released
        // the old form and left the pointer null.
        m_Compiled = GetDefaultCompiled();
        return;
    }
    if (compiled == nullptr)
    {
        PrintfConsole("Unsupported: %s\n", m_ShaderName.c_str());
        m_Compiled = GetDefaultCompiled();
        return;
    }
    m_Compiled = compiled;
    // Without fixed function, an active sub-shader that has only shadow passes would draw nothing
    // visible. The first pass of the default form is put in front of its passes, so the object
    // shows up magenta.
    if (!GetGraphicsCaps().hasFixedFunction)
    {
        compiled->ProcessTags();
        Prismal::SubShader& active = compiled->GetActiveSubShader();
        Prismal::IntShader* fallback = GetDefaultCompiled();
        if (active.onlyShadowPasses && fallback != nullptr && fallback->GetSubShaderCount() > 0 &&
            !fallback->GetActiveSubShader().passes.empty())
        {
            PrintfConsole("Unsupported: %s\n", m_ShaderName.c_str());
            active.InsertPassFirst(fallback->GetActiveSubShader().passes[0]);
        }
    }
}

// Caches the shader-wide shadow passes, which point into m_Compiled and are valid only as long as
// that form. It must run again after each change of the form.
void Shader::PostParse()
{
    if (m_Compiled == nullptr)
        return;
    m_Compiled->ProcessTags();
    m_ShadowCasterPass = m_Compiled->FindPassWithLightMode(Prismal::kLightModeShadowCaster);
    m_ShadowCollectorPass = m_Compiled->FindPassWithLightMode(Prismal::kLightModeShadowCollector);
}

// Cheap to call before each use: it returns at once unless the flag is set. Without a device the
// flag stays set, so a later call tries again.
void Shader::EnsureCompiled()
{
    if (!m_NeedsCompiling || !CanCompile())
        return;
    if (!IsSourceTrusted())
    {
        // Clearing the flag keeps later calls from repeating this check.
        m_NeedsCompiling = false;
        m_Compiled = GetDefaultCompiled();
        return;
    }
    Parse(m_Script);
    PostParse();
}

// Does not compile anything, so a shader still waiting for its compile with no form counts as
// unsupported.
bool Shader::IsSupported() const
{
    return m_Compiled != nullptr && m_Compiled != g_DefaultCompiled;
}

const ChannelAssigns* Shader::SetPass(int subShader, int pass, Prismal::PropertySheet* sheet)
{
    // The form may have been dropped by a reload or not built yet, so it is made before the index
    // checks, which need its sub-shader and pass counts.
    EnsureCompiled();
    if (m_Compiled == nullptr || subShader < 0 || subShader >= m_Compiled->GetSubShaderCount())
        return nullptr;
    Prismal::SubShader& sub = m_Compiled->GetSubShader(subShader);
    if (pass < 0 || pass >= int(sub.passes.size()))
        return nullptr;
    return sub.passes[size_t(pass)]->ApplyPass(sheet);
}

// Prefers the sub-shader's own caster pass and falls back to the one PostParse found for the whole
// shader. Unlike SetPass it does not compile on demand, so a dropped form gives null.
const ChannelAssigns* Shader::SetShadowCasterPass(int subShader, Prismal::PropertySheet* sheet)
{
    if (m_Compiled == nullptr || subShader < 0 || subShader >= m_Compiled->GetSubShaderCount())
        return nullptr;
    Prismal::SubShader& sub = m_Compiled->GetSubShader(subShader);
    Prismal::Pass* pass = sub.shadowCasterPass != nullptr ? sub.shadowCasterPass : m_ShadowCasterPass;
    return pass != nullptr ? pass->ApplyPass(sheet) : nullptr;
}

// Chooses between the sub-shader's pass and the shader-wide one in the same way as
// SetShadowCasterPass.
const ChannelAssigns* Shader::SetShadowCollectorPass(int subShader, Prismal::PropertySheet* sheet)
{
    if (m_Compiled == nullptr || subShader < 0 || subShader >= m_Compiled->GetSubShaderCount())
        return nullptr;
    Prismal::SubShader& sub = m_Compiled->GetSubShader(subShader);
    Prismal::Pass* pass = sub.shadowCollectorPass != nullptr ? sub.shadowCollectorPass : m_ShadowCollectorPass;
    return pass != nullptr ? pass->ApplyPass(sheet) : nullptr;
}

// The sub-shader's castsShadows flag decides first: when it is false, an existing caster pass does
// not count. Otherwise this uses the same two passes as SetShadowCasterPass, so a true answer
// means there is one to apply.
bool Shader::CanCastShadows(int subShader) const
{
    if (m_Compiled == nullptr || subShader < 0 || subShader >= m_Compiled->GetSubShaderCount())
        return false;
    const Prismal::SubShader& sub = m_Compiled->GetSubShader(subShader);
    if (!sub.castsShadows)
        return false;
    return sub.shadowCasterPass != nullptr || m_ShadowCasterPass != nullptr;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_Compiled != nullptr ? m_Compiled->activeSubShader : 0;
}

// The lowest index wins when several sub-shaders carry the value; -1 means no match or no compiled
// form.
int Shader::GetSubShaderWithTagValue(int tag, int value) const
{
    if (m_Compiled == nullptr)
        return -1;
    for (int i = 0; i < m_Compiled->GetSubShaderCount(); ++i)
        if (m_Compiled->GetSubShader(i).GetTag(tag) == value)
            return i;
    return -1;
}

int Shader::GetPassCount() const
{
    // The count is checked first because there is no active sub-shader to ask in an empty form.
    if (m_Compiled == nullptr || m_Compiled->GetSubShaderCount() == 0)
        return 0;
    return m_Compiled->GetActiveSubShader().passCount;
}

int Shader::GetRenderQueue() const
{
    return m_Compiled != nullptr ? m_Compiled->queue : 2000;
}

// Gives a sheet even without a compiled form: a newly allocated one with no properties from a
// shader.
Prismal::PropertySheet* Shader::MakeProperties() const
{
    if (m_Compiled == nullptr)
        return MIREL_NEW(Prismal::PropertySheet, kMemShader)();
    return m_Compiled->MakeProperties();
}

// Leaves the shared default form alone, since other shaders may still draw with it.
void Shader::UnloadDeviceResources()
{
    if (m_Compiled != nullptr && m_Compiled != g_DefaultCompiled)
        m_Compiled->ReleaseDeviceResources();
}

// Mode 1 returns the first list entry that has either the given name or its current one:
// "Alpha/Diffuse" also matches "Transparent/Diffuse". The other modes ask the mapper, which tries
// the exact name among all its shaders before the current one.
Shader* Shader::FindShaderByName(const std::string& name, std::vector<Shader*>& list, int mode)
{
    CurrentShaderNameScope scope;
    if (mode == 1)
    {
        const char* current = GetCurrentNameOfOldShader(name);
        for (Shader* shader : list)
        {
            if (shader == nullptr)
                continue;
            // Compiling sets the shader's name from its source, so it has to come before the
            // comparison.
            shader->EnsureCompiled();
            const std::string shaderName = shader->GetName();
            if (shaderName == name || (current != nullptr && shaderName == current))
                return shader;
        }
        return nullptr;
    }
    ScriptMapper* mapper = GetScriptMapper();
    Shader* found = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    if (found == nullptr)
        return nullptr;
    found->EnsureCompiled();
    // The search keeps a shader that is named several times from being listed twice.
    if (mode == 0 && std::find(list.begin(), list.end(), found) == list.end())
        list.push_back(found);
    return found;
}

// Works in two rounds: all owned forms are dropped and flagged before any is compiled. A shader
// that FindShaderByName reaches during the second round is therefore compiled on the spot instead
// of handing out its old form, and its cleared flag makes the loop pass over it later.
void Shader::ReloadAllShaders()
{
    for (ListNode<Shader>& node : AllShaders())
    {
        Shader* shader = node.GetData();
        for (ListNode<Material>& user : shader->m_Users)
            user.GetData()->ClearPropertiesChanged();
        // A shader on the default form has nothing of its own to drop and is not flagged here.
        if (shader->m_Compiled != g_DefaultCompiled)
        {
            shader->SetCompiled(nullptr);
            shader->ForgetShadowPasses();
            shader->m_NeedsCompiling = true;
        }
    }
    // The default form holds device objects of the old context too.
    if (g_DefaultCompiled != nullptr)
        g_DefaultCompiled->ReleaseDeviceResources();
    for (ListNode<Shader>& node : AllShaders())
    {
        Shader* shader = node.GetData();
        if (shader != g_DefaultShader && shader->m_NeedsCompiling)
            shader->EnsureCompiled();
    }
}

void Shader::DeleteDefaultCompiled()
{
    // Pointers must be cleared before the delete. A shader that kept one would hold a dangling
    // pointer, and once g_DefaultCompiled is null SetCompiled would take the form for an owned one
    // and delete it again.
    for (ListNode<Shader>& node : AllShaders())
        if (node.GetData()->m_Compiled == g_DefaultCompiled)
        {
            node.GetData()->m_Compiled = nullptr;
            node.GetData()->ForgetShadowPasses();
            node.GetData()->m_NeedsCompiling = true;
        }
    delete g_DefaultCompiled;
    g_DefaultCompiled = nullptr;
    // Allows the next GetDefaultCompiled to compile again, even if the last try failed.
    g_DefaultCompileTried = false;
}

void Shader::UnloadDefaultShader()
{
    DeleteDefaultCompiled();
    g_DefaultShader = nullptr; // destroyed with every other object
    Prismal::CleanupShaderGlobals();
}
