#pragma once
// The native entry points of the platform plug-ins, by name: the managed bindings declare them as
// external methods of "__Internal", and the managed runtime resolves each name to the function a
// native half registered here, without loading any library. A name no half registered resolves
// as an ordinary symbol of this program (or not at all: the binding then gets its
// EntryPointNotFoundException). The desktop store bridge's "KilnLink_..." names are such
// ordinary symbols: the program exports them by name (Platform/Services/KilnBridge.h).

#include <cstddef>

// The names, grouped by plug-in, in registration order (video ads, Adburst, Clipcast, Statwise,
// Game Center, PromoNest, then the game's own two).
const char* const* GetPluginEntryPointNames(size_t& count);

// A native half hands over its function for one of the names; false (logged) for a name outside
// the table or a null function.
bool RegisterPluginEntryPoint(const char* name, void* function);
// The registered function, or null.
void* FindPluginEntryPoint(const char* name);

// Makes "__Internal" external methods resolve through the table: call once, before the runtime
// loads the bindings.
void RegisterNativeEntryPointsWithRuntime();
