// CPU decoders of the DXT1, DXT3, DXT5 and the two ATC block formats into RGBA32, for devices that cannot sample
// them (the ES 1.1 context lacks DXT3/5, the ES 2.0 fallback path when S3TC is absent).
#pragma once

#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

// Decodes one level of width x height pixels: `source` holds ((w + 3) / 4) x ((h + 3) / 4) blocks
// (8 bytes for DXT1, 16 for DXT3/5); `destination` receives width x height RGBA32 pixels in the
// order of the blocks' rows. DXT1 is the opaque variant: its "transparent" index decodes as opaque
// black. False for other formats or non-positive sizes.
bool DecompressDXT(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination);

// The same for ATC: 8-byte colour blocks (ATC_RGB4), or an interpolated alpha block laid out as
// DXT5's followed by a colour block (ATC_RGBA8). False for other formats or non-positive sizes.
bool DecompressATC(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination);
