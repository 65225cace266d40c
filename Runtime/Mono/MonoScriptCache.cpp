/*
 * Builds the table through which a script message is dispatched by array index. Create sorts the
 * class into a script type and calls Build only for a non-negative type with a manager present.
 * Build indexes the instance methods by name, then fills the fixed message slots and, after them,
 * one slot per registered engine message. A method whose signature does not fit is left out, so a
 * null slot means the script does not handle that message. The finished cache is shared by
 * reference count, and the last Release deletes it.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Indexed by MessageMethodSlot, so the order must match that enum. "Start" stands at 4 and 10 and
// "Main" at 5 and 11, because each has a second slot that also takes a coroutine.
const char* const kMessageMethodNames[kMessageMethodSlotCount] = {
    "Update",  "LateUpdate", "FixedUpdate",    "Awake",        "Start",        "Main",      "OnRenderObject",
    "OnEnable", "OnDisable", "OnDisableINTERNAL", "Start",     "Main",         "OnRenderImage", "OnDrawGizmos",
    "OnGUI",   "OnValidate", "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead"};

// Tags the message with the owning script's instance ID and the manager's, or 0 when there is no
// manager.
void LogScriptError(const std::string& message, int ownerInstanceID)
{
    MonoManager* manager = GetMonoManagerPtr();
    DebugLogMessage(message.c_str(), 0, "", 0, 0x804, ownerInstanceID, manager ? manager->GetInstanceID() : 0);
}

MonoClass* EngineClass(const char* name)
{
    // Searches the manager's image 0. The result is null without a manager, without that image or
    // when the class is not defined there, so callers must be ready for null.
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engine = manager ? manager->GetImage(0) : nullptr;
    return engine ? mono_class_from_name(engine, "MirelEngine", name) : nullptr;
}

bool IsCoroutine(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    MonoType* returnType = signature ? mono_signature_get_return_type(signature) : nullptr;
    MonoClass* returned = returnType ? mono_class_from_mono_type(returnType) : nullptr;
    MonoClass* enumerator = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    // The return type must be exactly the non-generic IEnumerator; a class that implements it does
    // not count. The null test keeps a missing return type from matching a failed lookup.
    return returned && returned == enumerator;
}

bool IsGenericClass(MonoClass* klass)
{
    MonoType* type = mono_class_get_type(klass);
    // A closed generic shows up by its type code. An open definition is caught by the backtick the
    // runtime puts before the number of type parameters, as in "Pool`1".
    return mono_type_get_type(type) == MONO_TYPE_GENERICINST || std::strchr(mono_class_get_name(klass), '`') != nullptr;
}

MonoClass* FirstParameterClass(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    // A null iterator starts the walk, so this one call yields the first parameter, or null for a
    // method that has none.
    void* iterator = nullptr;
    MonoType* parameter = signature ? mono_signature_get_params(signature, &iterator) : nullptr;
    return parameter ? mono_class_from_mono_type(parameter) : nullptr;
}

// The first rule of the one-parameter check that holds, in order.
bool AcceptsMessageParameter(MonoClass* parameter, const MessageIdentifier& message)
{
    const int kind = message.parameterClassId;
    if (message.scriptParameterName && parameter == EngineClass(message.scriptParameterName))
        return true;
    // System.Object can hold whatever the message carries.
    if (parameter == mono_get_object_class())
        return true;
    // Settles the collision case here, so none of the looser rules below can apply to it.
    if (kind == kCollisionMessageParameter)
        return parameter && parameter == EngineClass("Collision");
    const int parameterClassID = ScriptingClassToClassID(parameter);
    // The class sent must be the parameter's class or derive from it, so a method may declare a
    // base class of what it receives but not a narrower one. The bounds keep special parameter
    // codes away from the class ID test.
    if (parameterClassID != -1 && kind > 0 && kind < 100000 && Object::IsDerivedFromClassID(kind, parameterClassID))
        return true;
    // For this kind the declared parameter type is not checked any further.
    if (kind == kManagedObjectMessageParameter)
        return true;
    if (parameter == mono_get_boolean_class() && kind == kBoolMessageParameter)
        return true;
    if (parameter == mono_get_single_class() && kind == kFloatMessageParameter)
        return true;
    if (parameter == mono_get_int32_class() && kind == kIntMessageParameter)
        return true;
    return false;
}
}

const char* MonoScriptCache::GetMessageMethodName(int slot)
{
    // An out-of-range slot gives an empty string, never null.
    return slot >= 0 && slot < kMessageMethodSlotCount ? kMessageMethodNames[slot] : "";
}

MonoScriptCache* MonoScriptCache::Create(MonoClass* klass, bool, int ownerInstanceID)
{
    MonoScriptCache* cache = new MonoScriptCache();
    // Set for rejected types too, so GetClass still answers for an abstract or generic class
    // although its table stays empty.
    cache->m_Class = klass;
    MonoManager* manager = GetMonoManagerPtr();
    const CommonScriptingClasses* common = manager ? &manager->GetCommonClasses() : nullptr;
    // The order of the tests matters: abstract and generic are decided before the base classes, so
    // an abstract class derived from MonoBehaviour gets -4 and not 0.
    if (!klass)
        cache->m_ScriptType = kScriptTypeClassNotFound;
    else if (mono_class_get_flags(klass) & 0x80) // TYPE_ATTRIBUTE_ABSTRACT
        cache->m_ScriptType = kScriptTypeClassIsAbstract;
    else if (IsGenericClass(klass))
        cache->m_ScriptType = kScriptTypeClassIsGeneric;
    else if (common && common->monoBehaviour && mono_class_is_subclass_of(klass, common->monoBehaviour, false))
        cache->m_ScriptType = kScriptTypeMonoBehaviourDerived;
    else if (common && common->scriptableObject && mono_class_is_subclass_of(klass, common->scriptableObject, false))
        cache->m_ScriptType = kScriptTypeScriptableObjectDerived;
    else
        cache->m_ScriptType = kScriptTypeNothingDerived;
    // Types such as -2 (neither base) or -4 (abstract) return with no methods, and GetMethod then
    // gives null for every slot.
    if (cache->m_ScriptType < 0 || !manager)
        return cache;
    cache->Build(ownerInstanceID);
    return cache;
}

void MonoScriptCache::Build(int ownerInstanceID)
{
    ScriptingMethodRegistry& registry = GetMonoManager().GetScriptingMethodRegistry();
    std::vector<ScriptingMethod*> methods;
    registry.GetMethods(m_Class, methods, kScriptingMethodInstanceOnly);
    m_MethodNames.clear();
    // A name maps to a single method, so overloads are not told apart: the checks below see just
    // the one that GetMethods listed first.
    for (ScriptingMethod* method : methods)
        m_MethodNames.emplace(mono_method_get_name(method->method), method); // first found wins

    MessageHandlers& handlers = GetMessageHandlers();
    const int messageCount = handlers.GetMessageCount();
    m_Methods.clear();
    // Fixed messages take slots 0 to 19 and engine message i takes slot 20 + i, so message 3 lands
    // in slot 23. Everything starts as null, and the loops below store accepted methods only.
    m_Methods.resize(size_t(kMessageMethodSlotCount + messageCount), nullptr);

    for (int slot = 0; slot < kMessageMethodSlotCount; ++slot)
    {
        ScriptingMethod* method = FindMethod(kMessageMethodNames[slot]);
        if (!method)
            continue;
        MonoMethod* runtimeMethod = method->method;
        bool accepted;
        switch (slot)
        {
            case kRenderImageFilter:
            {
                MonoClass* expected[] = {EngineClass("RenderTexture"), EngineClass("RenderTexture")};
                const char* names[] = {"RenderTexture", "RenderTexture"};
                accepted = CheckParameterTypes(runtimeMethod, expected, names, 2, ownerInstanceID);
                break;
            }
            case kSerializeNetView:
            {
                MonoClass* expected[] = {EngineClass("BitStream"), EngineClass("NetworkMessageInfo")};
                const char* names[] = {"BitStream", "NetworkMessageInfo"};
                // The second parameter is optional. A method with one parameter is checked against
                // BitStream alone; any other count is checked against two, so zero or three
                // parameters are reported as needing exactly two.
                const int count = ScriptingMethodGetParameterCount(runtimeMethod) == 1 ? 1 : 2;
                accepted = CheckParameterTypes(runtimeMethod, expected, names, count, ownerInstanceID);
                break;
            }
            case kNetworkInstantiate:
            {
                MonoClass* expected[] = {EngineClass("NetworkMessageInfo")};
                const char* names[] = {"NetworkMessageInfo"};
                accepted = CheckParameterTypes(runtimeMethod, expected, names, 1, ownerInstanceID);
                break;
            }
            case kAudioFilterRead:
            {
                // The first parameter is compared with the one-dimensional float array class, the
                // second with the 32-bit integer class.
                MonoClass* expected[] = {mono_array_class_get(mono_get_single_class(), 1), mono_get_int32_class()};
                const char* names[] = {"Single[]", "Int32"};
                accepted = CheckParameterTypes(runtimeMethod, expected, names, 2, ownerInstanceID);
                break;
            }
            default:
            {
                const std::string name = kMessageMethodNames[slot];
                // The remaining fixed messages are called without arguments, so any parameter
                // rules the method out.
                if (ScriptingMethodGetParameterCount(runtimeMethod) != 0)
                {
                    LogScriptError("Script error: " + name + "() can not take parameters.", ownerInstanceID);
                    accepted = false;
                }
                else if (IsCoroutine(runtimeMethod))
                {
                    // A Start that returns IEnumerator is refused for slot 4 and accepted for slot
                    // 10; Main does the same with 5 and 11. The refusal in the first slot is not
                    // logged, since the later slot takes the method. For any other message, such
                    // as Update, a coroutine is an error.
                    accepted = slot == kCoroutineStart || slot == kCoroutineMain;
                    if (!accepted && slot != kStart && slot != kMain)
                        LogScriptError("Script error: " + name + "() can not be a coroutine.", ownerInstanceID);
                }
                else
                {
                    accepted = true;
                }
                break;
            }
        }
        if (accepted)
            m_Methods[size_t(slot)] = method;
    }

    for (int index = 0; index < messageCount; ++index)
    {
        const MessageIdentifier& message = handlers.GetMessageIdentifier(index);
        // The slot stays null instead of being removed, which keeps the message index and the slot
        // index in step.
        if (!(message.options & MessageIdentifier::kSendToScripts))
            continue;
        ScriptingMethod* method = FindMethod(message.messageName);
        if (!method)
            continue;
        const std::string prefix = std::string("Script error: ") + message.messageName + "\n";
        const std::string suffix = "The message will be ignored.";
        // A method without parameters is accepted whatever the message carries; the argument is
        // simply not asked for. With one parameter the type must fit, and two or more are refused.
        const int parameters = ScriptingMethodGetParameterCount(method->method);
        if (parameters >= 2)
        {
            LogScriptError(prefix + "The message must have 0 or 1 parameters.\n" + suffix, ownerInstanceID);
            continue;
        }
        if (parameters == 1)
        {
            // The method asks for an argument that this message does not have.
            if (message.parameterClassId == kNoMessageParameter)
            {
                LogScriptError(prefix + "The message may not have any parameters.\n" + suffix, ownerInstanceID);
                continue;
            }
            if (!AcceptsMessageParameter(FirstParameterClass(method->method), message))
            {
                std::string expected;
                if (message.parameterClassId == kCollisionMessageParameter)
                    expected = "Collision";
                else if (message.parameterClassId > 0 && message.parameterClassId < 100000)
                    expected = Object::ClassIDToString(message.parameterClassId);
                LogScriptError(prefix + "This message parameter has to be of type: " + expected + "\n" + suffix,
                               ownerInstanceID);
                continue;
            }
        }
        // Reached only by methods that passed the checks above, so dispatch need not validate the
        // signature again.
        m_Methods[size_t(kMessageMethodSlotCount + index)] = method;
    }
}

ScriptingMethod* MonoScriptCache::FindMethod(const char* name) const
{
    // The name is turned into a std::string for the lookup, so it must not be null.
    auto found = m_MethodNames.find(name);
    return found == m_MethodNames.end() ? nullptr : found->second;
}

void MonoScriptCache::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order lets the deleting thread see what the other holders wrote. The
    // caller must not touch the cache afterwards.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool MonoScriptCache::CheckParameterTypes(MonoMethod* method, MonoClass* const* expected, const char* const* expectedNames,
                                          int count, int ownerInstanceID)
{
    const std::string head = std::string("Script error: ") + mono_method_get_name(method) + ".\n";
    // Checked first so that the loop below gets a parameter for each of its count steps and never
    // runs past the end of the signature.
    if (ScriptingMethodGetParameterCount(method) != count)
    {
        LogScriptError(head + "The function must have exactly " + std::to_string(count) + " parameters.\n" +
                           "The function will be ignored.",
                       ownerInstanceID);
        return false;
    }
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    for (int i = 0; i < count; ++i)
    {
        // Each call moves the iterator on, so it must run exactly once per turn to stay in step
        // with expected[i].
        MonoClass* parameter = mono_class_from_mono_type(mono_signature_get_params(signature, &iterator));
        // A parameter accepts the expected class when it is System.Object or a base (or interface)
        // of it; an expected class this API does not define yet accepts only System.Object.
        const bool accepts = parameter == mono_get_object_class() ||
                             (expected[i] && parameter && mono_class_is_subclass_of(expected[i], parameter, true));
        if (accepts)
            continue;
        // The message lists the whole expected signature, such as "BitStream and
        // NetworkMessageInfo", and not just the parameter that failed. The first mismatch ends the
        // check, so a method is reported once.
        std::string names;
        for (int k = 0; k < count; ++k)
            names += (k ? " and " : "") + std::string(expectedNames[k]);
        LogScriptError(head + "The function parameters have to be of type: " + names + "." + "\n" +
                           "The function will be ignored.",
                       ownerInstanceID);
        return false;
    }
    return true;
}
