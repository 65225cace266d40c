// What light culling and shadow maps need of one camera (ShadowCullData, filled once before the
// camera's render loop), and the geometry that turns a light into a volume: the far corners of a
// spot cone, the screen rectangle a light covers, and the planes bounding where its shadow casters
// can throw shadows into the view.
#pragma once

#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Plane.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstdint>

class Camera;
class Light;
class Shader;
class Transform;

enum { kShadowCullPlaneCount = 6, kMaxShadowCasterCullPlanes = 10, kShadowLayerCount = 32 };

// What shadow culling reads of a camera; the camera fills it (see CalculateShadowCullData), tests
// and tools fill it directly.
struct ShadowCameraValues
{
    const Camera* camera = nullptr;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    // The camera's own projection for its near and far clip planes (used when worldToClip is not a
    // plain perspective through the camera position).
    Matrix4x4f projectionForClipPlanes;
    bool implicitWorldToCamera = true;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float fieldOfView = 60.0f;    // degrees
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float viewportWidth = 0.0f;   // pixels of the screen viewport
    float viewportHeight = 0.0f;
    float layerCullDistances[kShadowLayerCount] = {};
    bool layerCullSpherical = false;
};

struct ShadowCullData
{
    const Camera* camera;
    Matrix4x4f clipToWorld;
    Matrix4x4f worldToClip;
    Vector3f position;
    Vector3f viewDir;          // (0, 0, 0) when the camera's z axis has no length
    float viewWidth;
    float viewHeight;
    float layerCullDistances[kShadowLayerCount];
    bool layerCullSpherical;
    float baseFarDistance;     // far base: the far plane's term without the clip distance
    Plane cameraCullPlanes[kShadowCullPlaneCount]; // light culling: far plane at the far clip distance
    Plane shadowCullPlanes[kShadowCullPlaneCount]; // far plane at the shadow distance
    Vector3f shadowCullCenter;
    float shadowCullRadius;
    float shadowCullSquareRadius;
    bool useSphereCulling;
    float shadowDistance;
    float projectionNear;
    float projectionFar;
    float farPlaneScale;       // shadow distance / projection far
    const Shader* replacementShader;
    int replacementTagID;
    bool replacementUseTag;
    // The cascade values the shadow-map code writes.
    int cascadeCount;
    float splitDistances[5];
    float splitPercentages[5];
    Vector4f splitSpheres[4];  // centre and squared radius
    int resolutionShift;

    ShadowCullData();
};

void CalculateShadowCullData(const ShadowCameraValues& camera, ShadowCullData& out);

// min(far clip, the quality level's shadow distance).
float GetShadowDistance(float farClip);
float GetShadowDistance(const ShadowCameraValues& camera);
// 1 - fov / 180, clamped to [0, 1], times 0.4.
float GetShadowSphereOffset(float fieldOfView);
// False (nothing changed) when the quality level's shadow projection is 0 (close fit).
bool CalculateShadowSphere(const ShadowCameraValues& camera, Vector3f& inOutCenter, float& inOutRadius);
bool IsLightBoundsInShadowRange(const ShadowCullData& cullData, const AABB& bounds);
// outShadowData: (1 - strength, far / d, 1 / (0.2 d), -(r - 0.2 d) / (0.2 d)); outFadeCenterAndType:
// (centre, 1 when the sphere is used else 0).
void CalculateShadowFadeParams(const ShadowCameraValues& camera, float strength, Vector4f& outShadowData,
                               Vector4f& outFadeCenterAndType);

// The apex, then the four far corners of the spot cone.
void GetSpotLightFrustumPoints(const Light& light, const Matrix4x4f& lightToWorld, Vector3f out[5]);
void GetSpotLightFrustumPoints(float range, float cotanHalfSpotAngle, const Matrix4x4f& lightToWorld, Vector3f out[5]);
// (x, y, width, height) normalised to the viewport; directional lights cover (0, 0, 1, 1).
Rectf CalculateLightScreenRect(const Matrix4x4f& worldToClip, const Light& light, const Matrix4x4f& lightToWorld);
Rectf CalculateLightScreenRect(const Matrix4x4f& worldToClip, int lightType, float range, float cotanHalfSpotAngle,
                               const Matrix4x4f& lightToWorld);

// At most ten planes around the region whose casters can shadow the view; returns the count.
// lightVector is the light direction for a directional light (type 1), else its position.
int CalculateShadowCasterCullPlanes(const Plane cameraPlanes[kShadowCullPlaneCount], const Matrix4x4f& clipToWorld,
                                    const Vector3f& cameraPosition, float nearFactor, float farFactor, int lightType,
                                    const Vector3f& lightVector, Plane out[kMaxShadowCasterCullPlanes],
                                    const bool skipPlane[kShadowCullPlaneCount]);
int CullShadowCastersForLight(const Plane cameraPlanes[kShadowCullPlaneCount], const Matrix4x4f& clipToWorld,
                              const Vector3f& cameraPosition, float nearFactor, float farFactor, int lightType,
                              const Matrix4x4f& lightTransform, Plane out[kMaxShadowCasterCullPlanes]);
