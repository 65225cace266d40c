// The fixed time per frame of a reproducible run, MIREL_FRAME_TIME=<seconds>: the shell advances
// the engine's clock by it once per frame instead of reading the host clock, and the audio
// capture renders that much sound per frame, so that game time, real time and sound agree.
#pragma once

// A frame time is a finite decimal number of seconds above 0 with nothing after it; false for
// anything else (the C locale's notation whatever the process locale).
bool ParseFrameTimeSeconds(const char* text, double& seconds);

// MIREL_FRAME_TIME when it is set and valid, else 0: the host clock runs the frames. The shell
// refuses an invalid value at start, so readers after it see 0 only when the variable is unset.
double FixedFrameTimeFromEnvironment();

constexpr const char* kFrameTimeVariable = "MIREL_FRAME_TIME";
