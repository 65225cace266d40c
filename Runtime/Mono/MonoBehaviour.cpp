/*
 * Ties a native behaviour to its managed script instance: it creates or adopts the instance, binds
 * the script's methods to slots, and calls them for life-cycle events, updates, engine messages,
 * delayed invocations and coroutines. Awake runs once, from AwakeFromLoad or AddToManager; the
 * start methods run once, ahead of the first update or image filter call or from a queued call,
 * whichever comes first. Script code may destroy the behaviour while it runs, so methods save the
 * instance beforehand and test it with IsAlive before they touch members again. Coroutines hang in
 * a list on the behaviour, while their waits sit in the DelayedCallManager.
 */
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Awake-mode bit of an object read from a file.
const int kAwakeLoadedFromFile = 1;
// The deferred start may run in the frame-start, fixed-step or after-Update pass.
const int kDelayedStartMode = DelayedCallManager::kRunStartupFrame | DelayedCallManager::kRunFixedFrameRate |
                              DelayedCallManager::kRunDynamicFrameRate;
// Script constructors in progress on this thread.
thread_local int t_ScriptConstructorsInProgress = 0;

// Pass the instance that was read before the script call. Afterwards the behaviour itself may be
// gone, so a caller cannot ask `this` whether it still exists.
bool IsAlive(MonoObject* instance)
{
    // A destroyed behaviour disconnects its instance; the managed object itself stays reachable
    // from this native stack.
    return instance && ScriptingObjectGetCachedPtr(instance) != nullptr;
}

const CommonScriptingClasses* CommonClasses()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

DelayedCallManager* DelayedCalls()
{
    return static_cast<DelayedCallManager*>(GetGameManagerIfExists(kDelayedCallManager));
}

// With a null iterator, mono_signature_get_params gives the first parameter, or null for a method
// that has none.
MonoType* FirstParameterType(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    return signature ? mono_signature_get_params(signature, &iterator) : nullptr;
}

// Null for a void method, so the comparison in HandleCoroutineReturnValue cannot match it.
MonoClass* ReturnClass(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    MonoType* type = signature ? mono_signature_get_return_type(signature) : nullptr;
    return type && mono_type_get_type(type) != MONO_TYPE_VOID ? mono_class_from_mono_type(type) : nullptr;
}

// The value of a boxed number as a double, when it is a Single, Double or Int32.
bool ReadBoxedNumber(MonoObject* boxed, double* value)
{
    // Only value types may be unboxed: a string argument is refused here, not read.
    MonoClass* klass = mono_object_get_class(boxed);
    if (klass == mono_get_single_class())
        *value = *static_cast<float*>(mono_object_unbox(boxed));
    else if (klass == mono_get_double_class())
        *value = *static_cast<double*>(mono_object_unbox(boxed));
    else if (klass == mono_get_int32_class())
        *value = *static_cast<int32_t*>(mono_object_unbox(boxed));
    else
        return false;
    return true;
}

// `pointer` may point at one of the number fields of this same struct, so the struct must stay in
// place, uncopied, until the invocation has returned.
struct CoercedArgument
{
    void* pointer = nullptr;
    float singleValue = 0.0f;
    double doubleValue = 0.0;
    int32_t intValue = 0;
};

// The argument for a one-parameter method, or false when no rule accepts it.
bool CoerceArgument(MonoType* parameter, MonoObject* argument, CoercedArgument& out)
{
    const int typeCode = mono_type_get_type(parameter);
    MonoClass* parameterClass = mono_class_from_mono_type(parameter);
    MonoClass* argumentClass = mono_object_get_class(argument);
    // The type codes from Boolean to R8 are contiguous: Boolean, Char, the 8- to 64-bit integers,
    // then the two floating-point types.
    if (typeCode >= MONO_TYPE_BOOLEAN && typeCode <= MONO_TYPE_R8)
    {
        // An exact match needs no conversion: the method reads the value straight from the box,
        // which must therefore stay reachable during the call.
        if (argumentClass == parameterClass)
        {
            out.pointer = mono_object_unbox(argument);
            return true;
        }
        double number = 0.0;
        MonoClass* from = argumentClass;
        const bool isNumber = ReadBoxedNumber(argument, &number);
        if (!isNumber)
            return false;
        // Conversions exist just among Single, Double and Int32. A boxed Int32 7 for a Single
        // parameter passes through `number` as 7.0 and ends as 7.0f in singleValue; the same 7 for
        // a Byte parameter matches no case and is refused.
        if (typeCode == MONO_TYPE_R4 && (from == mono_get_double_class() || from == mono_get_int32_class()))
        {
            out.singleValue = float(number);
            out.pointer = &out.singleValue;
            return true;
        }
        if (typeCode == MONO_TYPE_R8 && (from == mono_get_single_class() || from == mono_get_int32_class()))
        {
            out.doubleValue = number;
            out.pointer = &out.doubleValue;
            return true;
        }
        // 2.9 becomes 2 and -2.9 becomes -2. The range test is written as a negated "less than" so
        // that NaN, which fails every comparison, is refused too instead of reaching the cast.
        if (typeCode == MONO_TYPE_I4 && (from == mono_get_single_class() || from == mono_get_double_class()))
        {
            // Truncated toward zero; values outside the int range are not representable.
            if (!(std::fabs(number) < 2147483648.0))
                return false;
            out.intValue = int32_t(number);
            out.pointer = &out.intValue;
            return true;
        }
        return false;
    }
    // Reference types travel as the object pointer itself, not unboxed. The pointer is set before
    // the type is checked, so it means something only when the result is true.
    if (typeCode == MONO_TYPE_STRING)
    {
        out.pointer = argument;
        return argumentClass == mono_get_string_class();
    }
    if (typeCode == MONO_TYPE_OBJECT)
    {
        out.pointer = argument;
        return true;
    }
    // Structs and enums need the very same class: a boxed Int32 is not taken for an enum
    // parameter.
    if (typeCode == MONO_TYPE_VALUETYPE)
    {
        if (argumentClass != parameterClass)
            return false;
        out.pointer = mono_object_unbox(argument);
        return true;
    }
    // The last argument, 0, leaves interfaces out of the check, so an object passed for an
    // interface parameter is refused here and goes to the reflection path in
    // InvokeWithOptionalArgument.
    if (typeCode == MONO_TYPE_CLASS)
    {
        out.pointer = argument;
        return mono_class_is_subclass_of(argumentClass, parameterClass, 0) != 0;
    }
    return false;
}

