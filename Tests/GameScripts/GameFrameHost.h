// The test bed's frames: the managers and devices that game scripts running through whole player
// loop frames need (delayed calls and coroutines, silent audio, physics, a recording graphics
// device for textures and materials), and the internal calls through which the C# tests step
// frames on the manual clock, watch the log and make the native objects scripts cannot make.
#pragma once

#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include <vector>

class ManualClock;
typedef struct _MonoImage MonoImage;

// Installs the managers; the clock is the host's and moves only through Frame.
void StartGameFrameHost(ManualClock& clock);
void StopGameFrameHost();
// Gives every script class of the image its run-time script, as the data builder gives the
// scripts a game's scenes name, so that AddComponent finds them by name.
void RegisterScriptsOfImage(MonoImage* image, MonoImage* engine);
const std::vector<InternalCallEntry>& GameFrameHostCalls();
