#pragma once
// The shell's reproducible clock (MIREL_FRAME_TIME): installed as the engine's time-since-startup
// clock, it stands still within a frame and moves by the frame time before each player loop, so
// a run's game time and real time are the same run after run, however long a frame really took.

// The frame time comes from ReadFrameTimeSetting (Runtime/Utilities/FrameTimeSetting.h).

// Installs the clock at time 0, stepping `seconds` per frame; the frame timer stops sleeping.
void InstallFixedFrameClock(double seconds);
void UninstallFixedFrameClock();
bool IsFixedFrameClockInstalled();
// Moves the installed clock one frame on; nothing without one.
void AdvanceFixedFrameClock();
