// Billboard geometry of the particle system renderer: one quad of four 52-byte vertices per
// particle, corners in view space, normals in world space, the texture-sheet frame's rectangle in
// the first texture coordinate and the next frame's with the blend in the tangent channel.
#include <cmath>

#include "Runtime/Particles/ParticleSystemBuffer.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Directions shorter than this have no usable direction; speeds whose square is below the
// second draw no tail.
const float kMinLength = 0.00001f;
const float kMinSpeedSquared = 0.00001f;

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length < kMinLength ? Vector3f(0.0f, 0.0f, 0.0f) : v / length;
}

struct FrameRect
{
    float u0, u1, v0, v1;
};

// The rectangle of frame k: row 0 is the top row of the texture.
inline FrameRect FrameRectOf(uint32_t k, const BillboardParams& p)
{
    const uint32_t columns = uint32_t(p.tilesX);
    const float column = float(k % columns), row = float(k / columns);
    return {column * p.invTilesX, (column + 1.0f) * p.invTilesX, (1.0f - p.invTilesY) - row * p.invTilesY,
            1.0f - row * p.invTilesY};
}

// Texture coordinates, the next frame's and the blend of one quad's four corners.
struct QuadTexture
{
    Vector2f uv[4];
    Vector2f next[4];
    float blend;
};

inline void ComputeQuadTexture(const BillboardParams& p, const ParticleRenderData& data, size_t i, QuadTexture& out)
{
    if (!p.usesFrames)
    {
        out.uv[0] = Vector2f(0.0f, 1.0f);
        out.uv[1] = Vector2f(1.0f, 1.0f);
        out.uv[2] = Vector2f(1.0f, 0.0f);
        out.uv[3] = Vector2f(0.0f, 0.0f);
        for (int c = 0; c < 4; ++c)
            out.next[c] = out.uv[c];
        out.blend = 0.0f;
        return;
    }
    float f = data.frames[i] * p.frameCount;
    // A frame position below 0 or not a number (bad input) shows the first frame.
    if (!(f >= 0.0f))
        f = 0.0f;
    if (f > 4294967040.0f)
        f = 4294967040.0f;
    const uint32_t k = uint32_t(f);
    out.blend = f - float(k);
    const FrameRect a = FrameRectOf(k, p), b = FrameRectOf(k + 1, p);
    out.uv[0] = Vector2f(a.u0, a.v1);
    out.uv[1] = Vector2f(a.u1, a.v1);
    out.uv[2] = Vector2f(a.u1, a.v0);
    out.uv[3] = Vector2f(a.u0, a.v0);
    out.next[0] = Vector2f(b.u0, b.v1);
    out.next[1] = Vector2f(b.u1, b.v1);
    out.next[2] = Vector2f(b.u1, b.v0);
    out.next[3] = Vector2f(b.u0, b.v0);
}

// normals[k]: corner k's direction turned into world space and weighted; the facing direction
// is added here.
inline void WriteQuad(ParticleBillboardVertex* out, const Vector3f corners[4], const Vector3f normals[4],
                      const BillboardParams& p, ColorRGBA32 color, const QuadTexture& texture)
{
    for (int c = 0; c < 4; ++c)
    {
        ParticleBillboardVertex& v = out[c];
        v.position = corners[c];
        v.normal = normals[c] + p.facing;
        v.color = color;
        v.uv = texture.uv[c];
        v.nextU = texture.next[c].x;
        v.nextV = texture.next[c].y;
        v.blend = texture.blend;
        v.unused = 0.0f;
    }
}

inline float HalfSize(const BillboardParams& p, float size, float depth)
{
    return std::min(size, depth * p.maxSizeSlope + p.maxSizeOffset) * 0.5f;
}
} // namespace

