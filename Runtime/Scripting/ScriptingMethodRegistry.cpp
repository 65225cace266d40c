#include "Runtime/Scripting/ScriptingMethodRegistry.h"

#include "Runtime/Scripting/ScriptingTypeRegistry.h"

#include <set>

int ScriptingMethodGetParameterCount(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature ? int(mono_signature_get_param_count(signature)) : 0;
}

bool ScriptingMethodIsInstance(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature && mono_signature_is_instance(signature);
}

bool ScriptingMethodMatchesFlags(const ScriptingMethod* method, int flags)
{
    return MethodMatchesFlags(flags, method->instance, ScriptingMethodGetParameterCount(method->method));
}

const char* ScriptingMethodGetName(const ScriptingMethod* method)
{
    return method && method->method ? mono_method_get_name(method->method) : "";
}

void* ScriptingMethodGetDirectEntry(MonoMethod* method)
{
    // The runtime's unmanaged thunk is compiled code callable as (instance, exception out) that
    // catches what the method throws into the out-parameter. Only methods returning nothing get one:
    // the thunk of a value-returning method hands back a raw value (or returns through memory for a
    // large struct), where callers of the invoke expect a boxed object. Methods on value types take
    // an unboxed `this`, and abstract methods have no code, so those stay on the invoke too.
    if (!method)
        return nullptr;
    MonoMethodSignature* signature = mono_method_signature(method);
    if (!signature || !mono_signature_is_instance(signature) || mono_signature_get_param_count(signature) != 0)
        return nullptr;
    MonoType* returnType = mono_signature_get_return_type(signature);
    if (!returnType || mono_type_get_type(returnType) != MONO_TYPE_VOID)
        return nullptr;
    MonoClass* klass = mono_method_get_class(method);
    uint32_t implementationFlags = 0;
    const uint32_t kAbstract = 0x0400; // METHOD_ATTRIBUTE_ABSTRACT
    if (!klass || mono_class_is_valuetype(klass) || (mono_method_get_flags(method, &implementationFlags) & kAbstract))
        return nullptr;
    return mono_method_get_unmanaged_thunk(method);
}

ScriptingMethod* ScriptingMethodRegistry::GetMethod(MonoClass* klass, const char* name, int flags)
{
    if (!klass || !name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    auto byClass = m_ByClass.find(klass);
    if (byClass != m_ByClass.end())
    {
        auto byName = byClass->second.find(name);
        if (byName != byClass->second.end())
        {
            for (ScriptingMethod* entry : byName->second)
                if (!entry || ScriptingMethodMatchesFlags(entry, flags))
                    return entry;
        }
    }

    ScriptingMethod* answer = m_Factory->Produce(klass, name, flags);
    if (!answer && !(flags & kScriptingMethodDontSearchBaseClasses))
    {
        MonoClass* parent = mono_class_get_parent(klass);
        if (parent)
            answer = GetMethod(parent, name, flags);
    }
    // The base-class answer is shared with the base's own list; InvalidateCache releases each
    // record once however many lists hold it.
    m_ByClass[klass][name].push_back(answer);
    return answer;
}

ScriptingMethod* ScriptingMethodRegistry::GetMethodByNames(const char* nameSpace, const char* className,
                                                           const char* name, int flags)
{
    MonoClass* klass = m_TypeRegistry ? m_TypeRegistry->GetType(nameSpace, className) : nullptr;
    return klass ? GetMethod(klass, name, flags) : nullptr;
}

ScriptingMethod* ScriptingMethodRegistry::GetMethodForRuntimeMethod(MonoMethod* method)
{
    if (!method)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    auto found = m_ByRuntimeMethod.find(method);
    if (found != m_ByRuntimeMethod.end())
        return found->second;
    ScriptingMethod* record = m_Factory->Produce(method);
    m_ByRuntimeMethod.emplace(method, record);
    return record;
}

void ScriptingMethodRegistry::GetMethods(MonoClass* klass, std::vector<ScriptingMethod*>& output, int flags)
{
    for (MonoClass* current = klass; current; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            ScriptingMethod* record = GetMethodForRuntimeMethod(method);
            if (record && ScriptingMethodMatchesFlags(record, flags))
                output.push_back(record);
        }
        if (flags & kScriptingMethodDontSearchBaseClasses)
            break;
    }
}

void ScriptingMethodRegistry::InvalidateCache()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    std::set<ScriptingMethod*> records;
    for (auto& byClass : m_ByClass)
        for (auto& byName : byClass.second)
            for (ScriptingMethod* record : byName.second)
                if (record)
                    records.insert(record);
    for (ScriptingMethod* record : records)
        m_Factory->Release(record);
    m_ByClass.clear();
    for (auto& entry : m_ByRuntimeMethod)
        m_Factory->Release(entry.second);
    m_ByRuntimeMethod.clear();
}
