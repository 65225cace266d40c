#pragma once
// The frame the shell presents, as pixels: read back from the main surface's frame framebuffer
// (for the window of a windowed run, and for screenshots of an offscreen run) and written as PNG.

#include <string>

class Image;

// Until cameras render, every frame starts from this colour, so a presented frame never shows
// the previous one and a read-back tells which channel went where.
extern const float kFrameClearColor[4];

// Reads the main surface's frame (its render size, RGBA32, bottom row first, as images are
// kept). False when there is no surface or device, or the device refuses.
bool ReadPresentedFrame(Image& image);

// Writes the image as "frame%04d.png" (the frame number) into the folder, creating it; the
// written path in `path`. False, with one logged error, when the folder or file cannot be made.
bool WriteFramePNG(const Image& image, const std::string& folder, int frameNumber, std::string& path);
