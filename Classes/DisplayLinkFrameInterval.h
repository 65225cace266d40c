#pragma once
// How many display refreshes (of 60 a second) pass per engine frame, from the engine's target
// frame rate: the rule at start-up and the rule when a script changes the rate later.

// The target frame rate the shell runs at: 0 or less counts as 30, above 60 as 60.
int ClampTargetFps(int targetFrameRate);
// At start-up: integer part of 60 / ClampTargetFps (so 1 to 2 for 0, 30, 45, 60...; 3 for 20).
int FrameIntervalAtStartup(int targetFrameRate);
// When the rate changes at run time: a rate below 1 counts as 60 (not 30); integer part of
// 60 / rate, at least 1.
int FrameIntervalForFrameRate(int framesPerSecond);
