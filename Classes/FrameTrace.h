// MIREL_TRACE=<file>: one line per player frame of what a reproducible run's result is made of, so
// that two runs of the same inputs can be compared frame by frame and the first frame where they
// part found:
//
//   frame <n> bodies <count> <hash> aboard <n> async <n> sounds <n> random <n> gc <n> final <n> objects <n>
//
// bodies: the rigidbodies and one hash of their positions, rotations, velocities and angular
// velocities (in instance-ID order, by bit pattern); aboard: the passengers the level counts on
// board (-1 outside a level); async: loading operations completed so far; sounds: audio sources
// playing; random: the scripts' random draws so far; gc: managed collections so far; final: the
// managed objects finalised so far; objects: the engine objects loaded. Off, it costs one test per frame.
#pragma once

#include <string>

// Opens the file (it starts empty); false, with the trace off, when it cannot be written.
bool StartFrameTrace(const std::string& path);
bool IsFrameTraceOn();
// The line of the player frame that just ended.
void WriteFrameTrace(int playerFrame);
void StopFrameTrace();
