#pragma once
// The graphics device's part of every PlayerLoop frame, as the engine wiring installs it: begin
// (bind the frame framebuffer, clear to the shell's colour), end, present, and the frame
// statistics, which start with each frame, take its time at its end and are cleared once the
// present has read them.

namespace GraphicsFrameSteps
{
bool IsGfxInsideFrame();
void BeginGfxFrame();
// Runs once or twice per frame (after the end-of-frame calls, and in a presenting render): the
// frame's time is taken only once.
void EndGfxFrame();
void PresentGfxFrame();
// After the present: the next frame counts from zero.
void ResetGfxFrameStats();
} // namespace GraphicsFrameSteps
