/*
 * Starts particles on a mesh. InitNewParticles fills one Emission with what the batch shares,
 * picks one mode from the flags and the state of the mesh, then sends each particle through the
 * vertex, list or strip method. These choose a local point and normal and meet in InitParticleAt,
 * which turns them into position and velocity. Index data is checked before the loop, so the
 * triangle methods read it without range tests of their own. When the mesh can't serve the chosen
 * mode, particles start at the emitter or stay untouched.
 */
#include "Runtime/Particles/MeshParticleEmitter.h"

#include <cmath>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Particles/LegacyParticleShapes.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace LegacyParticleShapes;

// What one emission shares: computed once in InitNewParticles, read by every new particle.
struct MeshParticleEmitter::Emission
{
    Rand* generator = nullptr;
    Vector3f velocity;                  // V
    Matrix3x3f rotation;                // R: emitter space into particle space
    Matrix4x4f scale;                   // S: the Transform's scale alone
    Matrix3x3f normalMatrix;            // N: inverse transpose of R × S
    float deltaTime = 0.0f;
    StrideIterator<Vector3f> positions; // null: the single zero vector of the fallback
    StrideIterator<Vector3f> normals;   // null without normals
    // Borrowed from the mesh for the length of one emission; read by the two triangle modes alone.
    const uint16_t* indices = nullptr;  // submesh 0
};

MeshParticleEmitter::MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode)
    : ParticleEmitter(label, mode), m_InterpolateTriangles(false), m_Systematic(false), m_MinNormalVelocity(0.0f),
      m_MaxNormalVelocity(0.0f), m_SystematicIndex(0), m_ReportedMeshID(0)
{
}

// Restores the four emission settings; the mesh, the systematic position and the reported mesh
// stay as they are.
void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

// Forgetting the reported mesh lets a bad one be logged again after it is assigned anew. The
// systematic index is kept, and InitNewParticles wraps it if the new mesh is smaller.
void MeshParticleEmitter::SetMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    m_ReportedMeshID = 0;
}

void MeshParticleEmitter::SetMeshOfNeighbour(GameObject& gameObject, PPtr<Mesh> mesh)
{
    // The query by this class's ID is what makes the downcast valid.
    if (Component* emitter = gameObject.QueryComponentDerivedFrom(GetClassIDStatic()))
        static_cast<MeshParticleEmitter*>(emitter)->SetMesh(mesh);
}

// Stops at the first index out of range: with 24 vertices, 23 passes and 24 fails. The scan runs
// again for each emission in a triangle mode, so its cost grows with the index count.
bool MeshParticleEmitter::CheckIndices(const Mesh& mesh, const uint16_t* indices, uint32_t count)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (indices[i] < vertexCount)
            continue;
        // The failure recurs with each emission, so the ID of the mesh last reported keeps the log
        // from filling up.
        if (m_ReportedMeshID != mesh.GetInstanceID())
        {
            m_ReportedMeshID = mesh.GetInstanceID();
            ErrorStringObject("MeshParticleEmitter: mesh '" + std::string(mesh.GetName()) + "' has index " +
                                  std::to_string(indices[i]) + " past its " + std::to_string(vertexCount) +
                                  " vertices; its particles start at the emitter",
                              GetInstanceID());
        }
        return false;
    }
    return true;
}

namespace
{
// Tests the strip triangle that ends at last, which must be at least 2. Index values are compared,
// not positions, so distinct vertices at one spot still count as a triangle.
bool IsDegenerate(const uint16_t* indices, uint32_t last)
{
    const uint16_t a = indices[last - 2], b = indices[last - 1], c = indices[last];
    return a == b || b == c || a == c;
}

bool StripHasTriangle(const uint16_t* indices, uint32_t indexCount)
{
    for (uint32_t last = 2; last < indexCount; ++last)
        if (!IsDegenerate(indices, last))
            return true;
    return false;
}
} // namespace

