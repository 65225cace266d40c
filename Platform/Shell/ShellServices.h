#pragma once
// The shell's services for the engine: the one header of the shell that Runtime/ includes.
// Device facts (model, generation, density, system name and version, language, reachability,
// the device identifier, the idle timer), system facts (memory, processor type, the copy buffer,
// URL opening, MD5), the on-screen keyboard, and the foundation's processor count and real-time
// clock, which the shell answers with as well.

#include "Platform/Shell/DeviceInfo.h"
#include "Platform/Shell/SystemInfo.h"
#include "Platform/Shell/TouchKeyboard.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/TimeSinceStartup.h"
