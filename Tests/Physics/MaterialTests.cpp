// Physic materials (restitution clamp, anisotropy threshold) and the cooking stream (reads bounded
// by what was written, growth, caller bytes left alone, a cooked mesh read back by the kit).
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include <cmath>
#include <cstring>

#include "Platform/PhysicsKit/NxCooking.h"
#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicMaterial.h"

namespace
{
// Makes a material with its reset values. Callers change the fields, call AwakeFromLoad to pass
// them to the kit, and destroy the material themselves, since no fixture list holds it.
PhysicMaterial* NewMaterial()
{
    PhysicMaterial* material = static_cast<PhysicMaterial*>(
        Object::Produce(PhysicMaterial::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    return material;
}
} // namespace

TEST_F(PhysicsTest, BouncinessReachesTheKitClampedToZeroThroughOne)
{
    const struct
    {
        // NaN has its own case because every ordered comparison with it is false, so a clamp made
        // of plain comparisons can let it through. It must arrive as 0.
        float bounciness, restitution;
    } cases[] = {{1.7f, 1.0f}, {-0.3f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bounciness);
        PhysicMaterial* material = NewMaterial();
        // Writing the field does not touch the kit; the AwakeFromLoad that follows carries the
        // clamped value over.
        material->bounciness = c.bounciness;
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_NE(nullptr, material->GetKitMaterial());
        EXPECT_FLOAT_EQ(c.restitution, material->GetKitMaterial()->getRestitution());
        // Friction keeps its reset value of 0.4, so clamping the bounce leaves the other values
        // alone.
        EXPECT_FLOAT_EQ(0.4f, material->GetKitMaterial()->getDynamicFriction());
        DestroySingleObject(material);
    }
}

TEST_F(PhysicsTest, AnisotropyNeedsADirectionOfAtLeastOneTenth)
{
    PhysicMaterial* material = NewMaterial();
    // The length is sqrt(0.05² + 0.05²), about 0.071, and so below 0.1: the flag stays off and the
    // kit gets a zero direction.
    material->frictionDirection2 = Vector3f(0.05f, 0.0f, 0.05f);
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    NxMaterialDesc desc;
    material->GetKitMaterial()->saveToDesc(desc);
    EXPECT_EQ(0u, desc.flags & NX_MF_ANISOTROPIC);
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 0), desc.dirOfAnisotropy));
    // Length 2 passes the threshold and is normalised to (0, 0, 1). A second AwakeFromLoad updates
    // the kit material, so an edit can also turn anisotropy on later.
    material->frictionDirection2 = Vector3f(0.0f, 0.0f, 2.0f);
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    material->GetKitMaterial()->saveToDesc(desc);
    EXPECT_NE(0u, desc.flags & NX_MF_ANISOTROPIC);
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 1), desc.dirOfAnisotropy));
    DestroySingleObject(material);
}

TEST_F(PhysicsTest, AColliderAddressesItsMaterialByTheKitIndex)
{
    PhysicMaterial* material = NewMaterial();
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    GameObject* object = NewObject("Slippery");
    BoxCollider* box = Add<BoxCollider>(*object);
    // A collider without a material uses index 0, the scene's default. The shape holds a number
    // and not a pointer, so SetMaterial has to translate the material into its kit index.
    EXPECT_EQ(0, box->GetShape()->getMaterial());
    box->SetMaterial(material);
    EXPECT_EQ(material->GetMaterialIndex(), box->GetShape()->getMaterial());
    EXPECT_GT(material->GetMaterialIndex(), 2) << "indices 1 and 2 are the scene's own";
    DestroySingleObject(material);
}

TEST(MemoryStream, ReadsStopAtTheBytesWrittenNotAtTheCapacity)
{
    // A null buffer with a capacity makes the stream use storage of its own. Only 4 + 4 = 8 of the
    // 64 bytes are written, and reading must stop there.
    MemoryStream stream(nullptr, 64);
    stream.storeDword(0x11223344u).storeFloat(2.5f);
    EXPECT_EQ(8u, stream.getAvailableBytes());
    EXPECT_EQ(0x11223344u, stream.readDword());
    EXPECT_EQ(2.5f, stream.readFloat());
    // Past the written bytes the destination stays as it was and the position does not move.
    uint8_t destination[4] = {9, 9, 9, 9};
    stream.readBuffer(destination, 4);
    EXPECT_EQ(9, destination[0]);
    EXPECT_EQ(8u, stream.GetReadPosition());
    // A typed read past the end gives 0 and not whatever lies in the unused capacity.
    EXPECT_EQ(0u, stream.readDword());
}

TEST(MemoryStream, StoresGrowWhenSizePlusCountReachesTheCapacity)
{
    const struct
    {
        uint32_t capacity, count;
        // The growth fits the larger of 4096 and twice the store: 2 * 16 = 32 is less than 4096,
        // so 4096 is added, while 2 * 5000 = 10000 is more and is added instead.
        size_t grownCapacity;
    } cases[] = {
        {16, 15, 16},              // stays strictly below: no growth
        {16, 16, 16 + 4096},       // exactly up to the capacity grows
        {16, 5000, 16 + 10000},    // a large store grows by twice itself
    };
    std::vector<uint8_t> bytes(5000, 7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        MemoryStream stream(nullptr, c.capacity);
        stream.storeBuffer(bytes.data(), c.count);
        EXPECT_EQ(c.grownCapacity, stream.GetCapacity());
        EXPECT_EQ(c.count, stream.GetSize());
        EXPECT_EQ(0, std::memcmp(bytes.data(), stream.GetData(), c.count));
    }
}

TEST(MemoryStream, CallerBytesAreReadInPlaceAndNeverWrittenOrFreed)
{
    // Two little-endian dwords, 1 and 2.
    uint8_t caller[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    {
        MemoryStream stream(caller, sizeof(caller));
        EXPECT_FALSE(stream.OwnsBuffer());
        EXPECT_EQ(1u, stream.readDword());
        // The first store has to move the stream off the caller's array. The 8 bytes come along
        // and the read position stays at 4, so the next reads give 2 and then the new 3.
        stream.storeDword(3);
        // The store went to a buffer of the stream's own; the caller's bytes are as they were.
        EXPECT_TRUE(stream.OwnsBuffer());
        EXPECT_NE(caller, stream.GetData());
        EXPECT_EQ(2u, stream.readDword());
        EXPECT_EQ(3u, stream.readDword());
    }
    // Checked after the stream's destructor has run. The array is on the stack, so an attempt to
    // free it would also show up here.
    EXPECT_EQ(1, caller[0]);
    EXPECT_EQ(2, caller[4]);
}

TEST_F(PhysicsTest, ACookedMeshWrittenToTheStreamIsReadBackByTheKit)
{
    const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const uint32_t triangles[] = {0, 2, 1, 1, 2, 3};
    NxTriangleMeshDesc desc;
    desc.numVertices = 4;
    desc.numTriangles = 2;
    desc.points = points;
    desc.triangles = triangles;
    // Starts with no capacity, so cooking depends on the stream growing as it is written.
    MemoryStream stream(nullptr, 0);
    ASSERT_TRUE(NxCookTriangleMesh(desc, stream));
    NxTriangleMesh* mesh = GetPhysicsSDK()->createTriangleMesh(stream);
    ASSERT_NE(nullptr, mesh);
    // Nothing is left over: the kit read exactly as many bytes as the cooking wrote.
    EXPECT_EQ(0u, stream.getAvailableBytes());
    // This mesh was made directly through the SDK, with no component to own it, so the test
    // releases it.
    GetPhysicsSDK()->releaseTriangleMesh(*mesh);
}
