// Starts and stops the embedded managed runtime, and owns the loaded script assemblies: every
// lookup of a managed class by name, by assembly or by engine class ID goes through it.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingMethodFactory_Mono.h"
#include "Runtime/Scripting/ScriptingMethodRegistry.h"
#include "Runtime/Scripting/ScriptingTypeRegistry.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The managed classes and helper methods the host uses on every path, looked up once per load.
struct CommonScriptingClasses
{
    MonoClass* engineObject = nullptr;
    MonoClass* component = nullptr;
    MonoClass* behaviour = nullptr;
    MonoClass* monoBehaviour = nullptr;
    MonoClass* scriptableObject = nullptr;
    MonoClass* yieldInstruction = nullptr;
    MonoClass* waitForSeconds = nullptr;
    MonoClass* waitForFixedUpdate = nullptr;
    MonoClass* waitForEndOfFrame = nullptr;
    MonoClass* coroutine = nullptr;
    MonoClass* asyncOperation = nullptr;
    MonoClass* www = nullptr; // null while the engine assembly has no WWW class
    MonoClass* enumerator = nullptr;
    MonoMethod* enumeratorMoveNext = nullptr;
    MonoMethod* enumeratorGetCurrent = nullptr;
    MonoClass* mirelException = nullptr;
    MonoMethod* invokeMember = nullptr;
    MonoMethod* invokeStatic = nullptr;
    MonoMethod* getRequiredComponents = nullptr;
    MonoMethod* checkIsEditorScript = nullptr;
    MonoMethod* extractStackTrace = nullptr;
    MonoMethod* extractStringFromExceptionInternal = nullptr;
    MonoMethod* postprocessStacktrace = nullptr;
    MonoMethod* setProjectFolder = nullptr;
    MonoMethod* doSendMouseEvents = nullptr;
    // The GUI's brackets around every OnGUI and the master event of its passes.
    MonoMethod* beginGUI = nullptr;
    MonoMethod* endGUI = nullptr;
    MonoMethod* endGUIFromException = nullptr;
    MonoMethod* makeMasterEventCurrent = nullptr;
    // Runs a GUI window's function with the window's layout cache and skin.
    MonoMethod* callWindowDelegate = nullptr;
    // The physics records that native code builds or fills.
    MonoClass* collision = nullptr;
    MonoClass* contactPoint = nullptr;
    MonoClass* raycastHit = nullptr;
    MonoClass* wheelHit = nullptr;
    // Attributes of OnRenderImage methods: run after the opaque queue; write an LDR picture.
    MonoClass* imageEffectOpaque = nullptr;
    MonoClass* imageEffectTransformsToLDR = nullptr;
};

class MonoManager : public ScriptingManager, public IScriptingTypeProvider
{
    DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager, 116, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    MonoManager(MemoryLabel label, ObjectCreationMode mode);
    // A manager made outside the loader (hosts that start the runtime themselves).
    MonoManager();
    ~MonoManager() override;

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }

    // Loads the assemblies that exist in "Managed" (ReloadAssembly of the available mask).
    void AwakeFromLoad(AwakeFromLoadMode mode = kDefaultAwakeFromLoad) override;
    // 0 loaded, 1 loaded but some selected assembly failed, 2 failed (no engine assembly).
    int ReloadAssembly(uint32_t mask);
    void LoadAssemblies(uint32_t mask);
    uint32_t GetAvailableAssemblyMask() const;
    void RebuildClassTables();
    void InitializeCommonClassesAndStackTrace();

    MonoClass* FindClassInAssemblies(const char* className, const char* nameSpace);
    MonoClass* GetEngineClass(const char* className, bool optional = false);
    MonoMethod* GetEngineMethod(const char* className, const char* methodName);
    MonoClass* GetScriptingClass(const char* className, const char* nameSpace, const char* assemblyName);
    int GetAssemblyIndex(const std::string& assemblyName) const;
    int GetAssemblyIndexForImage(MonoImage* image) const;
    MonoImage* GetImage(int index) const;

    // The managed class standing for the class ID: its own, else its nearest ancestor's.
    MonoClass* ClassIDToScriptingClass(int classID) const;
    // The class ID whose engine class has exactly this managed class's name; -1 when none.
    int ClassIDForScriptingClass(MonoClass* klass) const;
    // The managed class of namespace MirelEngine named like the engine class, when it derives
    // from baseClass (null: any).
    MonoClass* FindEngineScriptingClassForClassID(int classID, MonoClass* baseClass) const;
    // A new managed object of the class, its constructor not run; null for null.
    MonoObject* InstantiateClass(MonoClass* klass) const;
    MonoVTable* ClassIDToVTable(int classID) const;
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
    ScriptingTypeRegistry& GetScriptingTypeRegistry() { return m_TypeRegistry; }
    ScriptingMethodRegistry& GetScriptingMethodRegistry() { return m_MethodRegistry; }

    // IScriptingTypeProvider
    MonoClass* FindClass(const char* nameSpace, const char* name) override
    {
        return FindClassInAssemblies(name, nameSpace);
    }
    MonoClass* Provide(MonoClass* klass) override { return klass; }
    void Release(MonoClass*) override {}

private:
    void ClearClassTables();
    static void InstallRuntimeHooks();

    std::vector<MonoImage*> m_Images;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoVTable*> m_ClassVTables;
    std::vector<MonoClass*> m_ClassIDToClass;
    // Sorted by class handle.
    std::vector<std::pair<MonoClass*, int>> m_ClassIDMap;
    std::deque<std::string> m_SymbolData;
    CommonScriptingClasses m_CommonClasses;
    ScriptingMethodFactory_Mono m_MethodFactory;
    ScriptingTypeRegistry m_TypeRegistry;
    ScriptingMethodRegistry m_MethodRegistry;
};

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    std::vector<PPtr<MonoScript>> scripts;
    for (int instanceID : m_Scripts)
        scripts.push_back(PPtr<MonoScript>(instanceID));
    transfer.Transfer(scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    if (transfer.IsReadingPPtr())
    {
        m_Scripts.clear();
        for (const PPtr<MonoScript>& script : scripts)
            if (script.GetInstanceID() != 0)
                m_Scripts.insert(script.GetInstanceID());
    }
}

// The manager of game-manager slot 5; null before it exists.
MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();
// Stand-in for the game-manager slot until the managers are loaded from "mainData".
void SetMonoManager(MonoManager* manager);

bool InitializeMonoFromMain(const std::vector<std::string>& assemblyPaths, const std::string& configPath);
void CleanupMono();
// The player loop's mouse-message step: the engine assembly's SendMouseEvents.DoSendMouseEvents
// (mouseUsed 1 when the GUI used the mouse this frame); a script exception is logged.
void SendMouseEventsToScripts(int mouseUsed, int skipRenderTextureCameras);
MonoDomain* GetScriptingRootDomain();
bool IsPlatformAssemblyCallback(const char* path);

MonoClass* GetEngineScriptingClass(const char* className, bool optional = false);
MonoMethod* FindEngineClassMethod(const char* className, const char* methodName);
// A new managed object of the class registered for the class ID, its constructor not run.
MonoObject* InstantiateScriptingWrapperForClassID(int classID);

// Hooks of neighbouring subsystems. The internal calls are registered right after the root
// domain exists; the loading thread is drained and stopped before the assemblies change.
void SetRegisterInternalCallsCallback(void (*callback)());
void (*GetRegisterInternalCallsCallback())();
void SetStopLoadingThreadForReloadCallback(void (*callback)());
void (*GetStopLoadingThreadForReloadCallback())();
