#include "Runtime/Camera/LineBuilder.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cmath>

ColorRGBA32 EvaluateLineGradient(const LineGradient& gradient, float t)
{
    // 18 bits of t: the top two pick the key pair, the next eight the blend between them.
    const uint32_t x = static_cast<uint32_t>(t * 262143.0f);
    const uint32_t k = (x >> 16) > 3 ? 3 : (x >> 16);
    const int f = static_cast<int>((x >> 8) & 255);
    const ColorRGBA32& a = gradient.m_Color[k];
    const ColorRGBA32& b = gradient.m_Color[k + 1];
    auto blend = [f](uint8_t from, uint8_t to) {
        return static_cast<uint8_t>(from + (((static_cast<int>(to) - static_cast<int>(from)) * f) >> 8));
    };
    return ColorRGBA32(blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b), blend(a.a, b.a));
}

namespace
{
ColorRGBA32 BlendEndColors(const ColorRGBA32& start, const ColorRGBA32& end, float t)
{
    const ColorRGBAf from = start.ToColorRGBAf();
    const ColorRGBAf to = end.ToColorRGBAf();
    return ColorRGBA32(from * (1.0f - t) + to * t);
}
} // namespace

void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int count)
{
    const Matrix4x4f& worldToCamera = parameters.worldToCamera;
    LineVertex* out = parameters.outVertices;
    const float lastIndex = static_cast<float>(count - 1);

    Vector3f p = worldToCamera.MultiplyPoint3(points[0]);
    Vector3f d(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        // The last point has no successor and keeps the direction of the segment before it.
        Vector3f next = p;
        if (i < count - 1)
        {
            next = worldToCamera.MultiplyPoint3(points[i + 1]);
            d = p - next;
        }

        // Perpendicular to both the segment and the eye ray through p: the x and y of cross(p, d).
        float sx = p.y * d.z - p.z * d.y;
        float sy = p.z * d.x - p.x * d.z;
        const float length = std::sqrt(sx * sx + sy * sy);
        if (length != 0.0f)
        {
            sx /= length;
            sy /= length;
        }

        const float t = count > 1 ? static_cast<float>(i) / lastIndex : 0.0f;
        const float halfWidth = (parameters.startWidth * (1.0f - t) + parameters.endWidth * t) * 0.5f;
        const ColorRGBA32 color = parameters.gradient != nullptr
                                      ? EvaluateLineGradient(*parameters.gradient, t)
                                      : BlendEndColors(parameters.startColor, parameters.endColor, t);
        const uint32_t packed = color.GetUInt32();

        LineVertex& minus = out[2 * i];
        minus.position = Vector3f(p.x - sx * halfWidth, p.y - sy * halfWidth, p.z);
        minus.color = packed;
        minus.u = t;
        minus.v = 1.0f;
        LineVertex& plus = out[2 * i + 1];
        plus.position = Vector3f(p.x + sx * halfWidth, p.y + sy * halfWidth, p.z);
        plus.color = packed;
        plus.u = t;
        plus.v = 0.0f;

        if (parameters.bounds != nullptr)
            parameters.bounds->Encapsulate(points[i]);
        p = next;
    }
}

LinePointScratch::LinePointScratch(int count) : m_Points(m_Stack)
{
    if (count > kStackPoints)
    {
        m_Heap.reset(new Vector3f[static_cast<size_t>(count)]);
        m_Points = m_Heap.get();
    }
}

bool DrawLineStrip(LineParameters& parameters, const Vector3f* points, int count, MinMaxAABB& bounds,
                   const CustomPropertyBlock* properties, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = static_cast<uint32_t>(count) * 2;
    void* vertices = nullptr;
    if (!vbo.GetChunk(kLineVertexChannels, vertexCount, 0, DynamicVBO::kDrawTriangleStrip, &vertices, nullptr))
        return false;

    // The ribbon is built in view space and drawn with the camera-to-world matrix as world
    // matrix, so that view times world is the identity and the strip keeps facing the camera.
    const Matrix4x4f worldToCamera = device.GetViewMatrix();
    Matrix4x4f cameraToWorld;
    Matrix4x4f::Invert(worldToCamera, cameraToWorld);
    parameters.outVertices = static_cast<LineVertex*>(vertices);
    parameters.bounds = &bounds;
    parameters.worldToCamera = worldToCamera;
    BuildLineStrip(parameters, points, count);
    parameters.outVertices = nullptr;
    parameters.bounds = nullptr;
    vbo.ReleaseChunk(vertexCount, 0);

    device.SetWorldMatrix(cameraToWorld.GetPtr());
    if (properties != nullptr)
        device.SetMaterialProperties(*properties);
    vbo.DrawChunk(channels);
    return true;
}
