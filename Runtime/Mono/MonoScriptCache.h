// The per-script method cache: the class's methods found once per awake of a script, one slot per
// fixed script message and per engine message, validated on the way, so that dispatch is one
// array index. Shared by reference count between a script and the behaviours that run it.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingMethod.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <atomic>
#include <cstring>
#include <map>
#include <string>

enum MonoScriptType
{
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeNotInitialized = -1,
    kScriptTypeNothingDerived = -2,
    kScriptTypeClassNotFound = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsGeneric = -6
};

// The fixed first slots of the method array.
enum MessageMethodSlot
{
    kUpdate = 0,
    kLateUpdate,
    kFixedUpdate,
    kAwake,
    kStart,
    kMain,
    kRenderObject,
    kAddToManager,       // OnEnable
    kRemoveFromManager,  // OnDisable
    kRemoveFromManagerInternal,
    kCoroutineStart,
    kCoroutineMain,
    kRenderImageFilter,
    kDrawGizmos,
    kGUI,
    kValidateProperties,
    kSerializeNetView,
    kNetworkInstantiate,
    kOnDestroy,
    kAudioFilterRead,
    kMessageMethodSlotCount
};

class MonoScriptCache
{
public:
    // A new cache with reference count 1. ownerInstanceID tags the builder's messages (0: none).
    static MonoScriptCache* Create(MonoClass* klass, bool isEditorScript, int ownerInstanceID);
    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // True when the method has exactly count parameters and each accepts its expected class.
    static bool CheckParameterTypes(MonoMethod* method, MonoClass* const* expected, const char* const* expectedNames,
                                    int count, int ownerInstanceID);

    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    const dynamic_array<ScriptingMethod*>& GetMethods() const { return m_Methods; }
    ScriptingMethod* GetMethod(int slot) const
    {
        return slot >= 0 && size_t(slot) < m_Methods.size() ? m_Methods[size_t(slot)] : nullptr;
    }
    // The first method of that name found on the class or its bases, or null.
    ScriptingMethod* FindMethod(const char* name) const;
    int GetReferenceCount() const { return m_ReferenceCount.load(); }

    static const char* GetMessageMethodName(int slot);

private:
    struct NameLess
    {
        bool operator()(const std::string& a, const std::string& b) const { return a < b; }
    };
    MonoScriptCache() = default;
    ~MonoScriptCache() = default;
    void Build(int ownerInstanceID);

    std::atomic<int> m_ReferenceCount{1};
    MonoClass* m_Class = nullptr;
    dynamic_array<ScriptingMethod*> m_Methods;
    std::map<std::string, ScriptingMethod*, NameLess> m_MethodNames;
    int m_ScriptType = kScriptTypeNotInitialized;
};
