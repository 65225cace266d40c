#pragma once
// The shell's side of the screen manager: it makes the process's ScreenManagerIPhone. The base class
// and its accessors live with the engine (Runtime/Misc/ScreenManager.h).

#include "Runtime/Misc/ScreenManager.h"

// Installs a new ScreenManagerIPhone (an error when one exists already); Release drops it.
void CreateScreenManager();
void ReleaseScreenManager();
