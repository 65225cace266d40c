// The current quality level as lights, shadows and lightmaps read it: the loaded QualitySettings'
// current level, or a default level while none is loaded (tests, tools).
#pragma once

#include "Runtime/BaseClasses/QualitySettings.h"

const QualitySettings::QualitySetting& GetCurrentQualityLevel();
