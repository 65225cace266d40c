// Opens the input as a serialized file, reads every Mesh in it and uses each as the engine would:
// its awake, every reader, triangle extraction, collision extraction, bounds, the skin caches,
// an edit, and a write back out (packed when it was stored packed).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
void IgnoreLogEntry(const char*, const char*, int) {}

void StartObjectModel()
{
    Thread::InitializeMainThreadID();
    RegisterAllClasses();
    InitializeAllClasses();
    CreateMessageHandlers();
    InitializeGameManagerTable();
    CallPostInitializeClassCallbacks();
    BuildMessageHandlerTables();
    SetLogEntryHandler(&IgnoreLogEntry, true);
    QuietFuzzConsole();
}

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
    static bool started = (StartObjectModel(), true);
    (void)started;

    SerializedFile file;
    if (!file.InitializeMemory(data, size, 0, "fuzz input"))
        return 0;
    FuzzInputAccepted();
    std::vector<int> localIDs;
    file.GetAllFileIDs(localIDs);
    ReferenceTablePersistentManager references;
    int instanceID = 2;
    for (int localID : localIDs)
    {
        Object* object = file.ReadObject(localID, instanceID, kCreateObjectDefault, true);
        instanceID += 2;
        if (!object)
            continue;
        if (Mesh* mesh = dynamic_pptr_cast<Mesh>(object))
            Exercise(*mesh);
        DestroySingleObject(object);
    }
    return 0;
}
