#pragma once
// The graphics device's part of every PlayerLoop frame, as the shell installs it: begin (bind the
// frame framebuffer, clear to the shell's colour), end, present, and the frame statistics, which
// start with each frame, take its time at its end and are cleared once the present has read them.

void InstallGraphicsFrameSteps();
