// Fuzzes the JPEG decoder with outside bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/JPEGImage.h"
#include "Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    Image image;
    if (LoadJPEGIntoImage(image, data, size))
    {
        FuzzInputAccepted();
        // A successful decode hands back a whole RGB24 picture within the size limit.
        if (!image.GetImageData() || image.GetFormat() != kTexFormatRGB24 || image.GetWidth() > 10000 ||
            image.GetHeight() > 10000)
            abort();
        volatile uint8_t last = image.GetRowPtr(image.GetHeight() - 1)[image.GetWidth() * 3 - 1];
        (void)last;
    }
    return 0;
}
