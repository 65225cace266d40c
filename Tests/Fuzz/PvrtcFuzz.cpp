// Decodes one input as a PVRTC level, the way a texture of a downloaded or stored file is
// decoded for a device that cannot sample it. The first byte picks the format (30-33) and the
// next two the sides' powers of two (up to 128); the rest are the blocks, exactly as many as the
// level needs (missing bytes are zero). Whatever the blocks hold, the decoder reads no more than
// the level's blocks, writes exactly width x height pixels, and decodes the same bytes the same
// way twice.
#include "Runtime/Textures/PVRTCDecompressor.h"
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
    const TextureFormat format = TextureFormat(kTexFormatPVRTC_RGB2 + data[0] % 4);
    const int width = 1 << (data[1] % 8);
    const int height = 1 << (data[2] % 8);
    const bool twoBit = format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2;
    const size_t blocksX = size_t(width / (twoBit ? 8 : 4) > 2 ? width / (twoBit ? 8 : 4) : 2);
    const size_t blocksY = size_t(height / 4 > 2 ? height / 4 : 2);
    // Sized exactly, so that a read past the level's blocks is a read past the allocation.
    std::vector<uint8_t> blocks(blocksX * blocksY * 8, 0);
    std::memcpy(blocks.data(), data + 3, std::min(blocks.size(), size - 3));
    const size_t pixels = size_t(width) * size_t(height) * 4;
    std::vector<uint8_t> first(pixels + 4, 0xA5), second(pixels + 4, 0x5A);
    if (!DecompressPVRTC(format, width, height, blocks.data(), first.data()) ||
        !DecompressPVRTC(format, width, height, blocks.data(), second.data()))
        __builtin_trap();
    for (size_t i = pixels; i < pixels + 4; ++i)
        if (first[i] != 0xA5 || second[i] != 0x5A)
            __builtin_trap();
    if (std::memcmp(first.data(), second.data(), pixels) != 0)
        __builtin_trap();
    // Sides that are no power of two are refused, not decoded.
    if (width > 1 && DecompressPVRTC(format, width + 1, height, blocks.data(), first.data()))
        __builtin_trap();
    FuzzInputAccepted();
    return 0;
}
