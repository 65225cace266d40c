// MonoScript: the asset that stands for one script class (class name, namespace, assembly and
// execution order) and owns the method cache built for that class each time it is awakened.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/TextAsset.h"

class MonoScriptCache;

class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset, 115, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    MonoScript(MemoryLabel label, ObjectCreationMode mode);
    ~MonoScript() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    // Names the class, its namespace and its assembly's display name.
    void Init(MonoClass* klass);
    // Finds the class by assembly, namespace and name and builds a new cache for it.
    void Rebuild();
    void SetCache(MonoClass* klass);

    MonoClass* GetClass() const;
    // The cache's script type code (MonoScriptType), -1 without cache.
    int GetScriptType() const;
    // The current cache (no reference is taken), or null.
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    const std::string& GetScriptClassName() const override { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    // "Namespace.Class", or the class name alone in the global namespace.
    std::string GetScriptFullClassName() const;
    bool IsEditorScript() const { return m_IsEditorScript; }

    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }

    // Sets the names directly (data files and tests name classes without a runtime class).
    void SetClassIdentity(const std::string& className, const std::string& nameSpace, const std::string& assemblyName);

private:
    void ReleaseCache();

    int32_t m_ExecutionOrder = 0;
    uint32_t m_PropertiesHash = 0;
    MonoScriptCache* m_ScriptCache = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;
    // The threaded awake could not attach to the runtime; the main thread builds the cache.
    bool m_RebuildOnMainThread = false;
};

// A script made at run time for a class that has none (a component added by managed type): a
// runtime instance ID, Reset, Init, registration with the scripting manager, then awake mode 4.
MonoScript* CreateMonoScriptForClass(MonoClass* klass);

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    // The text asset's script text and path are not part of a script.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kNotEditableMask);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kNotEditableMask);
    transfer.Transfer(m_ClassName, "m_ClassName", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_Namespace, "m_Namespace", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHideInEditorMask);
}
