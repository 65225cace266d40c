// Decodes one input as a DXT level, the way a texture of a downloaded or stored file is decoded
// for a device that cannot sample it. The first byte picks the format (DXT1, DXT3, DXT5) and the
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
    const TextureFormat format = TextureFormat(kTexFormatDXT1 + data[0] % 3);
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[2] % 64;
    const size_t blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    // Sized exactly, so that a read past the level's blocks is a read past the allocation.
    std::vector<uint8_t> blocks(size_t((width + 3) / 4) * size_t((height + 3) / 4) * blockBytes, 0);
    std::memcpy(blocks.data(), data + 3, std::min(blocks.size(), size - 3));
    const size_t pixels = size_t(width) * size_t(height) * 4;
    std::vector<uint8_t> first(pixels + 4, 0xA5), second(pixels + 4, 0x5A);
    if (!DecompressDXT(format, width, height, blocks.data(), first.data()) ||
        !DecompressDXT(format, width, height, blocks.data(), second.data()))
        __builtin_trap();
    for (size_t i = pixels; i < pixels + 4; ++i)
        if (first[i] != 0xA5 || second[i] != 0x5A)
            __builtin_trap();
    if (std::memcmp(first.data(), second.data(), pixels) != 0)
        __builtin_trap();
    if (DecompressDXT(format, 0, height, blocks.data(), first.data()) ||
        DecompressDXT(format, width, -1, blocks.data(), first.data()))
        __builtin_trap();
    FuzzInputAccepted();
    return 0;
}
