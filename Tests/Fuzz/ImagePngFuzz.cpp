// Fuzzes the PNG decoder with outside bytes; whatever decodes must survive an encode and decode
// round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"
#include "Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    Image image;
    if (!LoadPNGIntoImage(image, data, size))
        return 0;
    FuzzInputAccepted();
    // Keep the round trip cheap on large pictures.
    if (size_t(image.GetWidth()) * size_t(image.GetHeight()) > 512 * 512)
        return 0;
    dynamic_array<uint8_t> encoded(kMemDynamicArray);
    if (!ConvertImageToPNGBuffer(image, encoded))
        abort();
    Image again;
    if (!LoadPNGIntoImage(again, encoded.data(), encoded.size()))
        abort();
    if (again.GetWidth() != image.GetWidth() || again.GetHeight() != image.GetHeight() ||
        std::memcmp(again.GetImageData(), image.GetImageData(), size_t(image.GetRowBytes()) * image.GetHeight()) != 0)
        abort();
    return 0;
}
