// MonoBehaviour: the component through which a managed script lives on a GameObject. It binds the
// component to its MonoScript, creates and connects the script instance, and turns the engine's
// life cycle and messages into script calls (Awake, OnEnable, Start once, Update, FixedUpdate,
// LateUpdate, OnDisable, OnDestroy, engine messages, calls by name and coroutines).
#pragma once

#include <memory>
#include <string>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/LinkedList.h"

class AudioCustomFilter;
class MonoBehaviour;
class MonoScriptCache;
struct ScriptingMethod;
namespace FMOD
{
class DSP;
}
struct Coroutine;
struct MessageData;

// Builds the managed argument of a collision message from the engine's record (the program's
// wiring installs the physics bindings' one; without one the scripts get null). Runs on the main thread only.
typedef MonoObject* (*CollisionToScriptingFunction)(const void* engineCollision);
void SetCollisionToScripting(CollisionToScriptingFunction function);
CollisionToScriptingFunction GetCollisionToScripting();

// The render manager's list of behaviours with an OnRenderObject method; filled by the program's
// wiring (rendering sits above scripting). Without it the message is not sent.
typedef void (*AddRenderObjectBehaviourFunction)(ListNode<MonoBehaviour>& node);
void SetAddRenderObjectBehaviourFunction(AddRenderObjectBehaviourFunction function);
AddRenderObjectBehaviourFunction GetAddRenderObjectBehaviourFunction();

// The GUI manager's list of scripts with an OnGUI method; installed by the GUI manager while it
// exists (the GUI sits above scripting). Without it no script gets GUI passes.
typedef void (*AddGUIScriptFunction)(ListNode<MonoBehaviour>& node);
void SetAddGUIScriptFunction(AddGUIScriptFunction function);
AddGUIScriptFunction GetAddGUIScriptFunction();

// What the audio module does for script audio filters; it installs these at registration, and
// without them no behaviour has a filter.
struct AudioFilterServices
{
    // The behaviour's new filter, or null when it cannot filter (no "OnAudioFilterRead", inactive).
    AudioCustomFilter* (*create)(MonoBehaviour& behaviour) = nullptr;
    void (*destroy)(AudioCustomFilter* filter) = nullptr;
    FMOD::DSP* (*getDSP)(AudioCustomFilter& filter, bool create) = nullptr;
    // The behaviour was enabled (created: its filter was made just now) or disabled.
    void (*setEnabled)(MonoBehaviour& behaviour, AudioCustomFilter& filter, bool enabled, bool created) = nullptr;
};
AudioFilterServices& GetAudioFilterServices();

// A camera's image-filter list, as a script with OnRenderImage joins and leaves it (rendering sits
// above scripting). The rendering module provides it; without it no script filters a camera.
struct ImageFilterHooks
{
    // Called when the behaviour becomes enabled and active; the provider checks for a Camera.
    void (*add)(MonoBehaviour& behaviour, bool transformsToLDR, bool afterOpaque) = nullptr;
    void (*remove)(MonoBehaviour& behaviour) = nullptr;
};
void SetImageFilterHooks(const ImageFilterHooks* hooks);
const ImageFilterHooks* GetImageFilterHooks();

