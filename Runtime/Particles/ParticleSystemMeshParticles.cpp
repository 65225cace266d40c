// Mesh particles: every particle a copy of one of up to four meshes, placed at the particle,
// turned about its axis by its rotation, scaled by its render size and tinted by its colour,
// transformed on the CPU into chunks of at most 65536 vertices and 32000 indices.
#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Particles/ParticleSystemBuffer.h"
#include "Runtime/Particles/ParticleSystemCurves.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Utilities/Quaternion.h"

namespace
{
// (particle colour × (mesh colour + 1)) >> 8 per channel.
inline ColorRGBA32 Tint(ColorRGBA32 particle, ColorRGBA32 mesh)
{
    // The added 1 lets a mesh channel of 255 keep the particle's value: 200 × 256 >> 8 is 200. A
    // mesh channel of 127 gives 100, and 0 gives 0.
    return ColorRGBA32(uint8_t((uint32_t(particle.r) * (uint32_t(mesh.r) + 1u)) >> 8),
                       uint8_t((uint32_t(particle.g) * (uint32_t(mesh.g) + 1u)) >> 8),
                       uint8_t((uint32_t(particle.b) * (uint32_t(mesh.b) + 1u)) >> 8),
                       uint8_t((uint32_t(particle.a) * (uint32_t(mesh.a) + 1u)) >> 8));
}

// The particle's placement: rotation about its axis, then its size on the rotation columns.
inline void ParticleMatrices(const ParticleBuffer& buffer, const ParticleRenderData& data, size_t i, Matrix4x4f& R,
                             Matrix4x4f& M)
{
    // The angle is in radians and is halved for the quaternion, which is a pure rotation only if
    // the axis has unit length.
    const float theta = buffer.rotation[i];
    const Vector3f axis = buffer.hasAxis ? buffer.axis[i] : Vector3f(0.0f, 1.0f, 0.0f);
    const float s = std::sin(theta * 0.5f);
    const Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(theta * 0.5f));
    R.SetTR(buffer.position[i], q);
    // R stays unscaled for normals and tangents, so size does not change their length. M is for
    // positions, and its translation column is not scaled: at size 2 and position (5, 0, 0), an
    // unturned vertex (1, 0, 0) lands at (7, 0, 0).
    M = R;
    const float size = data.sizes[i];
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            M.Get(row, column) *= size;
}

// Maps the channel mask to a vertex layout. The general template has no definition, so a mask
// other than 0, 2 or 0x22 fails to compile.
template<int kMask>
struct LayoutOf;
template<>
struct LayoutOf<0>
{
    typedef ParticleMeshVertex Type;
};
template<>
struct LayoutOf<2>
{
    typedef ParticleMeshVertexNormal Type;
};
template<>
struct LayoutOf<0x22>
{
    typedef ParticleMeshVertexNormalTangent Type;
};

// Writes source.vertexCount vertices at out, which must have room for them. Normals are read from
// the source only for a nonzero mask, and tangents only for 0x22.
template<int kMask>
void WriteMeshCopy(const MeshParticleSource& source, const Matrix4x4f& R, const Matrix4x4f& M, ColorRGBA32 color,
                   uint8_t* out)
{
    typedef typename LayoutOf<kMask>::Type Vertex;
    Vertex* vertices = reinterpret_cast<Vertex*>(out);
    for (int32_t v = 0; v < source.vertexCount; ++v)
    {
        Vertex& vertex = vertices[v];
        vertex.position = M.MultiplyPoint3(source.positions[size_t(v)]);
        if constexpr (kMask != 0)
            vertex.normal = R.MultiplyVector3(source.normals[size_t(v)]);
        vertex.color = Tint(color, source.colors[size_t(v)]);
        vertex.uv = source.uvs[size_t(v)];
        if constexpr (kMask == 0x22)
        {
            const float* t = source.tangents[size_t(v)];
            const Vector3f turned = R.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            vertex.tangent[0] = turned.x;
            vertex.tangent[1] = turned.y;
            vertex.tangent[2] = turned.z;
            // The fourth component is not part of the direction, so it is passed on unturned.
            vertex.tangent[3] = t[3];
        }
    }
}
} // namespace

// Splits 0..1 into equal shares. With four sources, 0.25 gives 0, 0.3 gives 1, and anything above
// 0.75 gives 3. The last source needs no comparison, so every r finds one.
int ParticleSystemRenderer::MeshSourceForRandom(float r, int sourceCount)
{
    for (int j = 0; j < sourceCount - 1; ++j)
        if (r <= float(j + 1) / float(sourceCount))
            return j;
    return sourceCount > 0 ? sourceCount - 1 : 0;
}