void BillboardParams::Build(const Matrix4x4f& view, const ParticleSystemRendererSettings& settings,
                            const Vector3f& cameraVelocityWorld, bool orthographic, float farPlaneWidth, float farClip,
                            int tiles_x, int tiles_y, bool frames)
{
    viewMatrix = view;
    cameraVelocity = view.MultiplyVector3(cameraVelocityWorld);
    tilesX = tiles_x > 1 ? tiles_x : 1;
    tilesY = tiles_y > 1 ? tiles_y : 1;
    if (orthographic)
    {
        maxSizeSlope = 0.0f;
        maxSizeOffset = farPlaneWidth * settings.maxParticleSize;
    }
    else
    {
        maxSizeSlope = farClip != 0.0f ? -(farPlaneWidth * settings.maxParticleSize) / farClip : 0.0f;
        maxSizeOffset = 0.0f;
    }
    frameCount = float(tilesX * tilesY);
    invTilesX = 1.0f / float(tilesX);
    invTilesY = 1.0f / float(tilesY);
    usesFrames = frames;

    const float* m = view.GetPtr();
    if (settings.renderMode == kParticleModeVertical)
    {
        axisV = view.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
        axisU = view.MultiplyVector3(NormalizeOrZero(Vector3f(m[10], 0.0f, -m[8])));
    }
    else
    {
        axisU = view.MultiplyVector3(Vector3f(-1.0f, 0.0f, 0.0f));
        axisV = view.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    }

    const float angle = settings.normalBlend * 1.5707964f;
    cornerWeight = std::cos(angle) * (settings.renderMode == kParticleModeBillboard ? 0.70710677f : 1.0f);
    Vector3f direction;
    if (settings.renderMode == kParticleModeBillboard || settings.renderMode == kParticleModeStretched)
    {
        // The inverse of a rotation is its transpose: the view's third row is the direction
        // towards the camera in world space.
        direction = Vector3f(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    }
    else
        direction = NormalizeOrZero(Cross(axisU, axisV));
    facing = direction * std::sin(angle);
}

void ParticleSystemRenderer::GenerateBillboards(const BillboardParams& p, const ParticleSystemRendererSettings& settings,
                                                const Matrix4x4f& A, const Matrix4x4f& inverseViewRotation,
                                                const ParticleBuffer& buffer, const ParticleRenderData& data,
                                                ParticleBillboardVertex* vertices, size_t first, size_t count,
                                                int renderMode)
{
    if (renderMode < kParticleModeBillboard || renderMode > kParticleModeVertical)
        return;
    // The normal of a corner is R⁻¹ × (direction × weight): linear in the direction, so the
    // world-space images of the view's x and y axes and of the plane axes are made once here.
    const Vector3f worldX = inverseViewRotation.MultiplyVector3(Vector3f(p.cornerWeight, 0.0f, 0.0f));
    const Vector3f worldY = inverseViewRotation.MultiplyVector3(Vector3f(0.0f, p.cornerWeight, 0.0f));
    const Vector3f worldU = inverseViewRotation.MultiplyVector3(p.axisU * p.cornerWeight);
    const Vector3f worldV = inverseViewRotation.MultiplyVector3(p.axisV * p.cornerWeight);
    Vector3f corners[4], normals[4];
    QuadTexture texture;
    if (!p.usesFrames)
        ComputeQuadTexture(p, data, first, texture); // the same whole texture for every quad
    for (size_t n = 0; n < count; ++n)
    {
        const size_t i = first + n;
        const float s = data.sizes[i];
        if (p.usesFrames)
            ComputeQuadTexture(p, data, i, texture);
        if (renderMode == kParticleModeStretched)
        {
            const Vector3f head = A.MultiplyPoint3(buffer.position[i]);
            const Vector3f v = A.MultiplyVector3(buffer.velocity[i] + buffer.animatedVelocity[i]) -
                               p.cameraVelocity * settings.cameraVelocityScale;
            const float h = HalfSize(p, s, head.z);
            Vector3f tail = head;
            Vector3f w(1.0f, 0.0f, 0.0f);
            const float speedSquared = SqrMagnitude(v);
            if (speedSquared > kMinSpeedSquared)
            {
                const float speed = std::sqrt(speedSquared);
                tail = head - v * (settings.velocityScale + settings.lengthScale * s / speed);
                const Vector3f across = Cross(tail, head);
                w = NormalizeOrZero(Vector3f(across.x, across.y, 0.0f));
            }
            corners[0] = head + w * h;
            corners[1] = tail + w * h;
            corners[2] = tail - w * h;
            corners[3] = head - w * h;
            normals[0] = normals[1] = worldX * w.x + worldY * w.y;
            normals[2] = normals[3] = -normals[0];
        }
        else
        {
            const Vector3f c = A.MultiplyPoint3(buffer.position[i]);
            const float h = HalfSize(p, s, c.z);
            const float rotation = buffer.rotation[i];
            float co = 1.0f, si = 0.0f;
            if (rotation != 0.0f)
            {
                co = std::cos(rotation);
                si = std::sin(rotation);
            }
            Vector3f a, b;
            if (renderMode == kParticleModeBillboard)
            {
                a = Vector3f(si - co, si + co, 0.0f);
                b = Vector3f(si + co, co - si, 0.0f);
                normals[0] = worldX * a.x + worldY * a.y;
                normals[1] = worldX * b.x + worldY * b.y;
            }
            else
            {
                a = p.axisU * co + p.axisV * si;
                b = p.axisV * co - p.axisU * si;
                normals[0] = worldU * co + worldV * si;
                normals[1] = worldV * co - worldU * si;
            }
            normals[2] = -normals[0];
            normals[3] = -normals[1];
            corners[0] = c + a * h;
            corners[1] = c + b * h;
            corners[2] = c - a * h;
            corners[3] = c - b * h;
        }
        WriteQuad(vertices + n * 4, corners, normals, p, data.colors[i], texture);
    }
}
