// Managed arrays of the engine's value records (Vector3, Color, BoneWeight, ...) for the
// rendering bindings: the managed layouts equal the engine records, so elements cross as bytes.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

#include <cstddef>
#include <cstring>

// The class MirelEngine.<name> of the loaded engine assembly; null when there is none.
MonoClass* GetEngineValueClass(const char* name);

// A new array of the engine class (or of System.Int32 for "Int32"), count elements copied from
// data (which may be null for zeroed elements). Never null while the class exists.
MonoArray* CreateValueArray(const char* className, const void* data, size_t count, size_t elementSize);

template<class T>
MonoArray* CreateValueArray(const char* className, const T* data, size_t count)
{
    return CreateValueArray(className, data, count, sizeof(T));
}

// The elements of a managed array of records of T; null for a null or empty array.
template<class T>
T* ScriptingArrayElements(MonoArray* array)
{
    if (!array || mono_array_length(array) == 0)
        return nullptr;
    return reinterpret_cast<T*>(mono_array_addr_with_size(array, sizeof(T), 0));
}

inline size_t ScriptingArrayLength(MonoArray* array)
{
    return array ? size_t(mono_array_length(array)) : 0;
}
