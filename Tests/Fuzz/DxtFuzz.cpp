// Decodes one input as a DXT or ATC level, the way a texture of a downloaded or stored file is decoded
// for a device that cannot sample it. The first byte picks the format (DXT1, DXT3, DXT5, the two ATC) and the
// next two the sides (1 to 64 pixels, any size, so partial edge blocks are reached); the rest are
// the blocks, exactly as many as the level needs (missing bytes are zero). Whatever the blocks
// hold, the decoder reads no more than the level's blocks, writes exactly width x height pixels,
// decodes the same bytes the same way twice, and refuses sides that are not positive.
#include "Runtime/GfxDevice/DXTDecompressor.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLogAndConsole();
    if (size < 3)
        return 0;
    static const TextureFormat kFormats[] = {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5, kTexFormatATC_RGB4,
                                             kTexFormatATC_RGBA8};
    const TextureFormat format = kFormats[data[0] % 5];
    const bool atc = format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8;
    std::vector<uint8_t> blocks;
    const auto decode = [&](int w, int h, uint8_t* out) {
        return atc ? DecompressATC(format, w, h, blocks.data(), out) : DecompressDXT(format, w, h, blocks.data(), out);
    };
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[2] % 64;
    const size_t blockBytes = format == kTexFormatDXT1 || format == kTexFormatATC_RGB4 ? 8 : 16;
    // Sized exactly, so that a read past the level's blocks is a read past the allocation.
    blocks = std::vector<uint8_t>(size_t((width + 3) / 4) * size_t((height + 3) / 4) * blockBytes, 0);
    std::memcpy(blocks.data(), data + 3, std::min(blocks.size(), size - 3));
    const size_t pixels = size_t(width) * size_t(height) * 4;
    std::vector<uint8_t> first(pixels + 4, 0xA5), second(pixels + 4, 0x5A);
    if (!decode(width, height, first.data()) || !decode(width, height, second.data()))
        __builtin_trap();
    for (size_t i = pixels; i < pixels + 4; ++i)
        if (first[i] != 0xA5 || second[i] != 0x5A)
            __builtin_trap();
    if (std::memcmp(first.data(), second.data(), pixels) != 0)
        __builtin_trap();
    if (decode(0, height, first.data()) || decode(width, -1, first.data()))
        __builtin_trap();
    FuzzInputAccepted();
    return 0;
}