// Runs when an entry made by InvokeDelayed falls due. The method is looked up by name at each
// firing, and a name without a parameterless method is passed over silently.
void InvokeDelayedCallback(Object* object, void* userData)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object);
    if (behaviour && behaviour->GetInstance())
        behaviour->CallMethodInactiveByName(static_cast<const char*>(userData));
}

// Pairs with the strdup in InvokeDelayed, hence free and not delete.
void FreeNameCopy(void* userData)
{
    std::free(userData);
}

bool NameMatches(void* userData, void* cancelData)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(cancelData)) == 0;
}

// The user data is read as a Coroutine, so this matcher may be used only together with the
// ContinueCoroutine callback, as StopCoroutine does.
bool CoroutineMatchesName(void* userData, void* cancelData)
{
    return Coroutine::MatchesMethodName(static_cast<Coroutine*>(userData), static_cast<const char*>(cancelData));
}

// The bit of GetSupportedMessages for each engine message a script may handle.
struct SupportedMessageBit
{
    const char* name;
    uint32_t bit;
};
// Enter and Exit share bit 2, so either handler alone sets it. A script with OnCollisionExit and
// OnAnimatorIK gets 2 | 128 = 130.
const SupportedMessageBit kSupportedMessageBits[] = {
    {"OnCollisionStay", 1}, {"OnCollisionEnter", 2}, {"OnCollisionExit", 2},
    {"OnWillRenderObject", 16}, {"OnAnimatorMove", 64}, {"OnAnimatorIK", 128}};
}

MonoBehaviour::MonoBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this)
{
}

MonoBehaviour::~MonoBehaviour()
{
    // Outside the creation lock: releasing the filter waits for a mixer block in progress.
    DestroyAudioCustomFilter();
    // The instance may have been set up on the loading thread; wrappers connect under this lock.
    LockObjectCreation();
    // The filter is already gone, so the DestroyAudioCustomFilter call inside finds nothing and no
    // wait for the mixer happens under the lock.
    ReleaseScriptInstance();
    StopAllCoroutines();
    UnlockObjectCreation();
    // The nodes are members of this object; a list that still held one would point into freed
    // memory.
    RemoveNodesFromLists();
    while (Coroutine* coroutine = m_FirstCoroutine)
    {
        UnlinkCoroutine(coroutine);
        // A coroutine may outlive the behaviour while something else refers to it, so it must not
        // keep this pointer.
        coroutine->behaviour = nullptr;
    }
}

void MonoBehaviour::PostInitializeClass()
{
    // One pair of functions serves all messages; the message index they receive selects the
    // script's method.
    RegisterAllMessagesHandler(kClassID, &MonoBehaviourHandleNotificationMessage,
                               &MonoBehaviourCanHandleNotificationMessage);
}

// ---------------------------------------------------------------------------------------------
// Script and instance

MonoObject* MonoBehaviour::GetInstance() const
{
    return ToMono(GetCachedScriptingObject());
}

MonoClass* MonoBehaviour::GetClass() const
{
    return m_ScriptCache ? m_ScriptCache->GetClass() : nullptr;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    MonoScript* script = GetScript();
    return script ? script->GetScriptClassName() : std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    MonoScript* script = GetScript();
    return script ? script->GetScriptFullClassName() : std::string();
}

// m_Methods doubles as the "bound" mark. While it is null, during the script's constructor for
// instance, each slot reads as empty. When it is set, m_ScriptCache is set too, so the cache needs
// no test here.
ScriptingMethod* MonoBehaviour::GetMethod(int slot) const
{
    return m_Methods ? m_ScriptCache->GetMethod(slot) : nullptr;
}

// Finds methods by name, beyond the fixed slots, and does not wait for m_Methods to be bound.
ScriptingMethod* MonoBehaviour::FindMethod(const char* name) const
{
    if (!GetInstance() || !m_ScriptCache || !name)
        return nullptr;
    return m_ScriptCache->FindMethod(name);
}

void MonoBehaviour::SetScript(MonoScript* script, MonoObject* instance)
{
    const int instanceID = script ? script->GetInstanceID() : 0;
    // Scripts are compared by instance ID. Setting the same script again changes nothing, and an
    // `instance` passed along with it is not connected.
    if (instanceID == m_Script.GetInstanceID())
    {
        if (IsWorldPlaying() && instanceID == 0)
            WarningStringObject("The referenced script on this Behaviour is missing!", GetInstanceID());
        return;
    }
    m_Script = PPtr<MonoScript>(instanceID);
    // RemoveFromManager takes the nodes out and runs the old script's disable methods, so it has
    // to come while the old instance and its method table are still in place.
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        RemoveFromManager();
    SetupScriptInstance(instance);
    // Membership is read again because the disable methods and the new constructor are script code
    // and may have changed it.
    if (wasAdded && IsAddedToManager())
        AddToManager();
}

