// A collision shape on an actor: box, sphere, capsule, convex or triangle mesh (wheels: NxWheelShape).
// Supports: group (layer), trigger and no-raycast flags, dynamic CCD flag, material index, local and
// global pose, world bounds, single raycast, per-type dimension setters, user data.
#pragma once

#include "Platform/PhysicsKit/NxTypes.h"

class NxActor;
class NxCCDSkeleton;
class NxConvexMesh;
class NxTriangleMesh;

struct NxShapeDesc
{
    NxShapeType type;
    NxPose localPose;
    uint32_t shapeFlags = 0;
    NxCollisionGroup group = 0;
    NxMaterialIndex materialIndex = 0;
    void* userData = nullptr;
    NxCCDSkeleton* ccdSkeleton = nullptr;
    float density = 1.0f;
    float mass = -1.0f;
    float skinWidth = -1.0f;

    virtual ~NxShapeDesc() {}
    virtual bool isValid() const;

protected:
    explicit NxShapeDesc(NxShapeType shapeType) : type(shapeType) {}
};

struct NxBoxShapeDesc : NxShapeDesc
{
    Vector3f dimensions = Vector3f(1.0f, 1.0f, 1.0f);  // half extents, metres, each positive
    NxBoxShapeDesc() : NxShapeDesc(NX_SHAPE_BOX) {}
    bool isValid() const override;
};

struct NxSphereShapeDesc : NxShapeDesc
{
    float radius = 1.0f;
    NxSphereShapeDesc() : NxShapeDesc(NX_SHAPE_SPHERE) {}
    bool isValid() const override;
};

// Capsule along its local Y axis; height is the length of the cylinder between the caps.
struct NxCapsuleShapeDesc : NxShapeDesc
{
    float radius = 1.0f;
    float height = 1.0f;
    uint32_t flags = 0;
    NxCapsuleShapeDesc() : NxShapeDesc(NX_SHAPE_CAPSULE) {}
    bool isValid() const override;
};

struct NxConvexShapeDesc : NxShapeDesc
{
    NxConvexMesh* meshData = nullptr;
    uint32_t meshFlags = 0;
    NxConvexShapeDesc() : NxShapeDesc(NX_SHAPE_CONVEX) {}
    bool isValid() const override;
};

// Triangle-mesh shapes are for static actors; meshFlags bit 1 (smooth sphere collisions) is stored.
struct NxTriangleMeshShapeDesc : NxShapeDesc
{
    NxTriangleMesh* meshData = nullptr;
    uint32_t meshFlags = 0;
    NxTriangleMeshShapeDesc() : NxShapeDesc(NX_SHAPE_MESH) {}
    bool isValid() const override;
};

class NxShape
{
public:
    NxShapeType getType() const { return m_Type; }
    NxActor& getActor() const { return *m_Actor; }

    void* userData = nullptr;

    void setGroup(NxCollisionGroup group);
    NxCollisionGroup getGroup() const { return m_Group; }
    void setFlag(NxShapeFlag flag, bool value);
    bool getFlag(NxShapeFlag flag) const { return (m_Flags & uint32_t(flag)) == uint32_t(flag); }
    uint32_t getFlags() const { return m_Flags; }
    void setMaterial(NxMaterialIndex index) { m_Material = index; }
    NxMaterialIndex getMaterial() const { return m_Material; }

    // Pose relative to the actor; refused with a logged error when not finite.
    void setLocalPose(const NxPose& pose);
    const NxPose& getLocalPose() const { return m_LocalPose; }
    NxPose getGlobalPose() const;
    void getWorldBounds(NxBounds3& bounds) const;

    // This shape alone; hit filled when true.
    bool raycast(const NxRay& ray, float maxDistance, uint32_t hintFlags, NxRaycastHit& hit, bool firstHit) const;

    // Box.
    void setDimensions(const Vector3f& halfExtents);
    Vector3f getDimensions() const { return m_Dimensions; }
    // Sphere, capsule and wheel.
    virtual void setRadius(float radius);
    float getRadius() const { return m_Radius; }
    // Capsule.
    void setHeight(float height);
    float getHeight() const { return m_Height; }

    NxCCDSkeleton* getCCDSkeleton() const { return m_Skeleton; }
    NxConvexMesh* getConvexMesh() const { return m_ConvexMesh; }
    NxTriangleMesh* getTriangleMesh() const { return m_TriangleMesh; }
    uint32_t getMeshFlags() const { return m_MeshFlags; }
    bool isTrigger() const { return (m_Flags & NX_TRIGGER_ENABLE) != 0; }
    uint32_t getSerial() const { return m_Serial; }

    struct Backend;
    Backend* getBackend() const { return m_Backend; }

protected:
    friend class NxActor;
    friend class NxScene;
    NxShape(NxActor& actor, const NxShapeDesc& desc, uint32_t serial);

public:
    virtual ~NxShape();  // shapes are released through their actor

protected:

    NxActor* m_Actor;
    NxShapeType m_Type;
    NxPose m_LocalPose;
    uint32_t m_Flags;
    NxCollisionGroup m_Group;
    NxMaterialIndex m_Material;
    Vector3f m_Dimensions;
    float m_Radius = 0.0f;
    float m_Height = 0.0f;
    NxCCDSkeleton* m_Skeleton;
    NxConvexMesh* m_ConvexMesh = nullptr;
    NxTriangleMesh* m_TriangleMesh = nullptr;
    uint32_t m_MeshFlags = 0;
    uint32_t m_Serial;              // creation order in the scene, for stable report order
    Backend* m_Backend = nullptr;   // owned: the Bullet shape (and trigger object)
};
