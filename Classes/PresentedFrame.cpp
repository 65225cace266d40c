/*
 * Copies the main surface's frame into an image and saves images as numbered PNG files. The two
 * steps are independent: the read-back needs a live surface and device, while the writer takes any
 * image and touches only the disk.
 */
#include "Classes/PresentedFrame.h"

#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdio>

const float kFrameClearColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};

bool ReadPresentedFrame(Image& image)
{
    const MirelRenderingSurface* surface = GetMainRenderingSurface();
    if (!surface || !surface->context || !IsGfxDeviceValid() || surface->targetW == 0 || surface->targetH == 0)
        return false;
    // Resized only after the checks, so an early false leaves the caller's image untouched.
    image.ReformatImage(int(surface->targetW), int(surface->targetH), kTexFormatRGBA32);
    // Bound first so that the read-back takes its pixels from this surface's framebuffer.
    BindFrameFramebuffer(*surface);
    return GetGfxDevice().ReadbackImage(image, 0, 0, image.GetWidth(), image.GetHeight(), 0, 0);
}

bool WriteFramePNG(const Image& image, const std::string& folder, int frameNumber, std::string& path)
{
    // Cleared up front, so a caller sees a path only after a complete write.
    path.clear();
    if (!CreateDirectoryRecursive(folder))
    {
        ErrorString("WriteFramePNG: cannot create the folder '" + folder + "'");
        return false;
    }
    dynamic_array<uint8_t> png(kMemTempAlloc);
    if (!ConvertImageToPNGBuffer(image, png))
    {
        ErrorString("WriteFramePNG: the frame could not be encoded");
        return false;
    }
    char name[32];
    // Pads to at least four digits: 7 gives "frame0007.png", 12345 gives "frame12345.png". The
    // buffer holds any int.
    std::snprintf(name, sizeof(name), "frame%04d.png", frameNumber);
    const std::string target = AppendPathName(folder, name);
    FILE* file = std::fopen(target.c_str(), "wb");
    const bool written = file && std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (file && std::fclose(file) != 0)
        return false;
    if (!written)
    {
        ErrorString("WriteFramePNG: cannot write '" + target + "'");
        return false;
    }
    path = target;
    return true;
}
