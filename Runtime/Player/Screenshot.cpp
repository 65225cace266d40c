/*
 * Holds at most one screenshot request and turns it into a PNG in two stages. RequestScreenshot
 * checks the name and stores path and factor in file-level variables; CaptureScreenshotNow later
 * reads the pixels through the service table, hands image and path to a worker thread and clears
 * the request. The graphics work stays on the calling thread, while the conversion and file
 * writing happen on the worker. WaitForScreenshotThread blocks until the last save has finished.
 */
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Runtime/Textures/Image.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformFolders.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kMaxSuperSize = 16;
const int kBytesPerPixel = 4; // RGBA32

bool gPending = false;
std::string gPendingPath;
int gSuperSize = 0;

struct SaveJob
{
    std::string path;
    std::unique_ptr<Image> image;
};

Thread& ScreenshotThread()
{
    static Thread thread;
    return thread;
}

void* SaveScreenshot(void* userData)
{
    // The worker owns the job from here, so image and path are freed on either outcome of the
    // save.
    std::unique_ptr<SaveJob> job(static_cast<SaveJob*>(userData));
    job->image->ReformatImage(job->image->GetWidth(), job->image->GetHeight(), kTexFormatRGB24);
    if (!job->image->SaveAsPNG(job->path))
        ErrorString("Failed to store screen shot");
    return nullptr;
}

// A script-given name stays below the Documents folder: no ".." component anywhere.
bool StaysInsideFolder(const std::string& name)
{
    size_t start = 0;
    while (start <= name.size())
    {
        // Whole components are compared, so "a/../b" is refused but "a..b" passes. Both slash
        // kinds separate components, and an empty name passes as one empty component.
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// Tile pixel (column c, row r) goes to result pixel (c·S + j, r·S + i).
void InterleaveTile(const Image& tile, Image& result, int row, int column, int superSize)
{
    for (int r = 0; r < tile.GetHeight(); ++r)
    {
        const uint8_t* source = tile.GetRowPtr(r);
        // With a factor of 2, the tile for row 1, column 0 puts its pixel (3, 5) at (6, 11) of the
        // result.
        uint8_t* target = result.GetRowPtr(r * superSize + row);
        for (int c = 0; c < tile.GetWidth(); ++c)
            std::memcpy(target + size_t(c * superSize + column) * kBytesPerPixel, source + size_t(c) * kBytesPerPixel,
                        kBytesPerPixel);
    }
}

// Returns null when the window has no area, no reader is set or the plain read fails. Factors 0
// and 1 both take the plain path. A factor S renders S·S window-sized tiles: 800 × 600 with a
// factor of 2 gives 1600 × 1200 from four tiles.
std::unique_ptr<Image> Capture(const ScreenshotServices& services, int superSize)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (services.getWindowRect)
        services.getWindowRect(x, y, width, height);
    if (width <= 0 || height <= 0 || !services.readPixels)
        return nullptr;
    if (superSize < 2)
    {
        std::unique_ptr<Image> image(new Image(width, height, kTexFormatRGBA32));
        if (!services.readPixels(*image, x, y, width, height))
            return nullptr;
        return image;
    }
    std::unique_ptr<Image> result(new Image(width * superSize, height * superSize, kTexFormatRGBA32));
    // One tile image is reused for the whole grid, so each tile must be interleaved before the
    // next one is read.
    Image tile(width, height, kTexFormatRGBA32);
    if (services.beginSuperSize)
        services.beginSuperSize(superSize);
    for (int row = 0; row < superSize; ++row)
        for (int column = 0; column < superSize; ++column)
        {
            if (services.renderSuperSizeTile)
                services.renderSuperSizeTile(row, column, superSize);
            services.readPixels(tile, x, y, width, height);
            InterleaveTile(tile, *result, row, column, superSize);
        }
    if (services.endSuperSize)
        services.endSuperSize();
    return result;
}
} // namespace

// What a screenshot needs of the rendering and the textures.
DECLARE_ENGINE_HOOK(ScreenshotServices.getWindowRect);
DECLARE_ENGINE_HOOK(ScreenshotServices.readPixels);
DECLARE_ENGINE_HOOK(ScreenshotServices.beginSuperSize);
DECLARE_ENGINE_HOOK(ScreenshotServices.renderSuperSizeTile);
DECLARE_ENGINE_HOOK(ScreenshotServices.endSuperSize);

ScreenshotServices& GetScreenshotServices()
{
    static ScreenshotServices services;
    return services;
}

void RequestScreenshot(const std::string& fileName, int superSize)
{
    if (!StaysInsideFolder(fileName))
    {
        ErrorString(Format("CaptureScreenshot: the file name '%s' would leave the Documents folder; no screenshot "
                           "is taken",
                           fileName.c_str()));
        return;
    }
    // A fresh home has no Documents folder yet: it is made on the first capture.
    const std::string documents = GetPersistentDataFolder();
    if (documents.empty())
    {
        ErrorString("CaptureScreenshot: there is no Documents folder; no screenshot is taken");
        return;
    }
    // A second request before the capture replaces the first, whereas a refused one returned
    // earlier and leaves the stored request as it was.
    gPendingPath = AppendPathName(documents, fileName);
    gSuperSize = std::min(std::max(superSize, 0), kMaxSuperSize);
    gPending = true;
}

bool IsScreenshotPending()
{
    return gPending;
}

const std::string& GetPendingScreenshotPath()
{
    return gPendingPath;
}

int GetScreenshotSuperSize()
{
    return gSuperSize;
}

void CaptureScreenshotNow()
{
    if (!gPending)
        return;
    std::unique_ptr<Image> image = Capture(GetScreenshotServices(), gSuperSize);
    if (image)
    {
        // One save at a time: the previous one finishes before the next starts.
        ScreenshotThread().WaitForExit(true);
        // The job takes its own copy of the path, because the pending path is cleared below while
        // the worker may still be saving.
        SaveJob* job = new SaveJob{gPendingPath, std::move(image)};
        ScreenshotThread().Run(&SaveScreenshot, job);
    }
    else
        ErrorString("Failed to capture screen shot");
    // Cleared after a failed capture too, so a request is tried once and not again at the next
    // present.
    gPending = false;
    gPendingPath.clear();
}

void WaitForScreenshotThread()
{
    ScreenshotThread().WaitForExit(true);
}