void MonoBehaviour::SetupScriptInstance(MonoObject* instance)
{
    // Drops the previous instance and cache first, so the method also serves to rebuild. Several
    // paths below return early, and after those the behaviour has no instance and m_Methods stays
    // null.
    ReleaseScriptInstance();
    // Also called on the loading thread while it reads the behaviour (see TransferScriptFields).
    MonoScript* script = dynamic_pptr_cast<MonoScript>(InstanceIDToObjectThreadSafe(m_Script.GetInstanceID()));
    int type = kScriptTypeNotInitialized;
    if (script)
    {
        // The reference taken here is given back in ReleaseScriptInstance. It is held even if no
        // instance can be made, so GetClass can still answer.
        m_ScriptCache = script->GetScriptCache();
        if (m_ScriptCache)
            m_ScriptCache->Retain();
        type = script->GetScriptType();
    }
    // Types 0 to 2 go on to get an instance. The others leave the behaviour without one, and the
    // reason is logged only while the world is playing.
    if (type < 0 || type > 2)
    {
        if (!IsWorldPlaying())
            return;
        const int id = GetInstanceID();
        if (!script)
            WarningStringObject("The referenced script on this Behaviour is missing!", id);
        else if (type == kScriptTypeNotInitialized)
            WarningStringObject(Format("The class in script file named '%s' is not yet initialized!",
                                       script->GetScriptClassName().c_str()), id);
        else if (type == kScriptTypeNothingDerived)
            WarningStringObject(Format("The class defined in the script file named '%s' is not derived from "
                                       "MonoBehaviour or ScriptableObject!", script->GetName()), id);
        else if (type == kScriptTypeClassNotFound)
            WarningStringObject(Format("The class defined in script file named '%s' does not match the file name!",
                                       script->GetName()), id);
        else if (type == kScriptTypeClassIsAbstract)
            WarningStringObject(Format("The class in script file named '%s' is abstract. Change script to be not "
                                       "abstract!", script->GetScriptClassName().c_str()), id);
        return;
    }

    if (instance)
    {
        // An instance handed in is adopted as it is: its constructor is not run from here.
        ConnectScriptingWrapperToObject(instance, this);
    }
    else
    {
        MonoClass* klass = m_ScriptCache->GetClass();
        MonoObject* created = klass && CheckThreadAttachedToScriptingRuntime() ? mono_object_new(mono_domain_get(), klass)
                                                                               : nullptr;
        if (!created)
        {
            if (IsWorldPlaying())
                WarningStringObject(Format("The script behaviour '%s' could not be instantiated!",
                                           script->GetScriptClassName().c_str()), GetInstanceID());
            return;
        }
        // Connected before the constructor runs, so that script code in the constructor already
        // finds its native object.
        ConnectScriptingWrapperToObject(created, this);
        ++t_ScriptConstructorsInProgress;
        MonoObject* exception = nullptr;
        ScriptingObjectCallDefaultConstructor(created, &exception);
        --t_ScriptConstructorsInProgress;
        // An exception in the constructor is logged but does not undo the setup: the instance
        // stays connected and its methods are bound below.
        if (exception)
            LogScriptingException(exception, GetInstanceID(), std::string());
    }
    // Bound last, so that slot calls such as Awake and Update cannot reach the script before its
    // constructor has finished. The pointer goes into the cache's own table and is valid only
    // while the reference to the cache is held.
    m_Methods = m_ScriptCache->GetMethods().data();
}

AudioFilterServices& GetAudioFilterServices()
{
    // One table for the whole process. A slot may be unset, so the code here tests each one before
    // it calls through it.
    static AudioFilterServices services;
    return services;
}

FMOD::DSP* MonoBehaviour::GetOrCreateAudioCustomFilter()
{
    AudioFilterServices& services = GetAudioFilterServices();
    if (!services.create || !services.getDSP)
        return nullptr;
    // When creation fails the member stays null, and the next call tries again.
    if (!m_AudioCustomFilter)
        m_AudioCustomFilter = services.create(*this);
    return m_AudioCustomFilter ? services.getDSP(*m_AudioCustomFilter, true) : nullptr;
}

FMOD::DSP* MonoBehaviour::GetAudioCustomFilterDSP() const
{
    // Unlike GetOrCreateAudioCustomFilter, this never makes a filter; without one the answer is
    // null.
    AudioFilterServices& services = GetAudioFilterServices();
    return m_AudioCustomFilter && services.getDSP ? services.getDSP(*m_AudioCustomFilter, false) : nullptr;
}

void MonoBehaviour::DestroyAudioCustomFilter()
{
    // The member is cleared before the filter is destroyed, so nothing can pick up the dying
    // filter through this behaviour, and a second call does nothing.
    AudioCustomFilter* filter = m_AudioCustomFilter;
    m_AudioCustomFilter = nullptr;
    if (filter && GetAudioFilterServices().destroy)
        GetAudioFilterServices().destroy(filter);
}

void MonoBehaviour::ReleaseScriptInstance()
{
    DestroyAudioCustomFilter();
    if (MonoObject* instance = GetInstance())
    {
        // Clearing the cached pointer is what makes IsAlive false for methods further up the stack
        // that still hold this instance.
        ScriptingObjectSetInstanceID(instance, 0);
        ScriptingObjectSetCachedPtr(instance, nullptr);
        SetCachedScriptingObject(nullptr);
    }
    // The table belongs to the cache, so the pointer must go before the reference is released.
    // With all members null, a repeated call has no effect.
    m_Methods = nullptr;
    if (m_ScriptCache)
        m_ScriptCache->Release();
    m_ScriptCache = nullptr;
}

MonoBehaviour::ScriptFieldsAttach::ScriptFieldsAttach(const MonoBehaviour& behaviour)
{
    // Nothing to do on the main thread, on a thread that already has a domain, or before the
    // runtime has a root domain.
    if (CurrentThreadIsMainThread() || mono_domain_get() || !GetScriptingRootDomain())
        return;
    // Remembered for the destructor, which detaches only a thread that this object attached. In
    // nested scopes the inner one finds a domain and leaves the attachment to the outer one.
    m_Attached = AttachCurrentThreadToScriptingRuntime(GetScriptingRootDomain()) != 0;
    m_Allowed = m_Attached;
    if (!m_Allowed)
        ErrorStringObject("The script fields of this behaviour are not read: the thread could not attach to the "
                          "scripting runtime",
                          behaviour.GetInstanceID());
}