class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, 114, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    MonoBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    // Registration: the post-initialise callback makes the class the handler of every engine
    // message that a script implements.
    static void PostInitializeClass();

    // The script's serialized fields, walked after the engine fields by Transfer; implemented
    // with the script-field serialisation and instantiated there for each visitor.
    template<class TransferFunction>
    void TransferScriptFields(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Runs the script's Reset method (outside play mode only).
    void SmartReset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptComponent() const override { return true; }
    uint32_t GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(DeactivateOperation mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Script and instance.
    void SetScript(MonoScript* script, MonoObject* instance = nullptr);
    MonoScript* GetScript() const { return m_Script.Get(); }
    PPtr<MonoScript> GetScriptPPtr() const { return m_Script; }
    void SetupScriptInstance(MonoObject* instance = nullptr);
    void ReleaseScriptInstance();
    MonoObject* GetInstance() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    MonoClass* GetClass() const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    ScriptingMethod* GetMethod(int slot) const;
    // The instance method of that name from the cache's name map; null without instance.
    ScriptingMethod* FindMethod(const char* name) const;

    // Calls.
    void CallUpdateMethod(int slot);
    // OnRenderObject, after any pending start-up calls, when the GameObject is active.
    void RenderObject();
    bool CallMethodInactive(ScriptingMethod* method);
    bool CallMethodInactiveByName(const char* name);
    void CallResetMethod();
    // Calls a method with no or one argument; a thrown exception goes to *exception.
    MonoObject* InvokeWithOptionalArgument(ScriptingMethod* method, MonoObject* argument, MonoObject** exception);
    // As above with the exception logged; an enumerator returned becomes a coroutine.
    Coroutine* InvokeMethodOrCoroutineChecked(ScriptingMethod* method, MonoObject* argument);
    Coroutine* HandleCoroutineReturnValue(ScriptingMethod* method, MonoObject* returned);
    // Main, then Start, once for the life of the instance.
    void CallDelayedStart();
    static void DelayedStartCall(Object* object, void* userData);

    // The image-filter call: the deferred start, then OnRenderImage(source, destination) with the
    // wrappers of both textures (null destination: the screen). False when the script has no
    // instance or the call threw; the first exception of a behaviour is logged, later ones are not,
    // since a broken filter would otherwise log every frame.
    bool RenderImageFilter(Object* source, Object* destination);

    // Delayed invocation by name.
    // False (nothing scheduled) for a repeat rate that is neither 0 nor above 0.00001.
    bool InvokeDelayed(const std::string& methodName, float delay, float repeatRate);
    void CancelInvoke(const std::string& methodName);
    void CancelAllInvokes();
    bool IsInvoking(const std::string& methodName) const;
    bool IsInvokingAny() const;

    // Coroutines.
    Coroutine* CreateCoroutine(MonoObject* enumerator, ScriptingMethod* startedFrom);
    MonoObject* StartCoroutineByName(const char* methodName, MonoObject* argument);
    MonoObject* StartCoroutineFromEnumerator(MonoObject* enumerator);
    void StopCoroutine(const char* methodName);
    void StopAllCoroutines();
    Coroutine* GetFirstCoroutine() const { return m_FirstCoroutine; }
    int GetCoroutineCount() const;

    // Script audio filters: the filter's DSP, making the filter when there is none, the script has
    // "OnAudioFilterRead" and the GameObject is active; null otherwise.
    FMOD::DSP* GetOrCreateAudioCustomFilter();
    // The DSP of an existing filter, or null.
    FMOD::DSP* GetAudioCustomFilterDSP() const;
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }

    // The managed array of component types the behaviour's class requires, or null.
    MonoArray* GetRequiredComponents() const;

    bool GetDidAwake() const { return m_DidAwake; }
    bool GetDidStart() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    // The script's control ids and keyboard scan, made on first request.
    ObjectGUIState& GetObjectGUIState();
    bool IsInGUIList() const { return m_GUINode.IsInList(); }

    // The coroutine list is intrusive; these keep it.
    void LinkCoroutine(Coroutine* coroutine);
    void UnlinkCoroutine(Coroutine* coroutine);

    // Held around a transfer of script fields: a thread other than the main thread (the loading
    // thread) is attached to the runtime for its duration. Allowed() is false when it could not
    // attach (every attach slot taken); the fields are then left alone and that is logged.
    class ScriptFieldsAttach
    {
    public:
        explicit ScriptFieldsAttach(const MonoBehaviour& behaviour);
        ~ScriptFieldsAttach();
        ScriptFieldsAttach(const ScriptFieldsAttach&) = delete;
        ScriptFieldsAttach& operator=(const ScriptFieldsAttach&) = delete;
        bool Allowed() const { return m_Allowed; }

    private:
        bool m_Allowed = true;
        bool m_Attached = false;
    };

private:
    void AddToBehaviourManagers();
    void RemoveNodesFromLists();
    // Gives the filter back before the script instance goes: its DSP waits for the mixer.
    void DestroyAudioCustomFilter();

    // What every per-frame call reads comes first, right after the base classes' fields (the
    // instance and the manager membership): with thousands of behaviours each call then touches
    // the fewest cache lines.
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
    bool m_ImageFilterFaultLogged = false;
    ScriptingMethod* const* m_Methods = nullptr;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    PPtr<MonoScript> m_Script;
    std::string m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    Coroutine* m_FirstCoroutine = nullptr;
    Coroutine* m_LastCoroutine = nullptr;
    AudioCustomFilter* m_AudioCustomFilter = nullptr; // owned, made and freed by the audio services
    ListNode<MonoBehaviour> m_RenderObjectNode{this};
    ListNode<MonoBehaviour> m_GUINode{this};
    std::unique_ptr<ObjectGUIState> m_ObjectGUIState; // null until the GUI first asks
};

// The managed array of System.Type that AttributeHelperEngine.GetRequiredComponents gives for the
// class (null class: null), or null when the class requires nothing.
MonoArray* GetRequiredComponentsFromAttributes(MonoClass* klass);

// Engine message delivery to a script (the handler registered for every message identifier).
void MonoBehaviourHandleNotificationMessage(Object* receiver, int messageIndex, MessageData& data);
bool MonoBehaviourCanHandleNotificationMessage(Object* receiver, int messageIndex, MessageData& data);

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
    transfer.Align();
    ScriptFieldsAttach attach(*this);
    if (attach.Allowed())
        TransferScriptFields(transfer);
}