// Everything that depends on the mesh or the Transform is settled before the loop; inside it only
// the particle and the random draws change, along with the systematic index and the bounds.
void MeshParticleEmitter::InitNewParticles(ParticleArray& particles, const Vector3f& velocity,
                                           const Matrix3x3f& rotation, size_t firstIndex)
{
    Emission emission;
    emission.generator = &GetEngineRandom(kMeshParticleEmitterRandom);
    emission.velocity = velocity;
    emission.rotation = rotation;
    TimeManager* time = GetTimeManagerPtrIfExists();
    emission.deltaTime = time ? time->GetDeltaTime() : 0.0f;

    // S and N once per emission: the scale alone, and the matrix that keeps normals normal under
    // rotation and (non-uniform) scale.
    emission.scale.SetIdentity();
    if (Transform* transform = GetTransformIfExists())
    {
        Matrix4x4f localToWorld;
        const int type = transform->CalculateTransformMatrix(localToWorld);
        const int kScaleBits = Transform::kUniformScaleTransform | Transform::kNonUniformScaleTransform |
                               Transform::kOddNegativeScaleTransform;
        // Without a scale bit S stays the exact identity, free of rounding from the matrix
        // product.
        if (type & kScaleBits)
        {
            // The scale-free inverse cancels rotation and translation, leaving the scale: a
            // uniform scale of 2 gives 2 on the diagonal.
            emission.scale = transform->GetWorldToLocalMatrixNoScale() * localToWorld;
            // The emitter's position comes in through the path point in InitParticleAt, so S must
            // not carry a translation.
            emission.scale.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        }
    }
    // With no rotation and a scale of (2, 1, 1), N is diagonal (0.5, 1, 1), which tilts normals
    // away from the stretched axis. Lengths change too, so InitParticleAt normalizes the result.
    emission.normalMatrix = rotation * Matrix3x3f(emission.scale);
    emission.normalMatrix.InvertTranspose();

    enum Mode { kFallback, kSystematic, kRandomVertex, kListTriangles, kStripTriangles, kNothing } mode = kFallback;
    Mesh* mesh = m_Mesh.Get();
    uint32_t vertexCount = 0, indexCount = 0;
    // The submesh count is tested before submesh 0 is read. A mesh that fails one of these tests
    // leaves the mode at kFallback.
    if (mesh && mesh->GetSubMeshCount() > 0 && mesh->GetSubMesh(0).indexCount > 0 && mesh->HasVertexData() &&
        mesh->GetVertexData().HasChannel(kChannelVertex))
    {
        const SubMesh& submesh = mesh->GetSubMesh(0);
        vertexCount = mesh->GetVertexCount();
        indexCount = submesh.indexCount;
        emission.indices = mesh->GetSubMeshBuffer16(0);
        // Halving firstByte turns it into a count of 16-bit indices: 600 bytes and 36 indices need
        // a buffer of at least 336. The 64-bit sum can't wrap.
        const bool indicesInStorage =
            emission.indices && uint64_t(submesh.firstByte / 2) + indexCount <= mesh->GetIndexBuffer().size();
        emission.positions = mesh->GetVertexData().MakeChannelIterator<Vector3f>(kChannelVertex);
        emission.normals = mesh->GetVertexData().MakeChannelIterator<Vector3f>(kChannelNormal);
        // A mesh without vertices gets kNothing, because both vertex modes would otherwise read a
        // vertex that does not exist.
        if (m_Systematic)
            mode = vertexCount == 0 ? kNothing : kSystematic;
        else if (!m_InterpolateTriangles)
            mode = vertexCount == 0 ? kNothing : kRandomVertex;
        else if (submesh.topology == kMeshTopologyTriangles)
            // A list of one or two indices holds no triangle.
            mode = indexCount >= 3 && indicesInStorage && CheckIndices(*mesh, emission.indices, indexCount / 3 * 3)
                       ? kListTriangles
                       : kFallback;
        else if (submesh.topology == kMeshTopologyTriangleStrip)
            // A strip whose triangles are all degenerate would never end its search: one pass
            // decides, and such a strip spawns at the emitter.
            mode = indexCount >= 3 && indicesInStorage && CheckIndices(*mesh, emission.indices, indexCount) &&
                           StripHasTriangle(emission.indices, indexCount)
                       ? kStripTriangles
                       : kFallback;
        else
            mode = kNothing; // left all zero: dead at the animator's next pass
    }
    // The iterators may already point into a rejected mesh; clearing them makes
    // InitParticleFromVertex use zero vectors instead of vertex 0.
    if (mode == kFallback)
    {
        emission.positions = StrideIterator<Vector3f>();
        emission.normals = StrideIterator<Vector3f>();
    }
    if (mode == kNothing)
        return;

    for (size_t i = firstIndex; i < particles.size(); ++i)
    {
        Particle& particle = particles[i];
        switch (mode)
        {
            case kSystematic:
                // The index outlives the emission and the mesh it was counted on: 10 left over
                // from a larger mesh becomes 0 on one with 8 vertices.
                if (m_SystematicIndex < 0 || uint32_t(m_SystematicIndex) >= vertexCount)
                    m_SystematicIndex = 0;
                InitParticleFromVertex(particle, emission, uint32_t(m_SystematicIndex));
                // Five particles on three vertices take 0, 1, 2, 0, 1, and the next emission goes
                // on with 2.
                if (uint32_t(++m_SystematicIndex) >= vertexCount)
                    m_SystematicIndex = 0;
                break;
            case kRandomVertex:
            {
                // The vertex is drawn before the particle's energy.
                const uint32_t vertex = RandomIndex(*emission.generator, vertexCount);
                InitParticleFromVertex(particle, emission, vertex);
                break;
            }
            // The division drops an incomplete last triangle: 7 indices give 2 triangles, the same
            // 6 indices that CheckIndices has covered.
            case kListTriangles: InitParticleOnListTriangle(particle, emission, indexCount / 3); break;
            case kStripTriangles: InitParticleOnStripTriangle(particle, emission, indexCount); break;
            default: InitParticleFromVertex(particle, emission, 0); break;
        }
        m_UpdateInfo.bounds.Encapsulate(particle.position);
    }
}