MonoBehaviour::ScriptFieldsAttach::~ScriptFieldsAttach()
{
    if (m_Attached)
        DetachCurrentThreadFromScriptingRuntime();
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject)
        gameObject->UpdateSupportedMessages();
    if (MonoObject* instance = GetInstance())
    {
        // A scriptable object usually has no GameObject, so it can never count as active below and
        // is given its calls explicitly.
        const bool scriptable = m_ScriptCache && m_ScriptCache->GetScriptType() == kScriptTypeScriptableObjectDerived;
        // Property validation is skipped for objects read from a file. Only bit 1 counts: mode 3
        // skips it, mode 2 does not.
        if (!(int(mode) & kAwakeLoadedFromFile))
        {
            if (ScriptingMethod* validate = GetMethod(kValidateProperties))
                if (scriptable || gameObject)
                {
                    CallMethodInactive(validate);
                    if (!IsAlive(instance))
                        return;
                }
        }
        const bool active = gameObject && gameObject->IsActive();
        // Enabled behaviours on an active GameObject are left out here because AddToManager wakes
        // them. Of the rest, a disabled component on an active GameObject and a scriptable object
        // are woken now; a component on an inactive GameObject stays asleep.
        if (!(GetEnabled() && active))
        {
            if (!m_DidAwake && (active || scriptable))
            {
                // Set before the call, so that a nested load or activation caused by the script's
                // Awake cannot run it twice.
                m_DidAwake = true;
                CallMethodInactive(GetMethod(kAwake));
                if (!IsAlive(instance))
                    return;
                if (scriptable)
                {
                    // Scriptable objects get their enable method right here, directly after Awake;
                    // WillDestroyComponent makes the matching disable calls.
                    CallMethodInactive(GetMethod(kAddToManager));
                    if (!IsAlive(instance))
                        return;
                }
            }
        }
    }
    Super::AwakeFromLoad(mode);
}

namespace
{
// Only the pointer is kept, so the table must stay valid for as long as it is set. With null,
// AddToManager and RemoveFromManager skip the image filter steps.
const ImageFilterHooks* gImageFilterHooks = nullptr;

bool MethodHasAttribute(ScriptingMethod* method, MonoClass* attribute)
{
    if (!method || !method->method || !attribute)
        return false;
    MonoCustomAttrInfo* info = mono_custom_attrs_from_method(method->method);
    if (!info)
        return false;
    // The answer is read before the attribute info is freed; the caller of
    // mono_custom_attrs_from_method owns that info.
    const bool has = mono_custom_attrs_has_attr(info, attribute);
    mono_custom_attrs_free(info);
    return has;
}
} // namespace

DECLARE_ENGINE_HOOK(SetImageFilterHooks);
void SetImageFilterHooks(const ImageFilterHooks* hooks)
{
    gImageFilterHooks = hooks;
}

const ImageFilterHooks* GetImageFilterHooks()
{
    return gImageFilterHooks;
}

// True only when the script's filter ran without an exception. On false the caller cannot count on
// the destination having been written.
bool MonoBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    MonoObject* instance = GetInstance();
    if (!instance)
        return false;
    // A camera can render before the first update, so the start methods are run here if they have
    // not been yet.
    if (!m_DidStart)
    {
        CallDelayedStart();
        if (!IsAlive(instance))
            return false;
    }
    ScriptingMethod* method = GetMethod(kRenderImageFilter);
    if (!method || !CheckThreadAttachedToScriptingRuntime())
        return false;
    void* arguments[2] = {GetScriptingWrapperForObject(source), GetScriptingWrapperForObject(destination)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method->method, instance, arguments, &exception);
    if (!exception)
        return true;
    // A failing filter would throw again at each render, so the exception is logged once and later
    // ones are dropped.
    if (!m_ImageFilterFaultLogged)
    {
        m_ImageFilterFaultLogged = true;
        LogScriptingException(exception, GetInstanceID(), std::string());
    }
    return false;
}

void MonoBehaviour::AddToManager()
{
    MonoObject* instance = GetInstance();
    if (!instance)
        return;
    // Covers scripts that have no update method to trigger their start. The negative delay asks
    // for no waiting time. If an update comes first, it runs the start itself and the queued call
    // then finds m_DidStart set and does nothing.
    if (GetMethod(kCoroutineStart) || GetMethod(kCoroutineMain))
        if (DelayedCalls())
            CallDelayed(&MonoBehaviour::DelayedStartCall, PPtr<Object>(this), -10.0f, nullptr, 0.0f, nullptr,
                        kDelayedStartMode);
    AddToBehaviourManagers();
    {
        // Read before the call that may create the filter, so that setEnabled is told whether the
        // filter is new.
        const bool created = !m_AudioCustomFilter;
        GetOrCreateAudioCustomFilter();
        if (m_AudioCustomFilter && GetAudioFilterServices().setEnabled)
            GetAudioFilterServices().setEnabled(*this, *m_AudioCustomFilter, true, created);
    }
    if (!m_DidAwake)
    {
        m_DidAwake = true;
        CallMethodInactive(GetMethod(kAwake));
        // Awake may have destroyed or disabled the behaviour. Going on would run the enable method
        // of a script that is no longer enabled.
        if (!IsAlive(instance) || !GetEnabled())
            return;
    }
    GameObject* gameObject = GetGameObject();
    // Asked again after Awake, which may have deactivated the GameObject.
    if (GetMethod(kAddToManager) && gameObject && gameObject->IsActive())
    {
        CallMethodInactive(GetMethod(kAddToManager));
        if (!IsAlive(instance) || !GetEnabled())
            return;
    }
    // Registered last, so a behaviour that was disabled or destroyed by its own Awake or enable
    // method is not added to the image filters. Without the common classes both attribute flags
    // are false.
    if (ScriptingMethod* renderImage = GetMethod(kRenderImageFilter))
        if (gImageFilterHooks && gImageFilterHooks->add)
        {
            const CommonScriptingClasses* common = CommonClasses();
            gImageFilterHooks->add(*this, common && MethodHasAttribute(renderImage, common->imageEffectTransformsToLDR),
                                   common && MethodHasAttribute(renderImage, common->imageEffectOpaque));
        }
}

