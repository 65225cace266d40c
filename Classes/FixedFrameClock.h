#pragma once
// The shell's reproducible clock (MIREL_FRAME_TIME): installed as the engine's time-since-startup
// clock, it stands still within a frame and moves by the frame time before each player loop, so
// a run's game time and real time are the same run after run, however long a frame really took.

#include <string>

// Reads MIREL_FRAME_TIME. Unset or empty: true, seconds 0 (the host clock). A value that is not a
// number above 0: false, with one message naming the variable in `error`.
bool ReadFixedFrameTime(double& seconds, std::string& error);

// Installs the clock at time 0, stepping `seconds` per frame; the frame timer stops sleeping.
void InstallFixedFrameClock(double seconds);
void UninstallFixedFrameClock();
bool IsFixedFrameClockInstalled();
// Moves the installed clock one frame on; nothing without one.
void AdvanceFixedFrameClock();
