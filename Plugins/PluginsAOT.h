// Registration of the plug-in assemblies' static AOT images (the kit and the bindings). Only an
// executable that links mirel_plugin_kit_aot, mirel_plugins_aot and mirel_litjson_aot includes this; it calls the
// function before the runtime starts.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

extern "C" void* mono_aot_module_K74RestKit_info;
extern "C" void* mono_aot_module_MirelPlugins_info;
extern "C" void* mono_aot_module_LitJson_info;

inline void RegisterPluginAOTModules()
{
    mono_aot_register_module(static_cast<void**>(mono_aot_module_K74RestKit_info));
    mono_aot_register_module(static_cast<void**>(mono_aot_module_MirelPlugins_info));
    mono_aot_register_module(static_cast<void**>(mono_aot_module_LitJson_info));
}