namespace
{
AddRenderObjectBehaviourFunction gAddRenderObjectBehaviour = nullptr;
AddGUIScriptFunction gAddGUIScript = nullptr;
} // namespace

DECLARE_ENGINE_HOOK(SetAddGUIScriptFunction);
void SetAddGUIScriptFunction(AddGUIScriptFunction function)
{
    gAddGUIScript = function;
}

AddGUIScriptFunction GetAddGUIScriptFunction()
{
    return gAddGUIScript;
}

ObjectGUIState& MonoBehaviour::GetObjectGUIState()
{
    // Made at first use, so a behaviour whose GUI state is never asked for carries none.
    if (!m_ObjectGUIState)
        m_ObjectGUIState.reset(new ObjectGUIState());
    return *m_ObjectGUIState;
}

DECLARE_ENGINE_HOOK(SetAddRenderObjectBehaviourFunction);
void SetAddRenderObjectBehaviourFunction(AddRenderObjectBehaviourFunction function)
{
    gAddRenderObjectBehaviour = function;
}

AddRenderObjectBehaviourFunction GetAddRenderObjectBehaviourFunction()
{
    return gAddRenderObjectBehaviour;
}

void MonoBehaviour::AddToBehaviourManagers()
{
    // The render and GUI lists are reached through hooks and do not depend on the behaviour
    // managers, so they come before the check for those. The IsInList test keeps a node from being
    // linked twice.
    if (GetMethod(kRenderObject) && gAddRenderObjectBehaviour && !m_RenderObjectNode.IsInList())
        gAddRenderObjectBehaviour(m_RenderObjectNode);
    if (GetMethod(kGUI) && gAddGUIScript && !m_GUINode.IsInList())
        gAddGUIScript(m_GUINode);
    if (!BehaviourManagersExist())
        return;
    // Without a script asset the order is 0. A node is added only for a method the script has, so
    // the managers spend no time on scripts without that update.
    MonoScript* script = GetScript();
    const int order = script ? script->GetExecutionOrder() : 0;
    if (GetMethod(kUpdate))
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
}

void MonoBehaviour::RemoveNodesFromLists()
{
    // Nodes are removed whether or not they were added, and the destructor repeats this after
    // RemoveFromManager, so removing an unlinked node must remain harmless.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    m_GUINode.RemoveFromList();
}

void MonoBehaviour::RemoveFromManager()
{
    // The nodes go first, so no update can arrive while the disable methods below run. A start
    // still waiting in the queue is cancelled at the end; the next AddToManager queues it again.
    RemoveNodesFromLists();
    if (m_AudioCustomFilter && GetAudioFilterServices().setEnabled)
        GetAudioFilterServices().setEnabled(*this, *m_AudioCustomFilter, false, false);
    // Removed whether or not the instance still lives: the camera must not keep a filter whose
    // behaviour may be gone before the camera renders again.
    if (gImageFilterHooks && gImageFilterHooks->remove)
        gImageFilterHooks->remove(*this);
    MonoObject* instance = GetInstance();
    if (!instance)
        return;
    if (ScriptingMethod* onDisable = GetMethod(kRemoveFromManager))
        CallMethodInactive(onDisable);
    if (!IsAlive(instance))
        return;
    // The internal method comes after the script's own and is skipped if that one destroyed the
    // behaviour.
    if (ScriptingMethod* onDisableInternal = GetMethod(kRemoveFromManagerInternal))
        CallMethodInactive(onDisableInternal);
    if (!IsAlive(instance))
        return;
    // A start that already ran is not repeated later: did start stays set.
    if ((GetMethod(kCoroutineStart) || GetMethod(kCoroutineMain)) && DelayedCalls())
        DelayedCalls()->CancelCallDelayed(PPtr<Object>(this), &MonoBehaviour::DelayedStartCall);
}

void MonoBehaviour::Deactivate(DeactivateOperation mode)
{
    // Coroutines are stopped before the base class acts. The operation with value 1 is the
    // exception and leaves them running.
    if (int(mode) != 1)
        StopAllCoroutines();
    Super::Deactivate(mode);
}

void MonoBehaviour::WillDestroyComponent()
{
    // The script's disable and destroy methods may themselves ask for destruction and arrive here
    // again. The flag stops that second pass before any script method is repeated.
    if (m_IsDestroying)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
                          GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    MonoObject* instance = GetInstance();
    // A script that never woke gets no destroy call either.
    if (!instance || !m_DidAwake)
        return;
    // A component had its disable methods called in RemoveFromManager. A scriptable object is in
    // no manager, so its pair is called here, mirroring AwakeFromLoad.
    if (m_ScriptCache && m_ScriptCache->GetScriptType() == kScriptTypeScriptableObjectDerived)
    {
        CallMethodInactive(GetMethod(kRemoveFromManager));
        if (IsAlive(instance))
            CallMethodInactive(GetMethod(kRemoveFromManagerInternal));
    }
    if (IsAlive(instance))
        CallMethodInactive(GetMethod(kOnDestroy));
}

const char* MonoBehaviour::GetName() const
{
    // A component has no name of its own: it shows its GameObject's, and m_Name counts only
    // without one. SetName follows the same rule, so naming a component renames the whole
    // GameObject.
    GameObject* gameObject = GetGameObject();
    return gameObject ? gameObject->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SetName(name);
    else
        m_Name = name ? name : "";
}

void MonoBehaviour::SmartReset()
{
    Super::SmartReset();
    // Called after the base class has set its defaults, so the script's Reset can override them.
    CallResetMethod();
}

uint32_t MonoBehaviour::GetSupportedMessages()
{
    // Without the message tables, names cannot be turned into indices, so nothing is reported as
    // supported.
    if (!GetInstance() || !AreMessageHandlerTablesBuilt())
        return 0;
    const MessageHandlers& handlers = GetMessageHandlers();
    uint32_t mask = 0;
    for (const SupportedMessageBit& entry : kSupportedMessageBits)
    {
        const int index = handlers.MessageNameToIndex(entry.name);
        // The table holds the fixed slots first and the engine messages after them: message index
        // 5 is found in slot kMessageMethodSlotCount + 5.
        if (index >= 0 && GetMethod(kMessageMethodSlotCount + index))
            mask |= entry.bit;
    }
    return mask;
}

