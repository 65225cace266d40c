// The embedding interface of the managed runtime, in one place for the scripting host.
#pragma once

#include <cstdint>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/tokentype.h>
#include <mono/utils/mono-error.h>

// Exported by the runtime but absent from its public headers.
extern "C" void mono_set_defaults(int verboseLevel, uint32_t optimizations);
extern "C" uint32_t mono_parse_default_optimizations(const char* text);

// The engine's opaque managed object type is the runtime's object.
inline MonoObject* ToMono(struct ScriptingObject* object) { return reinterpret_cast<MonoObject*>(object); }
inline struct ScriptingObject* FromMono(MonoObject* object) { return reinterpret_cast<struct ScriptingObject*>(object); }
