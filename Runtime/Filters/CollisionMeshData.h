// CollisionMeshData: a mesh's side of mesh colliders: the collision triangles it extracts and
// welds, the cooking of them into kit meshes, and the one shared kit triangle mesh and convex mesh
// of all unscaled colliders (pre-cooked on the loading thread when the mesh asks for it).
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/NxStream.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Matrix4x4f;
class Mesh;
class NxConvexMesh;
class NxPhysicsSDK;
class NxTriangleMesh;

// m_MeshUsageFlags bits: collision forms to pre-cook while loading.
enum
{
    kMeshUsagePreCookConvex = 2,
    kMeshUsagePreCookTriangles = 4
};

// The kit SDK that collision meshes are created in and released from. The physics module, which
// sits above the meshes, installs its getter at start-up; without one no kit mesh is made.
typedef NxPhysicsSDK* (*CollisionMeshSDKFunction)();
void SetCollisionMeshSDKFunction(CollisionMeshSDKFunction function);
CollisionMeshSDKFunction GetCollisionMeshSDKFunction();
NxPhysicsSDK* GetCollisionMeshSDK();

// A growable byte stream that cooking writes into and the kit reads back from; reads never pass
// what was written.
class CookedMeshStream : public NxStream
{
public:
    uint8_t readByte() const override;
    uint16_t readWord() const override;
    uint32_t readDword() const override;
    float readFloat() const override;
    double readDouble() const override;
    void readBuffer(void* buffer, uint32_t size) const override;
    NxStream& storeByte(uint8_t b) override { return storeBuffer(&b, 1); }
    NxStream& storeWord(uint16_t w) override { return storeBuffer(&w, 2); }
    NxStream& storeDword(uint32_t d) override { return storeBuffer(&d, 4); }
    NxStream& storeFloat(float f) override { return storeBuffer(&f, 4); }
    NxStream& storeDouble(double f) override { return storeBuffer(&f, 8); }
    NxStream& storeBuffer(const void* buffer, uint32_t size) override;
    size_t getAvailableBytes() const override { return m_Bytes.size() - m_ReadPosition; }
    size_t GetSize() const { return m_Bytes.size(); }

private:
    dynamic_array<uint8_t> m_Bytes = dynamic_array<uint8_t>(kMemGeometry);
    mutable size_t m_ReadPosition = 0;
};

// Positions (welded), 16-bit triangle indices and, per input vertex, its welded index. False for
// an empty mesh (silently), a mesh whose vertices are no longer on the CPU, or a non-triangle
// submesh (each with an error naming the mesh).
bool ExtractCollisionData(const Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& triangles,
                          dynamic_array<int32_t>& remap);
// Extracts, applies the matrix's 3x3 part when transformFlags is not 0, and cooks into the stream.
// transformFlags bit 4 (odd negative scale) flips the triangle mesh's normals.
bool CookCollisionMeshToStream(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags,
                               NxStream& stream);
// The kit mesh that CookPhysicsMesh made: the convex one for the convex flag, else the triangle
// one; both null on failure. The caller owns it (released through the SDK).
struct CookedPhysicsMesh
{
    NxTriangleMesh* triangleMesh = nullptr;
    NxConvexMesh* convexMesh = nullptr;
    explicit operator bool() const { return triangleMesh || convexMesh; }
};
CookedPhysicsMesh CookPhysicsMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags);

class CollisionMeshData
{
public:
    CollisionMeshData() = default;
    ~CollisionMeshData();
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    NxTriangleMesh* GetSharedTriangleMesh(const Mesh& mesh);
    NxConvexMesh* GetSharedConvexMesh(const Mesh& mesh);
    // Loading thread: cooks the forms the usage flags ask for into streams.
    void PreCook(const Mesh& mesh, int usageFlags);
    // Main thread, part of the mesh's awake: a load (mode bit 2) turns pre-cooked streams into kit
    // meshes; an awake that is no load (mode without bit 1) marks existing data dirty.
    void AwakeFromLoad(int awakeMode);
    void Invalidate();
    void Clear();

    bool IsDirty() const { return m_Dirty; }
    bool HasTriangleMesh() const { return m_TriangleMesh != nullptr; }
    bool HasConvexMesh() const { return m_ConvexMesh != nullptr; }
    bool HasPreCookedTriangleStream() const { return m_TriangleStream != nullptr; }
    bool HasPreCookedConvexStream() const { return m_ConvexStream != nullptr; }

private:
    // Each slot holds either the kit mesh or, between loading and awake, its pre-cooked stream.
    NxConvexMesh* m_ConvexMesh = nullptr;        // owned through the SDK
    NxTriangleMesh* m_TriangleMesh = nullptr;    // owned through the SDK
    CookedMeshStream* m_ConvexStream = nullptr;  // owned
    CookedMeshStream* m_TriangleStream = nullptr; // owned
    bool m_Dirty = false;  // the mesh changed after a kit mesh existed; never cleared
};
