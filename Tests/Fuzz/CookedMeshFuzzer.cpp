// Feeds arbitrary bytes to the kit's cooked triangle-mesh and convex-mesh readers.
#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// Wraps the input bytes in a stream that can only be read, and gives them to the triangle-mesh
// reader and then to the convex-mesh reader. Each reader gets its own stream, so both start at the
// first byte. An input counts as accepted if either of them returns a mesh, and any mesh is
// released at once.
class BytesStream : public NxStream
{
public:
    BytesStream(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t readByte() const override { uint8_t v = 0; readBuffer(&v, 1); return v; }
    uint16_t readWord() const override { uint16_t v = 0; readBuffer(&v, 2); return v; }
    uint32_t readDword() const override { uint32_t v = 0; readBuffer(&v, 4); return v; }
    float readFloat() const override { float v = 0; readBuffer(&v, 4); return v; }
    double readDouble() const override { double v = 0; readBuffer(&v, 8); return v; }
    void readBuffer(void* buffer, uint32_t size) const override
    {
        // The position never passes the size, so the subtraction cannot wrap. A read that is too
        // long copies nothing and does not advance: with 3 bytes left readDword gives 0, and a
        // readWord after it still gets two bytes.
        if (size > m_Size - m_Position)
            return;
        std::memcpy(buffer, m_Data + m_Position, size);
        m_Position += size;
    }
    NxStream& storeByte(uint8_t) override { return *this; }
    NxStream& storeWord(uint16_t) override { return *this; }
    NxStream& storeDword(uint32_t) override { return *this; }
    NxStream& storeFloat(float) override { return *this; }
    NxStream& storeDouble(double) override { return *this; }
    NxStream& storeBuffer(const void*, uint32_t) override { return *this; }
    size_t getAvailableBytes() const override { return m_Size - m_Position; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    // Mutable because the read methods are const in the interface but have to advance the
    // position.
    mutable size_t m_Position = 0;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The SDK is created on the first input and reused for later ones in the same process.
    static NxPhysicsSDK* sdk = [] {
        QuietFuzzConsole();
        return NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION);
    }();
    BytesStream triangles(data, size);
    bool accepted = false;
    if (NxTriangleMesh* mesh = sdk->createTriangleMesh(triangles))
    {
        accepted = true;
        // Released for every input, so meshes do not pile up in the shared SDK over a long run.
        sdk->releaseTriangleMesh(*mesh);
    }
    BytesStream hull(data, size);
    if (NxConvexMesh* convex = sdk->createConvexMesh(hull))
    {
        accepted = true;
        sdk->releaseConvexMesh(*convex);
    }
    if (accepted)
        FuzzInputAccepted();
    return 0;
}
