// Registration of the managed engine API's static AOT image. Only an executable that links
// mirel_engine_aot includes this; it calls the function before InitializeMonoFromMain.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

extern "C" void* mono_aot_module_MirelEngine_info;

inline void RegisterMirelEngineAOTModule()
{
    mono_aot_register_module(static_cast<void**>(mono_aot_module_MirelEngine_info));
}
