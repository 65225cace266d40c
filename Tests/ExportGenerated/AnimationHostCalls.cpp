// The animation binding tests' host helpers: events the managed API cannot build (it has no
// setters for an event's fields) are made here and dispatched to the C# test's own scripts.
#include "Tests/ExportGenerated/BindingsTestHost.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
AnimationEvent MakeEvent(float time, MonoString* function, float floatParameter, int intParameter, MonoString* data,
                         MonoObject* target)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = ScriptingStringToStdString(function);
    event.data = ScriptingStringToStdString(data);
    event.objectReferenceParameter = ScriptingObjectToObjectOfClass<Object>(target);
    event.floatParameter = floatParameter;
    event.intParameter = intParameter;
    return event;
}

// One event dispatched on the Animation's GameObject as a playing state would, without a state.
bool Native_FireAnimationEvent(MonoObject* animation, MonoString* function, float floatParameter, int intParameter,
                               MonoString* data, MonoObject* target)
{
    Animation* component = ScriptingObjectToObjectOfClassChecked<Animation>(animation);
    AnimationEvent event = MakeEvent(0.0f, function, floatParameter, intParameter, data, target);
    return FireEvent(event, nullptr, *component);
}

void Native_AddClipEvent(MonoObject* clip, float time, MonoString* function, int intParameter)
{
    ScriptingObjectToObjectOfClassChecked<AnimationClip>(clip)->AddEvent(
        MakeEvent(time, function, 0.0f, intParameter, nullptr, nullptr));
}

// Advances the Animation's states by the given seconds past the host's current time.
void Native_UpdateAnimation(MonoObject* animation, double seconds)
{
    ScriptingObjectToObjectOfClassChecked<Animation>(animation)->UpdateAnimation(HostTimeManager().GetCurTime() + seconds);
}
} // namespace

const std::vector<InternalCallEntry>& AnimationHostCalls()
{
    static const std::vector<InternalCallEntry> calls = {
        {"MirelTests.Native::FireAnimationEvent", reinterpret_cast<const void*>(&Native_FireAnimationEvent)},
        {"MirelTests.Native::AddClipEvent", reinterpret_cast<const void*>(&Native_AddClipEvent)},
        {"MirelTests.Native::UpdateAnimation", reinterpret_cast<const void*>(&Native_UpdateAnimation)},
    };
    return calls;
}
