// Registration of the game assembly's static AOT image. Only an executable that links
// mirel_game_aot includes this; it calls the function before the runtime starts.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

extern "C" void* mono_aot_module_MirelGame_info;

inline void RegisterGameAOTModule()
{
    mono_aot_register_module(static_cast<void**>(mono_aot_module_MirelGame_info));
}
