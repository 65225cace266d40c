// The pixel-format blitter: copies, converts and rescales rectangles of uncompressed pixels
// between two BlitPixelFormats. One inner loop is selected per blit and called once per row.
#pragma once

#include <cstdint>

#include "Runtime/Textures/BlitPixelFormat.h"

enum BlitMode
{
    kBlitNoScale = 0, // copy or convert the overlapping top-left rectangle
    kBlitScaleNearest = 1,
    kBlitScaleBilinear = 2,
};

enum BlitOperation : uint32_t
{
    kBlitOpScale = 1,
    kBlitOpConvert = 2,
    kBlitOpBilinear = 4,
};

// A rectangle of pixels owned by the caller.
struct BlitSurface
{
    int32_t width = 0; // pixels
    int32_t height = 0;
    int32_t pitch = 0; // bytes from one row to the next, at least width x bytes per pixel
    BlitPixelFormat format;
    void* pixels = nullptr; // null unless width and height are positive and the format uncompressed
};

void InitBlitSurface(BlitSurface& surface, int width, int height, int pitch, const BlitPixelFormat& format, void* pixels);

// One destination row's work, rebuilt by the driver for every row.
struct BlitSpan
{
    uint8_t* destination = nullptr;
    const uint8_t* source = nullptr;
    const uint8_t* nextSource = nullptr; // bilinear only: the row below (or the same last row)
    int32_t count = 0;                   // destination pixels to write
    uint32_t xStart = 0;                 // 16.16 fixed point, in source pixels
    uint32_t xStep = 0x10000;
    uint32_t yFraction = 0;        // low 16 bits of the row position
    int32_t lastSourceColumn = 0;  // bilinear only: the right neighbour of this column is itself
};

// value = ((pixel >> right) << left) & mask, on 32-bit unsigned values.
struct BlitChannelMap
{
    uint32_t left = 0;
    uint32_t right = 0;
    uint32_t mask = 0;
};

struct BlitContext;
typedef void (*BlitInnerLoop)(const BlitContext& context, const BlitSpan& span);

// Filled by SelectBlitLoop and read by the inner loops; lives on the stack of one blit.
struct BlitContext
{
    BlitChannelMap red, green, blue, alpha;
    BlitChannelMap luminance; // output map when the destination is of the luminance kind
    uint32_t alphaFill = 0;   // ORed into every converted pixel
    BlitPixelFormat destinationFormat;
    BlitPixelFormat sourceFormat;
    uint32_t operation = 0; // kBlitOp* flags
    BlitInnerLoop loop = nullptr;
    // Set when a colour conversion only moves whole bytes: destination byte j is then
    // (source byte byteSource[j] & byteKeep[j]) | byteConstant[j], the same result as the maps.
    uint8_t byteSource[4] = {0, 0, 0, 0};
    uint8_t byteKeep[4] = {0, 0, 0, 0};
    uint8_t byteConstant[4] = {0, 0, 0, 0};
};

// Selects the inner loop for the pair of formats and operation; leaves loop null when none fits.
void SelectBlitLoop(BlitContext& context, const BlitPixelFormat& destination, const BlitPixelFormat& source,
                    uint32_t operation);

// The single entry of the blitter; any mode other than the three BlitModes behaves as kBlitNoScale.
void BlitSurfaces(const BlitSurface& destination, const BlitSurface& source, int mode);
