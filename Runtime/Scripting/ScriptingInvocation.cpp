#include "Runtime/Scripting/ScriptingInvocation.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingMethodRegistry.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
int InstanceIDOf(Object* object)
{
    return object ? object->GetInstanceID() : 0;
}

ScriptingMethodRegistry* MethodRegistry()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetScriptingMethodRegistry() : nullptr;
}

// The calling thread's identity, read once per thread: the per-call test below then costs one
// thread-local load instead of a call into the thread library.
bool CallingThreadIsMainThread()
{
    thread_local const Thread::ThreadID self = Thread::GetCurrentThreadID();
    return MainThreadID != Thread::ThreadID() && self == MainThreadID;
}

// The method's thunk when the call runs on the main thread, made there at the first call; null
// elsewhere and for methods that have none. Only the main thread reads or writes the two fields.
void* MainThreadDirectEntry(ScriptingMethod& method)
{
    if (!CallingThreadIsMainThread())
        return nullptr;
    if (!method.directEntryResolved)
    {
        method.directEntry = ScriptingMethodGetDirectEntry(method.method);
        method.directEntryResolved = true;
    }
    return method.directEntry;
}
}

bool CheckThreadAttachedToScriptingRuntime()
{
    // The runtime's per-thread domain is set only on threads it knows; asking for the current
    // thread object on any other thread is not safe.
    if (mono_domain_get())
        return true;
    ErrorString("Thread is not attached to scripting runtime");
    return false;
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(const char* nameSpace, const char* className, const char* methodName)
{
    if (ScriptingMethodRegistry* registry = MethodRegistry())
        method = registry->GetMethodByNames(nameSpace, className, methodName, 0);
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(MonoClass* klass, const char* methodName)
{
    if (ScriptingMethodRegistry* registry = MethodRegistry())
        method = registry->GetMethod(klass, methodName, 0);
}

MonoObject* ScriptingInvocationNoArgs::InvokeWithArguments(void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    if (!method)
        return nullptr;
    MonoObject* result = nullptr;
    // The main thread started the runtime and stays attached to it for the runtime's life, so a
    // call through the thunk there skips the attachment test.
    void* entry = object ? MainThreadDirectEntry(*method) : nullptr;
    if (!entry && !CheckThreadAttachedToScriptingRuntime())
        return nullptr;
    if (entry)
    {
        // The thunk of a method returning nothing (the invoke's result for it is null as well); it
        // catches what the method throws into the out-parameter, as the invoke does.
        typedef void (*DirectEntry)(MonoObject*, MonoObject**);
        reinterpret_cast<DirectEntry>(entry)(object, exception);
    }
    else
    {
        result = mono_runtime_invoke(method->method, object, arguments, exception);
    }
    if (!*exception)
        return result;
    if (logException)
        LogScriptingException(*exception, InstanceIDOf(logContext), std::string());
    return nullptr;
}

MonoObject* ScriptingInvocationNoArgs::Invoke(MonoObject** exception)
{
    // The runtime takes no argument array for a method without parameters; building an empty
    // ScriptingArguments here would clear its 180 bytes on every per-frame call.
    return InvokeWithArguments(nullptr, exception);
}

bool ScriptingInvocationNoArgs::Check()
{
    if (!method)
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    if (method->instance && !object)
    {
        ErrorStringObject(Format("Failed to call instance function %s because the no object was provided",
                                 ScriptingMethodGetName(method)),
                          InstanceIDOf(logContext));
        return false;
    }
    if (!method->instance && object)
    {
        ErrorStringObject(Format("Failed to call static function %s because an object was provided",
                                 ScriptingMethodGetName(method)),
                          InstanceIDOf(logContext));
        return false;
    }
    return true;
}

void ScriptingInvocationNoArgs::InvokeIgnoringResult()
{
    MonoObject* exception;
    Invoke(&exception);
}

MonoObject* ScriptingInvocationNoArgs::InvokeReturningObject()
{
    MonoObject* exception;
    return Invoke(&exception);
}

bool ScriptingInvocationNoArgs::InvokeReturningBool(MonoObject** exception)
{
    MonoObject* result = Invoke(exception);
    // Direct entries serve only methods returning nothing, so a result is always the invoke's boxed
    // Boolean.
    if (*exception || !result)
        return false;
    return *static_cast<const uint8_t*>(mono_object_unbox(result)) != 0;
}

MonoObject* ScriptingInvocationNoArgs::InvokeChecked()
{
    if (!Check())
        return nullptr;
    MonoObject* exception;
    return Invoke(&exception);
}

MonoObject* ScriptingInvocation::Invoke(MonoObject** exception)
{
    return InvokeWithArguments(arguments.GetArguments(), exception);
}

bool ScriptingInvocation::Check()
{
    if (!ScriptingInvocationNoArgs::Check())
        return false;
    return arguments.MatchesMethodSignature(method->method);
}

void ScriptingInvocation::AdjustArgumentCount()
{
    if (method)
        arguments.ClampToParameterCount(method->method);
}

MonoObject* InvokeScriptingMethod(MonoMethod* method, void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    if (!CheckThreadAttachedToScriptingRuntime())
        return nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, exception);
    if (!*exception)
        return result;
    LogScriptingException(*exception, 0, std::string());
    return nullptr;
}

MonoObject* CallStaticMonoMethodWithException(MonoClass* klass, const char* methodName, void** arguments,
                                              MonoObject** exception)
{
    *exception = nullptr;
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (!method)
    {
        ErrorString(Format("Couldn't call method %s in class %s because it wasn't found.", methodName,
                           klass ? mono_class_get_name(klass) : "(null)"));
        return nullptr;
    }
    return InvokeScriptingMethod(method, arguments, exception);
}

MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments)
{
    MonoObject* exception;
    return CallStaticMonoMethodWithException(klass, methodName, arguments, &exception);
}

MonoObject* CallStaticMethodByClassNameWithException(const char* className, const char* methodName, void** arguments,
                                                     MonoObject** exception)
{
    *exception = nullptr;
    MonoMethod* method = FindEngineClassMethod(className, methodName);
    if (!method)
    {
        ErrorString(Format("Couldn't call method %s because the class %s couldn't be found.", methodName, className));
        return nullptr;
    }
    return InvokeScriptingMethod(method, arguments, exception);
}

MonoObject* CallStaticMethodByClassName(const char* className, const char* methodName, void** arguments)
{
    MonoObject* exception;
    return CallStaticMethodByClassNameWithException(className, methodName, arguments, &exception);
}

int GetScriptingArrayLength(MonoArray* array)
{
    return int(mono_array_length(array));
}

int GetScriptingArraySize(MonoArray* array)
{
    return array ? int(mono_array_length(array)) : 0;
}

void ScriptingObjectCallDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    *exception = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (std::strcmp(mono_method_get_name(method), ".ctor") != 0 || ScriptingMethodGetParameterCount(method) != 0)
            continue;
        if (!CheckThreadAttachedToScriptingRuntime())
            return;
        mono_runtime_invoke(method, object, nullptr, exception);
        return;
    }
}

void ScriptingObjectCallDefaultConstructorLogged(MonoObject* object)
{
    if (!object)
        return;
    MonoObject* exception;
    ScriptingObjectCallDefaultConstructor(object, &exception);
    if (exception)
        LogScriptingException(exception, 0, std::string());
}

bool ScriptingObjectIsBoxedTrue(MonoObject* object)
{
    if (!object || mono_object_get_class(object) != mono_get_boolean_class())
        return false;
    return *static_cast<const uint8_t*>(mono_object_unbox(object)) != 0;
}
