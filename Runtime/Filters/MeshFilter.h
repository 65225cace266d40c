// MeshFilter: which mesh a GameObject shows. It hands its mesh reference to the MeshRenderer on the
// same GameObject, and gives scripts either the shared asset or a copy of their own.
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

class GameObject;
class Mesh;

// Hands a filter's mesh to a mesh particle emitter on the same GameObject. The particle library,
// which lies above this one, provides it; null when no program installs it.
typedef void MeshEmitterMeshHook(GameObject& gameObject, PPtr<Mesh> mesh);
void SetMeshEmitterMeshHook(MeshEmitterMeshHook* hook);
MeshEmitterMeshHook* GetMeshEmitterMeshHook();

class MeshFilter : public Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Component, 33, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode);

    static void PostInitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the reference and always passes it on to the GameObject's MeshRenderer and mesh
    // particle emitter. Refused, with
    // an error, on a filter that belongs to no GameObject.
    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetMesh(Mesh* mesh);
    // The filter's own copy of its mesh, made on first use (an empty mesh without one); never null.
    Mesh* GetInstantiatedMesh();
    void PushMeshToRenderers();

private:
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kDebugPropertyMask);
}