void MeshParticleEmitter::InitParticleFromVertex(Particle& particle, const Emission& emission, uint32_t vertex)
{
    // Energy comes first here and in both triangle methods; moving it would shift the draws that
    // follow.
    InitParticleEnergy(*emission.generator, particle, emission.deltaTime);
    const Vector3f point = emission.positions.IsNull() ? Vector3f(0.0f, 0.0f, 0.0f) : emission.positions[vertex];
    const Vector3f normal = emission.normals.IsNull() ? Vector3f(0.0f, 0.0f, 0.0f) : emission.normals[vertex];
    InitParticleAt(particle, emission, point, normal);
}

void MeshParticleEmitter::InitParticleOnListTriangle(Particle& particle, const Emission& emission, uint32_t triangleCount)
{
    InitParticleEnergy(*emission.generator, particle, emission.deltaTime);
    // Triangles are equally likely whatever their area, so small ones are more densely covered
    // than large ones.
    const uint32_t triangle = RandomIndex(*emission.generator, triangleCount);
    const uint16_t* corners = emission.indices + triangle * 3;
    InitParticleOnTriangle(particle, emission, corners[0], corners[1], corners[2]);
}

void MeshParticleEmitter::InitParticleOnStripTriangle(Particle& particle, const Emission& emission, uint32_t indexCount)
{
    InitParticleEnergy(*emission.generator, particle, emission.deltaTime);
    Rand& g = *emission.generator;
    // A strip of n indices has n - 2 triangles, named here by their last index: 6 indices give 2
    // to 5. The caller ensures at least three.
    uint32_t last = RandomIndex(g, indexCount - 2) + 2;
    // After a degenerate draw: a new draw, then forward to the first usable triangle; past the end,
    // draw again. The strip is known to hold one, so this ends.
    if (IsDegenerate(emission.indices, last))
    {
        for (;;)
        {
            last = RandomIndex(g, indexCount - 2) + 2;
            // Walking forward makes the usable triangle after a degenerate run more likely than
            // others.
            while (last < indexCount && IsDegenerate(emission.indices, last))
                ++last;
            if (last < indexCount)
                break;
        }
    }
    InitParticleOnTriangle(particle, emission, emission.indices[last - 2], emission.indices[last - 1],
                           emission.indices[last]);
}

void MeshParticleEmitter::InitParticleOnTriangle(Particle& particle, const Emission& emission, uint32_t a, uint32_t b,
                                                 uint32_t c)
{
    Rand& g = *emission.generator;
    float weightA = RandomFloat01(g);
    float weightB = RandomFloat01(g);
    // Two free weights cover a parallelogram; folding the far half back keeps the point in the
    // triangle and the spread even. Weights 0.75 and 0.5 become 0.25 and 0.5, leaving 0.25 for the
    // third corner; unfolded, it would get -0.25.
    if (weightA + weightB > 1.0f)
    {
        weightA = 1.0f - weightA;
        weightB = 1.0f - weightB;
    }
    const float weightC = 1.0f - weightA - weightB;
    const Vector3f point = emission.positions[a] * weightA + emission.positions[b] * weightB + emission.positions[c] * weightC;
    Vector3f normal(0.0f, 0.0f, 0.0f);
    // Blended normals are generally shorter than one and may even cancel out; InitParticleAt
    // handles both cases.
    if (!emission.normals.IsNull())
        normal = emission.normals[a] * weightA + emission.normals[b] * weightB + emission.normals[c] * weightC;
    InitParticleAt(particle, emission, point, normal);
}

void MeshParticleEmitter::InitParticleAt(Particle& particle, const Emission& emission, const Vector3f& localPoint,
                                         const Vector3f& localNormal)
{
    Rand& g = *emission.generator;
    Vector3f normal = emission.normalMatrix.MultiplyVector3(localNormal);
    const float squaredLength = SqrMagnitude(normal);
    // A zero normal, as in the fallback, stays zero instead of dividing by zero, and adds no
    // speed. A normal of (0, 3, 4) is multiplied by 1/5 and becomes (0, 0.6, 0.8).
    normal = squaredLength == 0.0f ? Vector3f(0.0f, 0.0f, 0.0f) : normal * (1.0f / sqrtf(squaredLength));

    particle.position = PointOnEmitterPath(g, m_PreviousEmitterPosition, m_EmitterPosition, emission.velocity,
                                           emission.deltaTime);
    // Scale goes before rotation because S acts along the emitter's own axes; swapped, a
    // non-uniform scale would distort a rotated mesh.
    particle.position += emission.rotation.MultiplyVector3(emission.scale.MultiplyVector3(localPoint));
    // Drawn even without a normal, so that the draws after it do not depend on the mesh's channels.
    particle.velocity = emission.velocity + normal * RandomBetween(g, m_MinNormalVelocity, m_MaxNormalVelocity);
    // Rotated but not scaled, so the emitter's size leaves the random speed unchanged.
    particle.velocity += emission.rotation.MultiplyVector3(RandomVelocityInBall(g, rndVelocity));
    InitSpin(g, *this, particle);
    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.size = RandomBetween(g, minSize, maxSize);
}
