/*
 * Builds managed arrays of value records by looking up the element class by name and copying the
 * native bytes in one block.
 */
#include "Runtime/ExportGenerated/ScriptingValueArrays.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstring>

MonoClass* GetEngineValueClass(const char* name)
{
    if (std::strcmp(name, "Int32") == 0)
        return mono_get_int32_class();
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetEngineClass(name) : nullptr;
}

MonoArray* CreateValueArray(const char* className, const void* data, size_t count, size_t elementSize)
{
    MonoClass* klass = GetEngineValueClass(className);
    if (!klass)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, count);
    // elementSize must equal the managed element size, or the block copy would misplace elements
    // or run past the array.
    if (array && data && count)
        std::memcpy(mono_array_addr_with_size(array, int(elementSize), 0), data, count * elementSize);
    return array;
}
