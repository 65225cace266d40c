// MeshRenderer: the renderer that draws a Mesh, one material's submesh at a time. Its mesh comes
// from the MeshFilter (or a text mesh) on the same GameObject and is never saved with it; while its
// transform has a non-uniform scale it draws a private copy of the mesh with that scale applied.
#pragma once

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/UserListNode.h"

#include <memory>

class Mesh;

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, 23, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    // Also register and remove mesh renderers' batched draw with the batch renderer.
    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation mode) override;
    void UpdateLocalAABB() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // The cached mesh's instance ID for renderers drawing ranges of a combined mesh, else 0.
    int GetStaticBatchHandle() const override;

    // Draws a run of two or more mesh-renderer instances of one pass: consecutive ranges of one
    // combined mesh as static batches, small meshes transformed into one dynamic buffer, the rest
    // one by one, in the order given. The batch renderer's draw for kind 1.
    static void RenderMultiple(const BatchInstanceData* instances, size_t count, const ChannelAssigns& channels);
    // Small enough to be transformed on the CPU: uncompressed, indexed, at most 300 vertices and
    // 900 vertex attributes (vertices x wanted channels).
    static bool IsDynamicBatchCandidate(const Mesh& mesh, uint32_t wantedChannels, uint32_t vertexCount);

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Resolves the reference and, when it names another mesh, re-links to that mesh's users.
    void UpdateCachedMesh();
    // The scaled copy or the cached mesh; null without a mesh.
    Mesh* GetRenderMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    bool HasScaledMesh() const { return m_ScaledMeshCache != nullptr; }
    void FreeScaledMesh();

    // Message handling.
    void TransformChangedMessage(int changeMask) override;
    void OnMeshBoundsChanged();
    void OnMeshDeleted();
    void OnMeshModified();

private:
    struct ScaledMeshCache
    {
        Matrix4x4f scaleMatrix;
        Mesh* mesh; // owned by the renderer
    };

    UserListNode m_MeshNode;
    Mesh* m_CachedMesh; // not owned; cleared when the mesh goes
    PPtr<Mesh> m_Mesh;
    std::unique_ptr<ScaledMeshCache> m_ScaledMeshCache;
    bool m_ScaleCheckPending;
    bool m_MeshChanged;
};

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

class GameObject;
// The GameObject's MeshRenderer by exact class (a skinned renderer never takes a filter's or a
// text's mesh); null when it has none.
MeshRenderer* FindExactMeshRenderer(GameObject& gameObject);
