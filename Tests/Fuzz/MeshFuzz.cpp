// Opens the input as a serialized file, reads every Mesh in it and uses each as the engine would:
// its awake, every reader, triangle extraction, collision extraction, bounds, the skin caches,
// an edit, and a write back out (packed when it was stored packed).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Filters/Mesh.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Tests/Fuzz/FuzzObjectModel.h"

namespace
{
void Exercise(Mesh& mesh)
{
    mesh.AwakeFromLoadThreaded();
    mesh.AwakeFromLoad(AwakeFromLoadMode(3));
    const uint32_t count = mesh.GetVertexCount();
    std::vector<Vector3f> vectors(count);
    std::vector<Vector4f> tangents(count);
    std::vector<Vector2f> uvs(count);
    std::vector<ColorRGBA32> colors(count);
    mesh.GetVertices(vectors.data());
    mesh.GetNormals(vectors.data());
    mesh.GetTangents(tangents.data());
    mesh.GetUV(0, uvs.data());
    mesh.GetUV(1, uvs.data());
    mesh.GetColors32(colors.data());
    std::vector<uint32_t> triangles;
    mesh.GetAllTriangles(triangles);
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
        mesh.GetIndices(triangles, s);
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> collision;
    dynamic_array<int32_t> remap;
    ExtractCollisionData(mesh, positions, collision, remap);
    (void)mesh.GetPrimitiveCount();
    mesh.GetSkinInfluence(1);
    mesh.GetSkinInfluence(2);
    mesh.GetMaxBoneIndex();
    mesh.GetBoneBounds();
    mesh.RecalculateBounds();
    mesh.RecalculateNormals();
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cacher(bytes);
    BinaryWriteTransfer transfer(cacher, 0);
    mesh.Transfer(transfer);
    transfer.CompleteWriting();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzObjectModel();
    ReadEveryFuzzObject(data, size, [](Object& object) {
        if (Mesh* mesh = dynamic_pptr_cast<Mesh>(&object))
            Exercise(*mesh);
    });
    return 0;
}