// ---------------------------------------------------------------------------------------------
// Calls

void MonoBehaviour::Update()
{
    CallUpdateMethod(kUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kLateUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kFixedUpdate);
}

void MonoBehaviour::CallUpdateMethod(int slot)
{
    MonoObject* instance = GetInstance();
    // The methods are bound once the instance's constructor has run.
    if (!instance || !m_Methods)
        return;
    // Whichever of the update, render and image filter calls comes first runs the start methods,
    // so a script never sees one of them before its start.
    if (!m_DidStart)
    {
        CallDelayedStart();
        if (!IsAlive(instance))
            return;
    }
    // The table is read again because the start methods are script code and may have replaced the
    // script, which rebinds or clears m_Methods.
    ScriptingMethod* method = m_Methods ? m_Methods[slot] : nullptr;
    if (!method)
        return;
    // A behaviour in the managers' lists has an active GameObject (Behaviour keeps membership
    // exactly while enabled and active), so the per-frame path skips the GameObject lookup.
    GameObject* gameObject = IsAddedToManager() ? nullptr : GetGameObject();
    if (IsAddedToManager() || (gameObject && gameObject->IsActive()))
    {
        ScriptingInvocationNoArgs invocation(method);
        invocation.object = instance;
        invocation.logContext = this;
        invocation.InvokeIgnoringResult();
    }
}

void MonoBehaviour::RenderObject()
{
    CallUpdateMethod(kRenderObject);
}

void MonoBehaviour::CallDelayedStart()
{
    if (m_DidStart)
        return;
    // Set before any script code runs, so an update triggered from within a start method cannot
    // start the script again. It is also set when there is no instance.
    m_DidStart = true;
    MonoObject* instance = GetInstance();
    if (!instance)
        return;
    if (ScriptingMethod* main = GetMethod(kCoroutineMain))
    {
        // Main runs before Start, and Start is skipped if Main destroyed the behaviour. Either may
        // return an enumerator, which then becomes a coroutine.
        InvokeMethodOrCoroutineChecked(main, nullptr);
        if (!IsAlive(instance))
            return;
    }
    if (ScriptingMethod* start = GetMethod(kCoroutineStart))
        InvokeMethodOrCoroutineChecked(start, nullptr);
}

void MonoBehaviour::DelayedStartCall(Object* object, void*)
{
    if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object))
        behaviour->CallDelayedStart();
}

bool MonoBehaviour::CallMethodInactive(ScriptingMethod* method)
{
    MonoObject* instance = GetInstance();
    // A null method is accepted, so callers can hand over the result of GetMethod directly.
    // Neither the enabled state nor the GameObject is looked at.
    if (!method || !instance)
        return false;
    ScriptingInvocationNoArgs invocation(method);
    invocation.object = instance;
    invocation.logContext = this;
    invocation.InvokeChecked();
    // True means that the call was made, not that the script finished without an exception.
    return true;
}

bool MonoBehaviour::CallMethodInactiveByName(const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = GetClass();
    if (!manager || !klass || !name)
        return false;
    // Only methods without parameters are found; an overload that takes an argument does not
    // count.
    ScriptingMethod* method =
        manager->GetScriptingMethodRegistry().GetMethod(klass, name, kScriptingMethodNoParameters);
    if (!method)
        return false;
    return CallMethodInactive(method);
}

void MonoBehaviour::CallResetMethod()
{
    // Reset belongs to editing: it is not called while the world is playing.
    if (GetInstance() && !IsWorldPlaying())
        CallMethodInactiveByName("Reset");
}

MonoObject* MonoBehaviour::InvokeWithOptionalArgument(ScriptingMethod* method, MonoObject* argument, MonoObject** exception)
{
    *exception = nullptr;
    // A null result is ambiguous: the method may be void, have returned null, have thrown, or not
    // have been called at all. Only `exception` tells a throw from the other cases.
    MonoObject* instance = GetInstance();
    if (!method || !instance || !CheckThreadAttachedToScriptingRuntime())
        return nullptr;
    const int count = ScriptingMethodGetParameterCount(method->method);
    if (count == 0)
    {
        // An argument for a method without parameters is dropped, not reported. Logging is
        // switched off because the exception goes back to the caller, which logs it.
        ScriptingInvocationNoArgs invocation(method);
        invocation.object = instance;
        invocation.logException = false;
        return invocation.Invoke(exception);
    }
    if (count == 1 && argument)
    {
        CoercedArgument coerced;
        if (CoerceArgument(FirstParameterType(method->method), argument, coerced))
        {
            // The pointer may refer to a field of `coerced`, which lives on the stack until the
            // invocation returns.
            void* arguments[1] = {coerced.pointer};
            return mono_runtime_invoke(method->method, instance, arguments, exception);
        }
        // Without the reflection helper the mismatch ends here, without a message.
        const CommonScriptingClasses* common = CommonClasses();
        if (!common || !common->invokeMember)
            return nullptr;
        // Reflection resolves the call when the argument is of another type.
        void* arguments[3] = {instance, CreateScriptingString(ScriptingMethodGetName(method)), argument};
        return mono_runtime_invoke(common->invokeMember, nullptr, arguments, exception);
    }
    // Reached for a method with two or more parameters, or with one when no argument was given. A
    // two-parameter method called with an argument reports "with 1 parameter but the function
    // requires 2".
    const char* name = ScriptingMethodGetName(method);
    std::string message = Format("Failed to call function %s of class %s\n", name, GetScriptClassName().c_str());
    if (argument)
        message += Format("Calling function %s with 1 parameter but the function requires %d.", name, count);
    else
        message += Format("Calling function %s with no parameters but the function requires %d.", name, count);
    ErrorStringObject(message, GetInstanceID());
    return nullptr;
}

