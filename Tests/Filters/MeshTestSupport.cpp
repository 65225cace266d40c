/*
 * Starts the object model once before the tests run and gives them helpers to build meshes,
 * serialize them and count their messages. A mesh is produced and reset, filled with positions and
 * indices, written to bytes, and read from those bytes into a second mesh, so a test can change
 * the bytes in between. Nothing here works before the environment's SetUp, because meshes and
 * recorders are produced by class ID and the recorder's class is registered during that startup.
 */
#include "Tests/Filters/MeshTestSupport.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Filters/MeshDeviceCalls.h"
#include "Runtime/Filters/MeshVBO.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ScopedSlot.h"

#include <memory>

namespace
{
class MeshEnvironment : public ::testing::Environment
{
public:
    // The registration callback is put into the host before StartObjectModel receives it, so the
    // recorder's message callbacks are set up along with the startup. The capture takes in what
    // startup logs.
    void SetUp() override
    {
        LogCapture capture;
        ObjectModelHost host;
        host.registerClasses = [] {
            MIREL_REGISTER_CLASS_CALLBACKS(MeshMessageRecorder, &MeshMessageRecorder::PostInitializeClass, nullptr,
                                           nullptr);
        };
        StartObjectModel(host);
        m_DeviceCalls.reset(new ScopedSlot(&GetMeshDeviceCalls, &SetMeshDeviceCalls, GfxDeviceMeshCalls()));
    }
    // Ends the slot here and not in the destructor, so its lifetime stays within the test run.
    void TearDown() override { m_DeviceCalls.reset(); }

private:
    // Meshes reach the graphics device as the program's wiring lets them.
    std::unique_ptr<ScopedSlot> m_DeviceCalls;
};

// The initializer of a namespace-scope variable runs before main, which registers the environment
// in time. GoogleTest takes ownership of it, so it is not deleted here.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new MeshEnvironment);
} // namespace

// A mesh is an engine object and must leave through DestroySingleObject, not plain delete.
// unique_ptr does not call this for a null pointer.
void MeshDeleter::operator()(Mesh* mesh) const
{
    DestroySingleObject(mesh);
}

MeshPtr NewMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName(name);
    return MeshPtr(mesh);
}

// Positions go in before the indices that refer to them. The check is non-fatal because the
// function returns a value, so a mesh with refused indices is still handed back.
MeshPtr NewTriangleMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices)
{
    MeshPtr mesh = NewMesh();
    mesh->SetVertices(positions.data(), positions.size());
    EXPECT_TRUE(mesh->SetIndices(indices.data(), indices.size(), 0, kMeshTopologyTriangles));
    return mesh;
}

std::vector<uint8_t> WriteMesh(Mesh& mesh)
{
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(cacher, 0);
        mesh.Transfer(transfer);
        transfer.CompleteWriting();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The result speaks only for the stream. A mesh that refuses well-formed but inconsistent data
// says so in the log, which is why the refusal tests look there.
bool ReadMesh(Mesh& mesh, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(cacher, 0, bytes.size(), 0);
    mesh.Transfer(transfer);
    // The failure state is taken before End finishes the transfer.
    const bool failed = transfer.HasFailed();
    transfer.End();
    return !failed;
}

std::vector<Vector3f> VerticesOf(const Mesh& mesh)
{
    std::vector<Vector3f> out(mesh.GetVertexCount());
    mesh.GetVertices(out.data());
    return out;
}

// Each callback casts the receiver without a check; that holds because all three are registered
// for this class's own ID.
void MeshMessageRecorder::PostInitializeClass()
{
    RegisterMessageCallback(kClassID, kOnDidModifyMesh,
                            [](Object* receiver, int, MessageData&) { ++static_cast<MeshMessageRecorder*>(receiver)->modified; },
                            kNoMessageParameter);
    RegisterMessageCallback(
        kClassID, kOnDidModifyMeshBounds,
        [](Object* receiver, int, MessageData&) { ++static_cast<MeshMessageRecorder*>(receiver)->boundsChanged; },
        kNoMessageParameter);
    RegisterMessageCallback(kClassID, kOnDidModifyMeshDelete,
                            [](Object* receiver, int, MessageData&) { ++static_cast<MeshMessageRecorder*>(receiver)->deleted; },
                            kNoMessageParameter);
}

// Returns a bare pointer to a recorder that belongs to no GameObject, so no cleanup comes with it.
MeshMessageRecorder* NewRecorder()
{
    return static_cast<MeshMessageRecorder*>(
        Object::Produce(MeshMessageRecorder::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Bit c of the mask binds channel c to input c: a mask of 5 (binary 101) binds channels 0 and 2
// and leaves the others unbound.
ChannelAssigns Reading(uint32_t channels)
{
    ChannelAssigns assigns;
    for (int c = 0; c < kChannelCount; ++c)
        if (channels & (1u << c))
            assigns.Bind(c, c);
    return assigns;
}
