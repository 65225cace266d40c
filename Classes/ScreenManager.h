#pragma once
// The shell's side of the screen manager: it makes the process's ScreenManagerIPhone. The base class
// and its accessors live with the engine (Runtime/Misc/ScreenManager.h).

#include "Runtime/Misc/ScreenManager.h"

class QualitySettingsServices;

// Installs a new ScreenManagerIPhone (an error when one exists already); Release drops it.
void CreateScreenManager();
void ReleaseScreenManager();
// The engine start's step: creates the screen manager, false when none came of it.
bool CreateScreenManagerStep();
// The frame's step: the screen's pending orientation and resolution changes.
void ApplyScreenChanges();
// What the quality settings need of the screen (the screen manager's requests and sizes) and of
// rendering (the LOD group manager's bias and maximum level).
QualitySettingsServices& GetScreenQualityServices();