Coroutine* MonoBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethod* method, MonoObject* argument)
{
    MonoObject* instance = GetInstance();
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeWithOptionalArgument(method, argument, &exception);
    if (exception)
    {
        // If the script destroyed the behaviour before it threw, the exception is logged under ID
        // 0, because GetInstanceID would read an object that may be gone.
        LogScriptingException(exception, IsAlive(instance) ? GetInstanceID() : 0, std::string());
        return nullptr;
    }
    // An enumerator from a behaviour that has just been destroyed is dropped: there is nothing
    // left to run it on.
    if (!result || !IsAlive(instance))
        return nullptr;
    return HandleCoroutineReturnValue(method, result);
}

Coroutine* MonoBehaviour::HandleCoroutineReturnValue(ScriptingMethod* method, MonoObject* returned)
{
    const CommonScriptingClasses* common = CommonClasses();
    // The declared return type decides, not the returned object. A method declared to return plain
    // object starts no coroutine, even when it hands back an enumerator.
    if (!common || !method || !returned || !common->enumerator || ReturnClass(method->method) != common->enumerator)
        return nullptr;
    return CreateCoroutine(returned, method);
}

// ---------------------------------------------------------------------------------------------
// Delayed invocation

bool MonoBehaviour::InvokeDelayed(const std::string& methodName, float delay, float repeatRate)
{
    // Zero means a single call. Negative rates, rates up to 0.00001 and NaN are refused: 0.000001
    // fails both comparisons, and so does NaN.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        return false;
    DelayedCallManager* calls = DelayedCalls();
    if (!calls)
    {
        ErrorStringObject(Format("Invoke of '%s' can't be scheduled: there is no DelayedCallManager", methodName.c_str()),
                          GetInstanceID());
        // Still true, since false is reserved for an invalid repeat rate; the failure has been
        // logged.
        return true;
    }
    // The queue entry outlives the caller's string, so it gets its own copy, which FreeNameCopy
    // releases.
    char* name = strdup(methodName.c_str());
    calls->CallDelayed(&InvokeDelayedCallback, PPtr<Object>(this), delay, name, repeatRate, &FreeNameCopy,
                       DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
    return true;
}

void MonoBehaviour::CancelInvoke(const std::string& methodName)
{
    // The const_cast does no harm, because NameMatches only reads the name.
    if (DelayedCallManager* calls = DelayedCalls())
        calls->CancelCallDelayed(PPtr<Object>(this), &InvokeDelayedCallback, &NameMatches,
                                 const_cast<char*>(methodName.c_str()));
}

void MonoBehaviour::CancelAllInvokes()
{
    // Matched by callback, so all named invocations go, while coroutine continuations and a
    // deferred start of this behaviour stay queued.
    if (DelayedCallManager* calls = DelayedCalls())
        calls->CancelCallDelayed(PPtr<Object>(this), &InvokeDelayedCallback);
}

bool MonoBehaviour::IsInvoking(const std::string& methodName) const
{
    DelayedCallManager* calls = DelayedCalls();
    if (!calls)
        return false;
    // The callback has to be compared before the user data is read: only entries with
    // InvokeDelayedCallback carry a name there, while others hold a coroutine or nothing.
    for (const DelayedCallManager::Callback& call : calls->GetCalls())
        if (call.object == GetInstanceID() && call.callback == &InvokeDelayedCallback && call.userData &&
            methodName == static_cast<const char*>(call.userData))
            return true;
    return false;
}

bool MonoBehaviour::IsInvokingAny() const
{
    DelayedCallManager* calls = DelayedCalls();
    if (!calls)
        return false;
    for (const DelayedCallManager::Callback& call : calls->GetCalls())
        if (call.object == GetInstanceID() && call.callback == &InvokeDelayedCallback)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Coroutines

void MonoBehaviour::LinkCoroutine(Coroutine* coroutine)
{
    // Appends at the tail, so the list keeps the order in which coroutines were linked. The
    // coroutine must not be in a list already, as its old links are overwritten.
    coroutine->previous = m_LastCoroutine;
    coroutine->next = nullptr;
    if (m_LastCoroutine)
        m_LastCoroutine->next = coroutine;
    else
        m_FirstCoroutine = coroutine;
    m_LastCoroutine = coroutine;
    coroutine->inList = true;
}

void MonoBehaviour::UnlinkCoroutine(Coroutine* coroutine)
{
    // Makes a second unlink harmless; without it, the null links of a removed coroutine would
    // empty the whole list.
    if (!coroutine->inList)
        return;
    if (coroutine->previous)
        coroutine->previous->next = coroutine->next;
    else
        m_FirstCoroutine = coroutine->next;
    if (coroutine->next)
        coroutine->next->previous = coroutine->previous;
    else
        m_LastCoroutine = coroutine->previous;
    coroutine->previous = coroutine->next = nullptr;
    coroutine->inList = false;
}

int MonoBehaviour::GetCoroutineCount() const
{
    int count = 0;
    for (Coroutine* coroutine = m_FirstCoroutine; coroutine; coroutine = coroutine->next)
        ++count;
    return count;
}

MonoObject* MonoBehaviour::StartCoroutineByName(const char* methodName, MonoObject* argument)
{
    // A null name is treated as an empty one, so it can go into the messages and the lookup.
    const char* name = methodName ? methodName : "";
    GameObject* gameObject = GetGameObject();
    if (!gameObject || !gameObject->IsActive())
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                 name, GetName()), GetInstanceID());
        return nullptr;
    }
    ScriptingMethod* method = FindMethod(name);
    if (!method)
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    // The method is called even if it turns out not to be a coroutine; its result becomes one only
    // when it is declared to return an enumerator.
    return CreateManagedCoroutine(InvokeMethodOrCoroutineChecked(method, argument));
}

