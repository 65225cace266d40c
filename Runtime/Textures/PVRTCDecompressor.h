// Software decoder of the PVRTC (version 1) formats 30-33 into RGBA32 pixels, for devices that
// cannot sample PVRTC and for CPU-side scaling of PVRTC levels. Fixed down to its rounding.
#pragma once

#include <cstdint>

#include "Runtime/Textures/TextureFormat.h"

// Decodes one level: `source` holds max(width/8 or width/4, 2) x max(height/4, 2) blocks of 8
// bytes; `destination` receives width x height RGBA32 pixels, rows as stored. False for a format
// other than 30-33 and for sides that are not powers of two.
bool DecompressPVRTC(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination);

// The entry used by textures: every non-PVRTC compressed format yields false.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint8_t* source,
                                   uint8_t* destination);
