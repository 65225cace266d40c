// Screenshots scripts ask for: the request is stored, the frame is read back at the next present
// (rendered again in tiles for a super-size factor of 2 or more) and a worker thread writes the
// PNG below the Documents folder.
#pragma once

#include <string>

class Image;

// What the graphics device and the renderer supply; null entries mean "not available".
struct ScreenshotServices
{
    // The render manager's window rectangle in pixels.
    void (*getWindowRect)(int& x, int& y, int& width, int& height) = nullptr;
    // Reads the rectangle of the bound colour buffer into the image (RGBA32, the rectangle's size).
    bool (*readPixels)(Image& image, int x, int y, int width, int height) = nullptr;
    // Super-size: before the tiles (raise anisotropy, lower mip bias), one tile's render with the
    // cameras shifted by the sub-pixel offset (column j, row i of S), and the restore afterwards.
    void (*beginSuperSize)(int superSize) = nullptr;
    void (*renderSuperSizeTile)(int row, int column, int superSize) = nullptr;
    void (*endSuperSize)() = nullptr;
};
ScreenshotServices& GetScreenshotServices();

// The factor is clamped to 0..16. A name that would leave the Documents folder is refused.
void RequestScreenshot(const std::string& fileName, int superSize);
bool IsScreenshotPending();
const std::string& GetPendingScreenshotPath();
int GetScreenshotSuperSize();
// At the present, with the frame's colour buffer bound.
void CaptureScreenshotNow();
void WaitForScreenshotThread();
