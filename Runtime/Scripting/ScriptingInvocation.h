// One call from the engine into managed code. A thrown managed exception is caught here, logged
// with its stack trace and the instance ID of the object the call ran for, and the call returns
// null: exceptions never reach engine code.
#pragma once

#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Scripting/ScriptingMethod.h"

class Object;

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() {}
    explicit ScriptingInvocationNoArgs(ScriptingMethod* method) : method(method) {}
    ScriptingInvocationNoArgs(const char* nameSpace, const char* className, const char* methodName);
    ScriptingInvocationNoArgs(MonoClass* klass, const char* methodName);
    virtual ~ScriptingInvocationNoArgs() {}

    virtual MonoObject* Invoke(MonoObject** exception);
    virtual bool Check();

    void InvokeIgnoringResult();
    MonoObject* InvokeReturningObject();
    bool InvokeReturningBool(MonoObject** exception);
    MonoObject* InvokeChecked();

    ScriptingMethod* method = nullptr;
    MonoObject* object = nullptr;
    Object* logContext = nullptr;
    MonoClass* classContext = nullptr;
    bool logException = true;

protected:
    MonoObject* InvokeWithArguments(void** arguments, MonoObject** exception);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() {}
    explicit ScriptingInvocation(ScriptingMethod* method) : ScriptingInvocationNoArgs(method) {}
    ScriptingInvocation(const char* nameSpace, const char* className, const char* methodName)
        : ScriptingInvocationNoArgs(nameSpace, className, methodName) {}
    ScriptingInvocation(MonoClass* klass, const char* methodName) : ScriptingInvocationNoArgs(klass, methodName) {}

    MonoObject* Invoke(MonoObject** exception) override;
    bool Check() override;
    void AdjustArgumentCount();

    ScriptingArguments arguments;
};

// Static-method calls with the runtime's argument array; a thrown exception is logged (context 0).
MonoObject* InvokeScriptingMethod(MonoMethod* method, void** arguments, MonoObject** exception);
MonoObject* CallStaticMonoMethodWithException(MonoClass* klass, const char* methodName, void** arguments,
                                              MonoObject** exception);
MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments);
MonoObject* CallStaticMethodByClassNameWithException(const char* className, const char* methodName, void** arguments,
                                                     MonoObject** exception);
MonoObject* CallStaticMethodByClassName(const char* className, const char* methodName, void** arguments);

// True when the calling thread may call managed code (it is known to the runtime); otherwise
// logs "Thread is not attached to scripting runtime".
bool CheckThreadAttachedToScriptingRuntime();

int GetScriptingArrayLength(MonoArray* array);
int GetScriptingArraySize(MonoArray* array);
void ScriptingObjectCallDefaultConstructor(MonoObject* object, MonoObject** exception);
void ScriptingObjectCallDefaultConstructorLogged(MonoObject* object);
bool ScriptingObjectIsBoxedTrue(MonoObject* object);
