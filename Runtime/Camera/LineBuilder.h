// Camera-facing ribbons for the line and trail renderers: BuildLineStrip widens a polyline into a
// triangle strip in the camera's view space, written straight into a dynamic vertex buffer chunk.
#pragma once

#include "Runtime/BaseClasses/TransferDefines.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <memory>

// One ribbon vertex, in the dynamic format of position, colour and first texture coordinate.
struct LineVertex
{
    Vector3f position; // view space
    uint32_t color;    // packed RGBA, red in the lowest byte
    float u, v;        // u along the line 0..1; v 1 on the minus side, 0 on the plus side
};
static_assert(sizeof(LineVertex) == 24, "the dynamic vertex of position, colour and uv0");

// Channels of LineVertex: position, colour and uv0.
enum : uint32_t { kLineVertexChannels = (1u << 0) | (1u << 2) | (1u << 3) };

// The trail's five colour keys, head first; blends run between neighbouring keys.
struct LineGradient
{
    ColorRGBA32 m_Color[5];

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Color[0], "m_Color[0]");
        transfer.Transfer(m_Color[1], "m_Color[1]");
        transfer.Transfer(m_Color[2], "m_Color[2]");
        transfer.Transfer(m_Color[3], "m_Color[3]");
        transfer.Transfer(m_Color[4], "m_Color[4]");
    }
};

// What a ribbon build needs. Widths and colours are the line's own (the line renderer saves
// them); the pointers and the matrix are filled by the caller before each build.
struct LineParameters
{
    LineVertex* outVertices = nullptr;    // 2n vertices; not owned
    MinMaxAABB* bounds = nullptr;         // grown with the input points; not owned
    const LineGradient* gradient = nullptr; // null: blend start to end colour; not owned
    ColorRGBA32 startColor = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 endColor = ColorRGBA32(255, 255, 255, 255);
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    float startWidth = 1.0f; // world units
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", kDebugPropertyMask);
        transfer.Transfer(endWidth, "endWidth", kDebugPropertyMask);
        transfer.Transfer(startColor, "m_StartColor", kDebugPropertyMask);
        transfer.Transfer(endColor, "m_EndColor", kDebugPropertyMask);
    }
};

// The colour at t (0..1) along five keys, in integer steps of 1/256 between neighbours.
ColorRGBA32 EvaluateLineGradient(const LineGradient& gradient, float t);

// Writes vertices 2i and 2i+1 for each of the count points (world space, count >= 2) and grows
// the bounds with the points themselves, not the widened vertices.
void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int count);

class ChannelAssigns;
class CustomPropertyBlock;

// Builds the ribbon into a chunk of the device's dynamic vertex buffer and draws it under the
// camera the device is set up for (its view matrix is the camera's world-to-camera matrix); the
// parameters' output and matrix are filled here. False, with nothing drawn, when no chunk could be had.
bool DrawLineStrip(LineParameters& parameters, const Vector3f* points, int count, MinMaxAABB& bounds,
                   const CustomPropertyBlock* properties, const ChannelAssigns& channels);

// Per-draw point scratch: on the stack up to 1999 bytes (n x 12 + 15), above that on the heap.
class LinePointScratch
{
public:
    explicit LinePointScratch(int count);
    Vector3f* Get() { return m_Points; }

private:
    enum { kStackPoints = (1999 - 15) / 12 };
    Vector3f m_Stack[kStackPoints];
    std::unique_ptr<Vector3f[]> m_Heap;
    Vector3f* m_Points;
};
