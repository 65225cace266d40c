// Starts and stops the embedded managed runtime, and owns the loaded script assemblies: every
// lookup of a managed class by name, by assembly or by engine class ID goes through it.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingMethodFactory_Mono.h"
#include "Runtime/Scripting/ScriptingMethodRegistry.h"
#include "Runtime/Scripting/ScriptingTypeRegistry.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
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
    MonoClass* coroutine = nullptr;
    MonoClass* mirelException = nullptr;
    MonoMethod* invokeMember = nullptr;
    MonoMethod* invokeStatic = nullptr;
    MonoMethod* extractStackTrace = nullptr;
    MonoMethod* extractStringFromExceptionInternal = nullptr;
    MonoMethod* postprocessStacktrace = nullptr;
    MonoMethod* setProjectFolder = nullptr;
};

class MonoManager : public IScriptingTypeProvider
{
public:
    MonoManager();
    ~MonoManager() override;

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    // The instance ID that tags the script caches' messages; 0 while the manager is not an
    // engine object of its own.
    int GetInstanceID() const { return 0; }

    void AwakeFromLoad();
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

    MonoClass* ClassIDToScriptingClass(int classID) const;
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
    std::deque<std::string> m_SymbolData;
    CommonScriptingClasses m_CommonClasses;
    ScriptingMethodFactory_Mono m_MethodFactory;
    ScriptingTypeRegistry m_TypeRegistry;
    ScriptingMethodRegistry m_MethodRegistry;
};

// The manager of game-manager slot 5; null before it exists.
MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();
// Stand-in for the game-manager slot until the managers are loaded from "mainData".
void SetMonoManager(MonoManager* manager);

bool InitializeMonoFromMain(const std::vector<std::string>& assemblyPaths, const std::string& configPath);
void CleanupMono();
MonoDomain* GetScriptingRootDomain();
bool IsPlatformAssemblyCallback(const char* path);

MonoClass* GetEngineScriptingClass(const char* className, bool optional = false);
MonoMethod* FindEngineClassMethod(const char* className, const char* methodName);
// A new managed object of the class registered for the class ID, its constructor not run.
MonoObject* InstantiateScriptingWrapperForClassID(int classID);

// Hooks of neighbouring subsystems. The internal calls are registered right after the root
// domain exists; the loading thread is drained and stopped before the assemblies change.
void SetRegisterInternalCallsCallback(void (*callback)());
void SetStopLoadingThreadForReloadCallback(void (*callback)());