MonoObject* MonoBehaviour::StartCoroutineFromEnumerator(MonoObject* enumerator)
{
    GameObject* gameObject = GetGameObject();
    if (!gameObject || !gameObject->IsActive())
    {
        ErrorStringObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                 GetName()), GetInstanceID());
        return nullptr;
    }
    // The enumerator arrives without the method that made it, so the coroutine is created with
    // none.
    return CreateManagedCoroutine(CreateCoroutine(enumerator, nullptr));
}

void MonoBehaviour::StopCoroutine(const char* methodName)
{
    // Works on the queue, not on the coroutine list: it cancels this behaviour's pending
    // continuations whose coroutine matches the name.
    if (DelayedCallManager* calls = DelayedCalls())
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &CoroutineMatchesName,
                                 const_cast<char*>(methodName ? methodName : ""));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (!m_FirstCoroutine)
        return;
    // Pending continuations and waits for a WWW are cancelled first, so that none can resume a
    // coroutine that the loop below has taken apart.
    if (DelayedCallManager* calls = DelayedCalls())
        calls->CancelCallDelayedEither(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &WaitForWWWDone);
    // Takes the head anew on each pass instead of following `next`, because a coroutine may be
    // freed by the cleanup inside the loop.
    while (Coroutine* coroutine = m_FirstCoroutine)
    {
        UnlinkCoroutine(coroutine);
        coroutine->behaviour = nullptr;
        // A coroutine waiting for another one has no queue entry to cancel. The link is cut on
        // both sides, so the awaited one cannot resume it when it ends, and the cleanup then lets
        // go of the waiting one.
        if (Coroutine* awaited = coroutine->awaitedCoroutine)
        {
            awaited->waitingCoroutine = nullptr;
            coroutine->awaitedCoroutine = nullptr;
            Coroutine::CleanupCoroutine(coroutine);
        }
        // Any other remaining references belong to their holders (a running step).
    }
}

// ---------------------------------------------------------------------------------------------
// Required components

MonoArray* GetRequiredComponentsFromAttributes(MonoClass* klass)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (!klass || !common || !common->getRequiredComponents || !CheckThreadAttachedToScriptingRuntime())
        return nullptr;
    void* arguments[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(klass))};
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeScriptingMethod(common->getRequiredComponents, arguments, &exception);
    // An exception is swallowed, so null can mean a failed query as well as a missing helper or
    // thread.
    return exception ? nullptr : reinterpret_cast<MonoArray*>(result);
}

MonoArray* MonoBehaviour::GetRequiredComponents() const
{
    return GetRequiredComponentsFromAttributes(GetClass());
}

// ---------------------------------------------------------------------------------------------
// Engine messages

namespace
{
CollisionToScriptingFunction s_CollisionToScripting = nullptr;
}

DECLARE_ENGINE_HOOK(SetCollisionToScripting);
void SetCollisionToScripting(CollisionToScriptingFunction function)
{
    s_CollisionToScripting = function;
}

CollisionToScriptingFunction GetCollisionToScripting()
{
    return s_CollisionToScripting;
}

bool MonoBehaviourCanHandleNotificationMessage(Object* receiver, int messageIndex, MessageData&)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    // Answers from the method table alone; whether a disabled behaviour takes the message is
    // decided later, in the handler.
    return behaviour->GetInstance() && behaviour->GetMethod(kMessageMethodSlotCount + messageIndex);
}

void MonoBehaviourHandleNotificationMessage(Object* receiver, int messageIndex, MessageData& data)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    MonoObject* instance = behaviour->GetInstance();
    ScriptingMethod* method = behaviour->GetMethod(kMessageMethodSlotCount + messageIndex);
    if (!instance || !method)
        return;
    const MessageIdentifier& message = GetMessageHandlers().GetMessageIdentifier(messageIndex);
    // Disabled behaviours still receive messages, except those whose options rule it out.
    if (!behaviour->GetEnabled() && (message.options & MessageIdentifier::kDontSendToDisabled))
        return;

    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.logContext = behaviour;
    switch (data.type)
    {
    case kNoMessageParameter:
        break;
    case kIntMessageParameter:
        invocation.arguments.AddInt(data.GetInt());
        break;
    case kBoolMessageParameter:
        invocation.arguments.AddBoolean(data.GetBool());
        break;
    case kFloatMessageParameter:
        invocation.arguments.AddFloat(data.GetFloat());
        break;
    case kManagedObjectMessageParameter:
    {
        MonoObject* object = ToMono(data.scriptParameter);
        MonoType* parameter = ScriptingMethodGetParameterCount(method->method) > 0 ? FirstParameterType(method->method)
                                                                                   : nullptr;
        MonoClass* parameterClass = parameter ? mono_class_from_mono_type(parameter) : nullptr;
        // A null object passes unchecked, as does a handler without parameters. The last argument,
        // 1, makes interfaces count here, unlike in CoerceArgument.
        if (object && parameterClass && !mono_class_is_subclass_of(mono_object_get_class(object), parameterClass, 1))
        {
            ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                     ScriptingMethodGetName(method), mono_class_get_name(parameterClass),
                                     mono_class_get_name(mono_object_get_class(object))),
                              behaviour->GetInstanceID());
            return;
        }
        invocation.arguments.AddObject(object);
        break;
    }
    case kCollisionMessageParameter:
        // A fresh managed record for this receiver, built by the physics bindings.
        invocation.arguments.AddObject(s_CollisionToScripting ? s_CollisionToScripting(data.GetPointer<void>())
                                                              : ToMono(data.scriptParameter));
        break;
    default:
        // Any other type is read as a pointer to an engine Object, so a new message type with a
        // different payload needs a case of its own above.
        invocation.arguments.AddObject(GetScriptingWrapperForObject(data.GetPointer<Object>()));
        break;
    }
    // A handler may be declared without the parameter, while the argument was added regardless, so
    // the count is settled before the call.
    invocation.AdjustArgumentCount();
    MonoObject* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    // A handler that returns an enumerator goes on as a coroutine, provided the call did not throw
    // or destroy the behaviour.
    if (!exception && result && IsAlive(instance))
        behaviour->HandleCoroutineReturnValue(method, result);
}
