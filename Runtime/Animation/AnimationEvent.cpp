/*
 * Delivers one animation event to the scripts of a GameObject. FireEvent walks the components,
 * finds the method named by the event on each live script behaviour, lets ClassifyParameters read
 * its Mono signature, and loads the matching event field as the argument. A signature that fits
 * none of the kinds is logged and the walk goes on. During the call the event carries the firing
 * state, and a managed event object may point straight at the native record; both links are cut
 * after the call.
 */
#include "Runtime/Animation/AnimationEvent.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kMonoBehaviourClassID = 114;

// A managed AnimationEvent whose native-record field borrows the event for one call; null when
// the managed class is not loaded.
MonoObject* CreateBorrowingManagedEvent(AnimationEvent& event, MonoClassField*& pointerField)
{
    // Each lookup passes a null on to the next, so a missing manager, image, class or field all
    // end in a null pointerField. The caller keeps that field to clear the pointer after the call.
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* engineObject = manager ? manager->GetCommonClasses().engineObject : nullptr;
    MonoImage* image = engineObject ? mono_class_get_image(engineObject) : nullptr;
    MonoClass* klass = image ? mono_class_from_name(image, "MirelEngine", "AnimationEvent") : nullptr;
    pointerField = klass ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
    if (!pointerField)
        return nullptr;
    MonoObject* managed = mono_object_new(mono_domain_get(), klass);
    // mono_field_set_value takes the address of the value to store, hence the local variable. The
    // field receives the address of the event itself and nothing is copied, so the native record
    // must outlive the call.
    AnimationEvent* pointer = &event;
    mono_field_set_value(managed, pointerField, &pointer);
    return managed;
}

enum ArgumentKind
{
    kArgumentNone,
    kArgumentFloat,
    kArgumentInt,
    kArgumentString,
    kArgumentEvent,
    kArgumentObject,
    kArgumentUnsupported,
};

ArgumentKind ClassifyParameters(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    const uint32_t count = signature ? mono_signature_get_param_count(signature) : 0;
    if (count == 0)
        return kArgumentNone;
    if (count > 1)
        return kArgumentUnsupported;
    // Mono's parameter iterator has to start as null to yield the first parameter.
    void* iterator = nullptr;
    MonoType* type = mono_signature_get_params(signature, &iterator);
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_R4: return kArgumentFloat;
    case MONO_TYPE_I4: return kArgumentInt;
    case MONO_TYPE_STRING: return kArgumentString;
    default: break;
    }
    MonoClass* klass = mono_class_from_mono_type(type);
    if (!klass)
        return kArgumentUnsupported;
    if (std::string(mono_class_get_namespace(klass)) == "MirelEngine" && std::string(mono_class_get_name(klass)) == "AnimationEvent")
        return kArgumentEvent;
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* engineObject = manager ? manager->GetCommonClasses().engineObject : nullptr;
    if (engineObject && (klass == engineObject || mono_class_is_subclass_of(klass, engineObject, false)))
        return kArgumentObject;
    // Enums take the int argument. Other value types (double, bool, structs) are refused: the
    // int's four bytes would be read as a value of another size and meaning.
    if (mono_class_is_enum(klass))
        return kArgumentInt;
    return kArgumentUnsupported;
}
} // namespace

bool FireEvent(AnimationEvent& event, AnimationState* state, Component& animation)
{
    GameObject* gameObject = animation.GetGameObject();
    // Tested once before the walk: a handler that deactivates the GameObject does not stop the
    // remaining behaviours from being called.
    if (!gameObject || !gameObject->IsActive())
        return false;
    // The component list is read again at every step: a handler may add or remove components.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&gameObject->GetComponentAtIndex(i));
        if (!behaviour || !behaviour->GetInstance())
            continue;
        // A behaviour without the method is passed over silently, since the event is offered to
        // all scripts on the object.
        ScriptingMethod* method = behaviour->FindMethod(event.functionName.c_str());
        if (!method || !method->method)
            continue;

        ScriptingInvocation invocation(method);
        invocation.object = behaviour->GetInstance();
        invocation.logContext = behaviour;
        invocation.logException = true;
        MonoObject* managedEvent = nullptr;
        MonoClassField* eventPointerField = nullptr;
        switch (ClassifyParameters(method->method))
        {
        case kArgumentNone: break;
        case kArgumentFloat: invocation.arguments.AddFloat(event.floatParameter); break;
        case kArgumentInt: invocation.arguments.AddInt(event.intParameter); break;
        case kArgumentString: invocation.arguments.AddString(event.data.c_str()); break;
        case kArgumentObject:
            invocation.arguments.AddObject(GetScriptingWrapperForObject(event.objectReferenceParameter.Get()));
            break;
        case kArgumentEvent:
            managedEvent = CreateBorrowingManagedEvent(event, eventPointerField);
            if (managedEvent)
            {
                invocation.arguments.AddObject(managedEvent);
                break;
            }
            // Without a managed event there is no argument to pass, so the call is reported and
            // skipped, not made with an empty argument list.
            [[fallthrough]];
        case kArgumentUnsupported:
            ErrorStringObject(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters "
                                     "and the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
                                     ScriptingMethodGetName(method), behaviour->GetScriptClassName().c_str()),
                              behaviour->GetInstanceID());
            // This continues the component loop, not the switch: later behaviours still get the
            // event. Neither event.state nor the destruction setting has been touched yet, so
            // nothing needs undoing.
            continue;
        }

        // The earlier setting is restored instead of being forced to false, so a dispatch nested
        // inside a handler leaves the outer one's setting in place.
        const bool wasDisabled = IsImmediateDestructionDisabled();
        SetDisableImmediateDestruction(true);
        event.state = state;
        MonoObject* returned = invocation.InvokeReturningObject();
        SetDisableImmediateDestruction(wasDisabled);
        if (returned)
            behaviour->HandleCoroutineReturnValue(method, returned);
        // Cleared after the coroutine is handed over, so the state is still readable while
        // HandleCoroutineReturnValue runs.
        event.state = nullptr;
        // A managed event kept by the script no longer refers to the clip's record.
        if (managedEvent)
        {
            AnimationEvent* none = nullptr;
            mono_field_set_value(managedEvent, eventPointerField, &none);
        }
    }
    // True means the object was active, even if no behaviour had the method.
    return true;
}
