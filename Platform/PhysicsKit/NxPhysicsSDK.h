// The kit's root object: parameters, scenes, meshes and continuous-collision skeletons.
// Supports: parameters by number (1, 2, 3, 4, 7, 8, 73, 98 and others stored), scene creation and
// release, triangle/convex meshes from cooked streams (every count checked), CCD skeletons.
// Parameters the scenes honour at every simulate: 1 the skin width (contacts rest this deep),
// 2 and 3 the squared sleep velocities, 4 minus the bounce threshold (slower approaches do not
// bounce), 7 the maximum angular velocity, 8 continuous collision on (non-zero) or off, 73 the
// continuous-collision epsilon (how far inside a body's extent its swept sphere stays).
#pragma once

#include "Platform/PhysicsKit/NxCCDSkeleton.h"
#include "Platform/PhysicsKit/NxConvexMesh.h"
#include "Platform/PhysicsKit/NxScene.h"
#include "Platform/PhysicsKit/NxStream.h"
#include "Platform/PhysicsKit/NxTriangleMesh.h"
#include "Platform/PhysicsKit/NxWheelShape.h"

const uint32_t NX_PHYSICS_SDK_VERSION = 0x02080300;

enum NxParameter
{
    NX_PENALTY_FORCE = 0,
    NX_SKIN_WIDTH = 1,
    NX_DEFAULT_SLEEP_LIN_VEL_SQUARED = 2,
    NX_DEFAULT_SLEEP_ANG_VEL_SQUARED = 3,
    NX_BOUNCE_THRESHOLD = 4,
    NX_DYN_FRICT_SCALING = 5,
    NX_STA_FRICT_SCALING = 6,
    NX_MAX_ANGULAR_VELOCITY = 7,
    NX_CONTINUOUS_CD = 8,
    NX_CCD_EPSILON = 73,
    NX_PARAMS_NUM_VALUES = 128
};

struct NxPhysicsSDKDesc
{
    uint32_t words[7] = {65536, 256, 2048, 0, 0x80000000u, 128, 0xFFFFFFFFu};
};

class NxUserAllocator;
class NxUserOutputStream;

class NxPhysicsSDK
{
public:
    ~NxPhysicsSDK(); // released through its owner (SDK, scene or actor)
    bool setParameter(int parameter, float value);
    float getParameter(int parameter) const;

    NxScene* createScene(const NxSceneDesc& desc);
    void releaseScene(NxScene& scene);
    uint32_t getNbScenes() const { return uint32_t(m_Scenes.size()); }

    // Null with a logged error when the stream is malformed, truncated or describes a degenerate mesh.
    NxTriangleMesh* createTriangleMesh(const NxStream& stream);
    void releaseTriangleMesh(NxTriangleMesh& mesh);
    NxConvexMesh* createConvexMesh(const NxStream& stream);
    void releaseConvexMesh(NxConvexMesh& mesh);
    uint32_t getNbTriangleMeshes() const { return uint32_t(m_TriangleMeshes.size()); }
    uint32_t getNbConvexMeshes() const { return uint32_t(m_ConvexMeshes.size()); }

    NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh);
    void releaseCCDSkeleton(NxCCDSkeleton& skeleton);

    NxUserOutputStream* getOutputStream() const { return m_Output; }
    // Releases the scenes, meshes and skeletons still alive, then the SDK.
    void release();

private:
    friend NxPhysicsSDK* NxCreatePhysicsSDK(uint32_t, NxUserAllocator*, NxUserOutputStream*, const NxPhysicsSDKDesc&);
    NxPhysicsSDK(NxUserAllocator* allocator, NxUserOutputStream* output);

    float m_Parameters[NX_PARAMS_NUM_VALUES];
    dynamic_array<NxScene*> m_Scenes;  // owned
    // Owned; whatever the engine has not released goes with the SDK, after the scenes.
    dynamic_array<NxTriangleMesh*> m_TriangleMeshes;
    dynamic_array<NxConvexMesh*> m_ConvexMeshes;
    dynamic_array<NxCCDSkeleton*> m_Skeletons;
    NxUserAllocator* m_Allocator;      // borrowed
    NxUserOutputStream* m_Output;      // borrowed
};

// Null (and an error on the output stream) for a version other than NX_PHYSICS_SDK_VERSION.
NxPhysicsSDK* NxCreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator = nullptr,
                                 NxUserOutputStream* output = nullptr, const NxPhysicsSDKDesc& desc = NxPhysicsSDKDesc());
