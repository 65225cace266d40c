#pragma once
// The small functions through which the shell reads the player settings and the engine state it
// needs (surface formats, API, frame rate, orientations, multisampling, screenshots), and drives
// the screen manager. Without loaded player settings each answers with the player's defaults.

class Image;

// api 2 (OpenGL ES 2.0) when the graphics setting is 1, api 1 (ES 1.1) when it is 0.
bool IsGLESApiSelected(int api);
bool HasGLExtension(const char* name);
// 3 automatic for performance, 4 automatic for quality, 5..7 fixed sizes, anything else native.
int GetTargetResolutionSetting();
bool UseColor32Bit();
bool UseDepth24Bit();
bool UseAnimatedAutorotation();
int GetAccelerometerFrequency();
// The engine's target frame rate: 0 or less gives 30, above 60 gives 60.
int GetTargetFps();
// Before the engine runs, `defaultCount`; afterwards the current quality level's anti-aliasing
// clamped to 0..4.
int GetMsaaSampleCount(int defaultCount);
void SetEngineRunning(bool running);
bool IsEngineRunning();

void SetScreenScale(float scale);
float GetScreenScale();

// The screen manager's allowed-orientation bit, orientation and requested orientation.
bool IsOrientationAllowed(int bit);
void SetScreenOrientation(int orientation);
int GetRequestedOrientation();
// Logs "Requesting Resolution: %ux%u" and asks the screen manager for that size (fullscreen,
// refresh rate -1); the frame loop re-creates the main surface when the size has changed.
void RequestMainResolution(unsigned width, unsigned height);
// The screen manager's width and height; (0, 0) when there is none.
void GetRequestedRenderSize(int& width, int& height);
float GetScreenDpi();

// For plug-in native halves that drew with OpenGL themselves: the device forgets every cached
// render state, while its world, view and projection matrices stay as they were.
void InvalidateGfxStateKeepMatrices();

bool HasPendingScreenshot();
void CapturePendingScreenshot();
// What screenshots read, as the engine wiring installs it: the render manager's window rectangle
// (the main surface's size before one exists), and the frame's pixels through the graphics device.
void GetMainWindowRect(int& x, int& y, int& width, int& height);
bool ReadFramePixels(Image& image, int x, int y, int width, int height);

// At engine start: the player settings' allowed orientations 0..3 become the screen manager's bits
// 1, 2, 8 and 4, and the default orientation 0..4 becomes the requested orientation 1, 2, 4, 3, 5
// (any other value 0).
void ApplyOrientationsFromPlayerSettings();
int RequestedOrientationFromDefault(int defaultScreenOrientation);
