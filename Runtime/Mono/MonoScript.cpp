/*
 * Turns the names stored in a script asset into a runtime class and a method cache for that class.
 * Both awake paths end in Rebuild, which looks the class up through the manager by those names and
 * passes the result to SetCache. A script created from a live class has its names filled by Init
 * first, then takes the same lookup path.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Utilities/Thread.h"

namespace
{
// Awake-mode bits of a script loaded from a file: 1 loaded, 2 the threaded awake already ran.
const int kAwakeThreadedDone = 2;
}

MonoScript::MonoScript(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode)
{
}

MonoScript::~MonoScript()
{
    // Gives up this script's reference alone; a cache that others have retained outlives the
    // script.
    ReleaseCache();
}

void MonoScript::ReleaseCache()
{
    if (m_ScriptCache)
        m_ScriptCache->Release();
    m_ScriptCache = nullptr;
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Mode 1 builds the cache here; mode 3 has bit 2 set, so the threaded awake's cache is kept
    // unless that awake had to defer the work.
    if (!(int(mode) & kAwakeThreadedDone) || m_RebuildOnMainThread)
        Rebuild();
    m_RebuildOnMainThread = false;
}

void MonoScript::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    m_RebuildOnMainThread = false;
    // The main thread, or a thread that already has a current domain, can use the runtime without
    // attaching.
    if (CurrentThreadIsMainThread() || mono_domain_get())
    {
        Rebuild();
        return;
    }
    // The loading thread calls into the runtime only while attached. Without a free attach slot
    // the cache is built by the main thread's awake instead.
    ScopedScriptingThreadAttach attach(GetScriptingRootDomain());
    if (attach.IsAttached())
        Rebuild();
    else
        m_RebuildOnMainThread = true;
}

void MonoScript::Init(MonoClass* klass)
{
    if (!klass)
        return;
    m_ClassName = mono_class_get_name(klass);
    m_Namespace = mono_class_get_namespace(klass);
    m_PropertiesHash = 0;
    m_IsEditorScript = false;
    MonoImage* image = mono_class_get_image(klass);
    MonoAssembly* assembly = image ? mono_image_get_assembly(image) : nullptr;
    // Without an assembly the new class name and namespace stay set, while m_AssemblyName keeps
    // its former value.
    if (!assembly)
        return;
    MonoAssemblyName* name = mono_assembly_get_name(assembly);
    if (!name)
        return;
    // The display name as the runtime formats it ("%s, Version=%d.%d.%d.%d, Culture=%s,
    // PublicKeyToken=%s%s").
    if (char* text = mono_stringify_assembly_name(name))
    {
        // The runtime allocated the text, so it is copied before mono_free.
        m_AssemblyName = text;
        mono_free(text);
    }
}

void MonoScript::SetClassIdentity(const std::string& className, const std::string& nameSpace,
                                  const std::string& assemblyName)
{
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
}

void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetScriptingClass(m_ClassName.c_str(), m_Namespace.c_str(),
                                                            m_AssemblyName.c_str())
                               : nullptr;
    // A failed lookup still yields a cache, so GetScriptType then reports kScriptTypeClassNotFound
    // rather than kScriptTypeNotInitialized.
    SetCache(klass);
}

void MonoScript::SetCache(MonoClass* klass)
{
    ReleaseCache();
    // Create hands over a cache with count 1, which becomes this script's reference, so no Retain
    // follows.
    m_ScriptCache = MonoScriptCache::Create(klass, m_IsEditorScript, GetInstanceID());
}

MonoClass* MonoScript::GetClass() const
{
    return m_ScriptCache ? m_ScriptCache->GetClass() : nullptr;
}

int MonoScript::GetScriptType() const
{
    return m_ScriptCache ? m_ScriptCache->GetScriptType() : kScriptTypeNotInitialized;
}

std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

MonoScript* CreateMonoScriptForClass(MonoClass* klass)
{
    void* memory = AllocateObjectMemory(sizeof(MonoScript), kMemBaseObject);
    if (!memory)
        return nullptr;
    MonoScript* script = new (memory) MonoScript(kMemBaseObject, kCreateObjectDefault);
    // The ID comes first because building the cache passes it on as the owner of logged errors.
    Object::AssignRuntimeInstanceID(script);
    script->Reset();
    // Must precede the awake, whose Rebuild finds the class by the names stored here.
    script->Init(klass);
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->RegisterScript(script);
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}
