// Native side of MirelEngine.MonoBehaviour (calls by name after a delay, coroutines, the GUI
// layout switch) and of the managed Coroutine handle's finaliser.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstdlib>

namespace
{
// Raises NullReferenceException when the behaviour is null or destroyed. Where a call below
// resolves it relative to its other checks decides which exception a script sees.
MonoBehaviour* Self(MonoObject* self)
{
    return ScriptingObjectToObjectOfClassChecked<MonoBehaviour>(self);
}

// The script instance is connected to its engine object by the scripting host.
void MonoBehaviour_CUSTOM_ctor(MonoObject*)
{
}

void MonoBehaviour_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    // The last argument is the repeat rate; 0 asks for a single call after the delay.
    Self(self)->InvokeDelayed(ScriptingStringToCppString(methodName), time, 0.0f);
}

void MonoBehaviour_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    // Resolved before the rate is tested, so a destroyed behaviour is reported ahead of a bad
    // rate.
    MonoBehaviour* behaviour = Self(self);
    // Checked before anything is scheduled; NaN and negative rates fail the test too.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        RaiseMirelException("Invoke repeat rate has to be larger than 0.00001F)");
    // A rate of 0 is accepted and makes the same request as Invoke, a single call. A rate of 0.5
    // passes as a repeat, while 0.000001 has already been refused above.
    behaviour->InvokeDelayed(ScriptingStringToCppString(methodName), time, repeatRate);
}

// A null name cancels nothing: the comparison needs a name.
void MonoBehaviour_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    // The behaviour is resolved even when the name is null, so a destroyed one still raises.
    MonoBehaviour* behaviour = Self(self);
    if (methodName)
        behaviour->CancelInvoke(ScriptingStringToCppString(methodName));
}

void MonoBehaviour_Internal_CancelInvokeAll(MonoObject* self)
{
    Self(self)->CancelAllInvokes();
}

bool MonoBehaviour_IsInvoking(MonoObject* self, MonoString* methodName)
{
    MonoBehaviour* behaviour = Self(self);
    // A null name answers false without asking the behaviour; the short circuit also keeps null
    // away from the string conversion.
    return methodName && behaviour->IsInvoking(ScriptingStringToCppString(methodName));
}

bool MonoBehaviour_Internal_IsInvokingAll(MonoObject* self)
{
    return Self(self)->IsInvokingAny();
}

MonoObject* MonoBehaviour_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    // Tested before the behaviour is resolved, so a null routine raises first. The raise does not
    // return, and the start below gets a real enumerator.
    if (!routine)
        RaiseNullReferenceException("(null)");
    return Self(self)->StartCoroutineFromEnumerator(routine);
}

MonoObject* MonoBehaviour_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    // Raises for a null name, where CancelInvoke and IsInvoking quietly accept one. The test also
    // keeps null away from the conversion below.
    if (!methodName)
        RaiseNullReferenceException("(null)");
    MonoBehaviour* behaviour = Self(self);
    // Mono allocates this buffer and the caller owns it, so it has to be given back with
    // mono_free.
    char* name = mono_string_to_utf8(methodName);
    // The result is held in a variable so that the name can be freed after the start has used it
    // and before returning. A failed conversion is passed as an empty name, not as a null pointer.
    MonoObject* result = behaviour->StartCoroutineByName(name ? name : "", value);
    mono_free(name);
    return result;
}

void MonoBehaviour_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    MonoBehaviour* behaviour = Self(self);
    // The temporary string lives until the call ends, so the character pointer is valid for
    // StopCoroutine but must not be kept.
    behaviour->StopCoroutine(ScriptingStringToStdString(methodName).c_str());
}

void MonoBehaviour_StopAllCoroutines(MonoObject* self)
{
    Self(self)->StopAllCoroutines();
}

void MonoBehaviour_set_useGUILayout(MonoObject* self, bool value)
{
    Self(self)->SetUseGUILayout(value);
}

// Runs from the finaliser: a handle whose native pointer is zero does nothing.
void Coroutine_ReleaseCoroutine(MonoObject* self)
{
    // The native pointer is read from the managed handle, and the release gives up the scripting
    // side's hold on the coroutine.
    if (Coroutine* coroutine = GetCoroutineFromManaged(self))
        Coroutine::ReleaseFromScripting(coroutine);
}
}

// The names must match the managed declarations letter for letter, and the pointers carry no
// signature, so parameter changes have to be made on both sides.
void AppendMonoBehaviourBindings(std::vector<InternalCallEntry>& table)
{
    // The managed name of a constructor is .ctor, which cannot be part of a C++ function name, so
    // the two names differ here.
    table.push_back({"MirelEngine.MonoBehaviour::.ctor", reinterpret_cast<const void*>(&MonoBehaviour_CUSTOM_ctor)});
    table.push_back({"MirelEngine.MonoBehaviour::Invoke", reinterpret_cast<const void*>(&MonoBehaviour_Invoke)});
    table.push_back({"MirelEngine.MonoBehaviour::InvokeRepeating", reinterpret_cast<const void*>(&MonoBehaviour_InvokeRepeating)});
    table.push_back({"MirelEngine.MonoBehaviour::CancelInvoke", reinterpret_cast<const void*>(&MonoBehaviour_CancelInvoke)});
    table.push_back({"MirelEngine.MonoBehaviour::Internal_CancelInvokeAll",
                     reinterpret_cast<const void*>(&MonoBehaviour_Internal_CancelInvokeAll)});
    table.push_back({"MirelEngine.MonoBehaviour::IsInvoking", reinterpret_cast<const void*>(&MonoBehaviour_IsInvoking)});
    table.push_back({"MirelEngine.MonoBehaviour::Internal_IsInvokingAll",
                     reinterpret_cast<const void*>(&MonoBehaviour_Internal_IsInvokingAll)});
    table.push_back({"MirelEngine.MonoBehaviour::StartCoroutine_Auto",
                     reinterpret_cast<const void*>(&MonoBehaviour_StartCoroutine_Auto)});
    table.push_back({"MirelEngine.MonoBehaviour::StartCoroutine", reinterpret_cast<const void*>(&MonoBehaviour_StartCoroutine)});
    table.push_back({"MirelEngine.MonoBehaviour::StopCoroutine", reinterpret_cast<const void*>(&MonoBehaviour_StopCoroutine)});
    table.push_back({"MirelEngine.MonoBehaviour::StopAllCoroutines",
                     reinterpret_cast<const void*>(&MonoBehaviour_StopAllCoroutines)});
    table.push_back({"MirelEngine.MonoBehaviour::set_useGUILayout",
                     reinterpret_cast<const void*>(&MonoBehaviour_set_useGUILayout)});
    // Registered under the class Coroutine, not MonoBehaviour, because the finaliser belongs to
    // the handle a started coroutine returns.
    table.push_back({"MirelEngine.Coroutine::ReleaseCoroutine", reinterpret_cast<const void*>(&Coroutine_ReleaseCoroutine)});
}
