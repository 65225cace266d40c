// MeshParticleEmitter: a legacy emitter that starts its particles at the vertices of a mesh, in
// turn or at random, or at random points of its triangles, with a speed along the surface normal.
// A MeshFilter beside it hands it the filter's mesh.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Utilities/Matrix4x4.h"

class GameObject;
class Mesh;

class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, 87, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void SetMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    int GetSystematicIndex() const { return m_SystematicIndex; }
    // The MeshFilter's hook: the mesh goes to the GameObject's mesh emitter, if it has one.
    static void SetMeshOfNeighbour(GameObject& gameObject, PPtr<Mesh> mesh);

    bool m_InterpolateTriangles; // random points inside triangles instead of vertices
    bool m_Systematic;           // vertices in index order; wins over m_InterpolateTriangles
    float m_MinNormalVelocity;   // start speed along the normal, units per second
    float m_MaxNormalVelocity;

protected:
    void InitNewParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                          size_t firstIndex) override;

private:
    struct Emission;
    void InitParticleAt(Particle& particle, const Emission& emission, const Vector3f& localPoint,
                        const Vector3f& localNormal);
    void InitParticleFromVertex(Particle& particle, const Emission& emission, uint32_t vertex);
    void InitParticleOnListTriangle(Particle& particle, const Emission& emission, uint32_t triangleCount);
    void InitParticleOnStripTriangle(Particle& particle, const Emission& emission, uint32_t indexCount);
    void InitParticleOnTriangle(Particle& particle, const Emission& emission, uint32_t a, uint32_t b, uint32_t c);
    // Whether the indices of submesh 0 name vertices of the mesh; logs once per mesh when not.
    bool CheckIndices(const Mesh& mesh, const uint16_t* indices, uint32_t count);

    PPtr<Mesh> m_Mesh;            // may be null
    int32_t m_SystematicIndex;    // next vertex of systematic emission; not serialized
    int m_ReportedMeshID;         // the mesh whose bad indices were last reported, 0 for none
};

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
