// The vertex layout a mesh hands to its vertex buffer: six channel descriptions, four interleaved
// streams and the data they describe, plus the shared channel tables of the dynamic-geometry format.
#pragma once

#include <cstdint>

enum VertexChannelFormat
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2, // four unsigned bytes, RGBA
    kChannelFormatByte = 3
};

enum
{
    kMaxVertexStreams = 4,
    kVertexChannelCount = 6 // position, normal, colour, uv0, uv1, tangent (ShaderChannel order)
};

struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0; // bytes within the stream's vertex
    uint8_t format = kChannelFormatFloat;
    uint8_t dimension = 0; // 0: the channel is absent
    bool IsValid() const { return dimension != 0; }
};

struct StreamInfo
{
    uint32_t channelMask = 0; // bit per channel
    uint32_t offset = 0;      // of the stream in the data, bytes
    uint8_t frequency = 0;
    uint8_t reserved = 0;
    uint8_t stride = 0; // bytes per vertex
    uint8_t divider = 0;
};

struct VertexBufferData
{
    ChannelInfo channels[kVertexChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    uint8_t* buffer = nullptr; // not owned
    int bufferSize = 0;
    int vertexCount = 0;
};

struct IndexBufferData
{
    const uint16_t* indices = nullptr; // not owned; must outlive the draws of client-side indices
    int count = 0;
};

// What MapVertexStream hands out: the stream's first vertex and its layout.
struct VertexStreamData
{
    uint8_t* buffer = nullptr;
    uint32_t channelMask = 0;
    int stride = 0;
    int vertexCount = 0;
};

static_assert(sizeof(ChannelInfo) == 4, "four bytes per channel");
static_assert(sizeof(StreamInfo) == 12, "three words per stream");

// Dynamic geometry: the present channels packed in channel order with these sizes and GL forms.
extern const int kDynamicChannelSizes[kVertexChannelCount];     // 12, 12, 4, 8, 8, 16
extern const int kDynamicChannelComponents[kVertexChannelCount]; // 3, 3, 4, 2, 2, 4
// Bytes per dynamic vertex for a channel mask.
int GetDynamicVertexStride(uint32_t channelMask);

enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStripDeprecated = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
    kPrimitiveTypeCount
};
// Primitives drawn by `indexCount` indices of a topology: n/3, n-2, n/4*2, n/2, n-1, n.
int GetPrimitiveCount(int indexCount, int topology);
// GL draw mode of a topology (quads draw as triangles).
uint32_t GetGLPrimitiveMode(int topology);
// Writes count/4 quads (a, b, c, d) of `source` as triangles (a, b, c, a, c, d); returns the indices written.
int ConvertQuadsToTriangles(const uint16_t* source, int indexCount, uint16_t* destination);
