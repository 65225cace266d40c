// The mesh data's device slot: what a mesh asks of the device through it (an upload at load, the
// half-float caps, fences), what it does with the slot empty, the refusal of a set with gaps, and
// the graphics device's set of calls that the program's wiring (and this suite) installs.
#include "Tests/Filters/MeshTestSupport.h"

#include "Runtime/Filters/MeshDeviceCalls.h"
#include "Runtime/Filters/MeshVBO.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ScopedSlot.h"

#include <memory>

namespace
{
// A device that is up and records what meshes ask of it; it never makes a buffer.
struct RecordedDevice
{
    bool halfFloats = false;
    std::vector<uint32_t> uploads; // channels of each upload
    std::vector<uint32_t> fences;
};
RecordedDevice* gDevice = nullptr;

MeshDeviceCalls RecordingCalls()
{
    MeshDeviceCalls calls;
    calls.isDeviceReady = [] { return true; };
    calls.hasHalfFloatVertices = [] { return gDevice->halfFloats; };
    calls.updateBuffer = [](Mesh&, uint32_t channels) { gDevice->uploads.push_back(channels); };
    calls.bufferReadsMeshVertices = [](const VBO&) { return false; };
    calls.bufferReadsMeshIndices = [](const VBO&) { return false; };
    calls.deleteBuffer = [](VBO*) {};
    calls.waitOnFence = [](uint32_t fence) { gDevice->fences.push_back(fence); };
    return calls;
}

// Replaces the slot for one test and puts back the calls the suite installed.
class MeshDeviceSlot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NewMesh(); // the object model (and with it the suite's calls) is up
        gDevice = &m_Device;
        m_Slot.reset(new ScopedSlot(&GetMeshDeviceCalls, &SetMeshDeviceCalls, RecordingCalls()));
    }
    void TearDown() override
    {
        m_Slot.reset();
        gDevice = nullptr;
    }
    RecordedDevice m_Device;
    std::unique_ptr<ScopedSlot> m_Slot;
};
} // namespace

TEST(MeshDeviceCalls, TheGraphicsDevicesCallsAreACompleteSetAndTheSlotEmptiesAgain)
{
    NewMesh();
    {
        ScopedSlot empty(&GetMeshDeviceCalls, &SetMeshDeviceCalls, MeshDeviceCalls());
        ScopedSlot device(&GetMeshDeviceCalls, &SetMeshDeviceCalls, GfxDeviceMeshCalls());
        const MeshDeviceCalls& installed = GetMeshDeviceCalls();
        EXPECT_NE(nullptr, installed.isDeviceReady);
        EXPECT_NE(nullptr, installed.hasHalfFloatVertices);
        EXPECT_NE(nullptr, installed.updateBuffer);
        EXPECT_NE(nullptr, installed.bufferReadsMeshVertices);
        EXPECT_NE(nullptr, installed.bufferReadsMeshIndices);
        EXPECT_NE(nullptr, installed.deleteBuffer);
        EXPECT_NE(nullptr, installed.waitOnFence);
        // No device in this program: the calls are there, the device is not.
        EXPECT_FALSE(IsMeshDeviceReady());
    }
    // The suite's own calls are back once the scopes end.
    EXPECT_EQ(GfxDeviceMeshCalls().waitOnFence, GetMeshDeviceCalls().waitOnFence);
}

TEST_F(MeshDeviceSlot, ASetWithAGapIsRefusedWithOneErrorAndLeavesTheSlotEmpty)
{
    MeshDeviceCalls gap = RecordingCalls();
    gap.deleteBuffer = nullptr;
    LogCapture capture;
    SetMeshDeviceCalls(gap);
    EXPECT_TRUE(capture.ExactlyOneError("incomplete set of mesh device calls"));
    EXPECT_EQ(nullptr, GetMeshDeviceCalls().isDeviceReady);
    EXPECT_FALSE(IsMeshDeviceReady());
}

TEST_F(MeshDeviceSlot, ALoadedMeshUploadsThroughTheSlotAndAnUnreadableOneAddsColoursFirst)
{
    MeshPtr readable = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    readable->AwakeFromLoad(AwakeFromLoadMode(3));
    ASSERT_EQ(1u, m_Device.uploads.size());
    EXPECT_EQ(uint32_t(kChannelMaskVertex), m_Device.uploads[0]);

    MeshPtr unreadable = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    unreadable->SetIsReadable(false);
    unreadable->AwakeFromLoad(AwakeFromLoadMode(3));
    ASSERT_EQ(2u, m_Device.uploads.size());
    EXPECT_EQ(uint32_t(kChannelMaskVertex | kChannelMaskColor), m_Device.uploads[1]);
    // The device made no buffer, so nothing can draw from it: the copies stay.
    EXPECT_TRUE(unreadable->HasVertexData());
    EXPECT_FALSE(unreadable->GetIndexBuffer().empty());
}

TEST_F(MeshDeviceSlot, FencesAreWaitedOnThroughTheSlotOnceEach)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    mesh->SetBatchFence(41);
    mesh->WaitOnBatchFence();
    mesh->WaitOnBatchFence();
    EXPECT_EQ(std::vector<uint32_t>{41}, m_Device.fences);
}

TEST_F(MeshDeviceSlot, HalfFloatVerticesAreUsedOnlyWhereTheDeviceReadsThem)
{
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    mesh->SetStreamCompression(1);
    m_Device.halfFloats = true;
    EXPECT_EQ(kChannelFormatFloat16, mesh->GetFormatSet().channels[kChannelTexCoord0].format);
    EXPECT_EQ(kChannelFormatFloat16, mesh->GetFormatSet().channels[kChannelNormal].format);
    m_Device.halfFloats = false;
    for (int channel = 0; channel < kChannelCount; ++channel)
        EXPECT_NE(kChannelFormatFloat16, mesh->GetFormatSet().channels[channel].format) << channel;
}

TEST_F(MeshDeviceSlot, WithTheSlotEmptyAMeshLoadsKeepsItsCopiesAndWaitsOnNothing)
{
    SetMeshDeviceCalls(MeshDeviceCalls());
    MeshPtr mesh = NewTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    mesh->SetIsReadable(false);
    mesh->SetStreamCompression(1);
    mesh->AwakeFromLoad(AwakeFromLoadMode(3));
    mesh->SetBatchFence(7);
    mesh->WaitOnBatchFence();
    EXPECT_TRUE(m_Device.uploads.empty());
    EXPECT_TRUE(m_Device.fences.empty());
    EXPECT_TRUE(mesh->HasVertexData());
    EXPECT_EQ(nullptr, mesh->GetSharedVBO());
    EXPECT_EQ(kChannelFormatFloat, mesh->GetFormatSet().channels[kChannelTexCoord0].format);
}