// The choice depends only on the seed and the source count, so a particle keeps its mesh from
// frame to frame. RenderMeshParticles relies on this when it chooses twice.
int ParticleSystemRenderer::ChooseMeshSource(uint32_t randomSeed, int sourceCount)
{
    if (sourceCount <= 1)
        return 0;
    return MeshSourceForRandom(Random01FromSeed(randomSeed, kRandomOffsetMeshChoice), sourceCount);
}

// Works in two passes per chunk: the first counts how many particles fit, the second writes
// exactly those into the memory obtained for that count.
void ParticleSystemRenderer::RenderMeshParticles(const MeshParticleSource* sources, int sourceCount,
                                                 const ParticleBuffer& buffer, const ParticleRenderData& data,
                                                 const Matrix4x4f& savedView, const Matrix4x4f& localMatrix,
                                                 const ChannelAssigns& channels)
{
    if (sourceCount <= 0)
        return;
    uint32_t mask = channels.GetSourceMask() & 0x22u;
    // Tangents bring normals with them, which leaves 0, 0x02 and 0x22 as the only masks, one for
    // each layout.
    if (mask & 0x20u)
        mask |= 0x02u;
    // The stride must be the size of the layout WriteMeshCopy uses for the same mask, since
    // vertexOut advances in bytes.
    size_t stride = sizeof(ParticleMeshVertex);
    if (mask == 0x02u)
        stride = sizeof(ParticleMeshVertexNormal);
    else if (mask == 0x22u)
        stride = sizeof(ParticleMeshVertexNormalTangent);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const size_t n = buffer.GetCount();
    size_t next = 0;
    while (next < n)
    {
        // Take particles while the chunk stays within both limits; the first always goes in.
        uint32_t vertexCount = 0, indexCount = 0;
        size_t end = next;
        while (end < n)
        {
            const MeshParticleSource& source = sources[ChooseMeshSource(buffer.randomSeed[end], sourceCount)];
            const uint32_t v = vertexCount + uint32_t(source.vertexCount);
            const uint32_t x = indexCount + uint32_t(source.indexCount);
            // The test against next admits the first particle whatever its size, so each round
            // takes at least one and the outer loop ends. With 3000 indices per mesh, ten
            // particles make 30000 and the eleventh, at 33000, waits for the next chunk.
            if (end > next && (v > kParticleMeshChunkVertices || x > kParticleMeshChunkIndices))
                break;
            vertexCount = v;
            indexCount = x;
            ++end;
        }
        void* vertexMemory = nullptr;
        void* indexMemory = nullptr;
        if (!vbo.GetChunk(kParticleMeshBaseChannels | mask, vertexCount, indexCount, DynamicVBO::kDrawIndexedTriangles,
                          &vertexMemory, &indexMemory) ||
            vertexMemory == nullptr || indexMemory == nullptr)
            return; // what is left is not drawn this frame
        uint8_t* vertexOut = static_cast<uint8_t*>(vertexMemory);
        uint16_t* indexOut = static_cast<uint16_t*>(indexMemory);
        uint32_t base = 0;
        Matrix4x4f R, M;
        for (size_t i = next; i < end; ++i)
        {
            // This must pick the same mesh as the counting pass, or the writes would not match the
            // requested sizes.
            const MeshParticleSource& source = sources[ChooseMeshSource(buffer.randomSeed[i], sourceCount)];
            ParticleMatrices(buffer, data, i, R, M);
            if (mask == 0x22u)
                WriteMeshCopy<0x22>(source, R, M, data.colors[i], vertexOut);
            else if (mask == 0x02u)
                WriteMeshCopy<0x02>(source, R, M, data.colors[i], vertexOut);
            else
                WriteMeshCopy<0>(source, R, M, data.colors[i], vertexOut);
            vertexOut += stride * size_t(source.vertexCount);
            // Mesh indices start at 0 for each copy, so base shifts them past the vertices already
            // written. After one mesh of 24 vertices, index 3 of the next copy becomes 27.
            for (int32_t k = 0; k < source.indexCount; ++k)
                *indexOut++ = uint16_t(source.indices[k] + base);
            base += uint32_t(source.vertexCount);
        }
        vbo.ReleaseChunk(vertexCount, indexCount);
        device.SetViewMatrix(savedView.GetPtr());
        // The particle placement is already in the vertices, so the world matrix only has to add
        // localMatrix.
        device.SetWorldMatrix(localMatrix.GetPtr());
        vbo.DrawChunk(channels);
        next = end;
    }
}
