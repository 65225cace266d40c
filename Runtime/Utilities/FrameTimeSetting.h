// The fixed time per frame of a reproducible run, MIREL_FRAME_TIME=<seconds>: the shell advances
// the engine's clock by it once per frame instead of reading the host clock, and the audio
// capture renders that much sound per frame, so that game time, real time and sound agree.
#pragma once

#include <string>

// A frame time is a finite decimal number of seconds above 0 with nothing after it; false for
// anything else (the C locale's notation whatever the process locale).
bool ParseFrameTimeSeconds(const char* text, double& seconds);

// The one reader of MIREL_FRAME_TIME, which the shell calls at start. Unset or empty: true,
// seconds 0 (the host clock). A value that is not a number above 0: false, with one message
// naming the variable in `error`.
bool ReadFrameTimeSetting(double& seconds, std::string& error);

// The run's fixed frame time as the shell read it (0: the host clock runs the frames); the audio
// capture renders this much sound per tick. Set before the audio kit starts.
void SetFixedFrameTime(double seconds);
double GetFixedFrameTime();

constexpr const char* kFrameTimeVariable = "MIREL_FRAME_TIME";
