/*
 * Computes the shadow volumes and ranges of one camera and the regions that a light covers.
 * CalculateShadowCullData turns camera values into planes, a shadow sphere and distances, and the
 * other functions take these or plain matrices as input. Distances come from the current quality
 * level, so results change with it. Planes have inward normals: a point is inside when dot(normal,
 * point) + distance is not negative. Caster planes come from the view planes through which the
 * light leaves, joined by planes through the silhouette edges seen from the light.
 */
#include "Runtime/Camera/ShadowCulling.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CurrentQualityLevel.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Utilities/FrustumGeometry.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/Sphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

Vector3f ViewDirection(const Matrix4x4f& cameraToWorld)
{
    // The camera looks down its negative z axis. An axis without length gives the zero vector
    // instead of a division by zero.
    const Vector3f axis = -cameraToWorld.GetAxisZ();
    const float length = Magnitude(axis);
    return length > 0.00001f ? axis / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Unit face normals of the clip cube, indexed like the frustum planes (left, right, bottom, top,
// near, far).
const Vector3f kClipCubeNormals[kShadowCullPlaneCount] = {
    Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f),  Vector3f(0.0f, -1.0f, 0.0f),
    Vector3f(0.0f, 1.0f, 0.0f),  Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f)};

// The side planes walked as a ring (left, bottom, right, top), so neighbours share an edge.
const int kSideRing[4] = {0, 2, 1, 3};

// Gathers the output planes for CalculateShadowCasterCullPlanes. The pointers are borrowed and
// must outlive the builder, and lightVector is a direction when directional is set, else a
// position.
struct CasterPlaneBuilder
{
    const Plane* cameraPlanes;
    const Matrix4x4f* clipToWorld;
    Vector3f cameraPosition;
    float nearFactor, farFactor;
    bool directional;
    Vector3f lightVector;
    Plane* out;
    int count;

    bool Full() const { return count >= kMaxShadowCasterCullPlanes; }
    void Add(const Plane& plane)
    {
        // Further planes are dropped once the array is full. The volume then has fewer bounds and
        // can only be larger, so no needed caster is lost.
        if (!Full())
            out[count++] = plane;
    }

    Vector3f EdgePoint(const Vector3f& clipPoint) const
    {
        // Takes a clip-space cube point to the world and then scales it about the camera position.
        // With a far clip of 1000 and a far factor of 0.1, a far corner lands at a depth of 100.
        const Vector4f world = clipToWorld->MultiplyVector4(Vector4f(clipPoint.x, clipPoint.y, clipPoint.z, 1.0f));
        Vector3f point(0.0f, 0.0f, 0.0f);
        if (std::fabs(world.w) > 1e-7f)
            point = Vector3f(world.x / world.w, world.y / world.w, world.z / world.w);
        // The near edge keeps its place, the far edge is pulled in to the shadow distance.
        const float k = clipPoint.z < 0.0f ? nearFactor : farFactor;
        return cameraPosition + (point - cameraPosition) * k;
    }

    void AddEdgePlane(int a, int b, int third)
    {
        if (Full())
            return;
        // The two face normals add up to the middle of their shared edge, and the third normal
        // steps to its ends. Left (-1,0,0) plus bottom (0,-1,0) with far as third gives (-1,-1,-1)
        // and (-1,-1,1).
        const Vector3f base = kClipCubeNormals[a] + kClipCubeNormals[b];
        const Vector3f p1 = EdgePoint(base - kClipCubeNormals[third]);
        const Vector3f p2 = EdgePoint(base + kClipCubeNormals[third]);
        Vector3f normal;
        if (directional)
        {
            // The plane holds the edge and the light direction. When both are nearly parallel they
            // span no plane, so none is added.
            const Vector3f edge = NormalizeSafe(p2 - p1);
            normal = Cross(edge, lightVector);
            const float length = Magnitude(normal);
            if (length < 0.001f)
                return;
            normal /= length;
        }
        else
            normal = NormalizeSafe(Cross(p2 - p1, lightVector - p1));
        float distance = -Dot(normal, p1);
        // The cross product's sign depends on the order of the edge ends. The sum of the two
        // inward camera normals tells which side is inside, and normal and distance must flip
        // together to keep the same plane.
        if (Dot(normal, cameraPlanes[a].normal + cameraPlanes[b].normal) < 0.0f)
        {
            normal = -normal;
            distance = -distance;
        }
        Add(Plane(normal, distance));
    }
};

// The faces of a point light's cube or a spot light's pyramid, clipped by the near plane and
// projected; grows the min-max rectangle in clip x and y.
void ClipAndProjectPolygons(const Vector3f* vertices, const unsigned char* counts, int faceCount, const Plane& plane,
                            const Matrix4x4f& worldToClip, float& minX, float& minY, float& maxX, float& maxY)
{
    // A convex face of four corners cut by one plane has at most five, so sixteen entries leave
    // room.
    Vector3f clipped[16];
    Vector3f cap[16];
    for (int face = 0; face < faceCount; ++face)
    {
        unsigned char outCount = 0, capCount = 0;
        if (ClipPolygonAgainstPlane(counts[face], vertices, plane, outCount, clipped, capCount, cap))
            for (int i = 0; i < outCount; ++i)
            {
                Vector3f projected;
                // A vertex that cannot be projected is left out of the rectangle rather than
                // spoiling its minimum and maximum.
                if (!worldToClip.PerspectiveMultiplyPoint3(clipped[i], projected))
                    continue;
                minX = std::min(minX, projected.x);
                minY = std::min(minY, projected.y);
                maxX = std::max(maxX, projected.x);
                maxY = std::max(maxY, projected.y);
            }
        // The faces lie one after another in the vertex array, so this step is needed even for a
        // face that was clipped away.
        vertices += counts[face];
    }
}
} // namespace

// Starts with empty values and a single cascade. The matrices and plane arrays get their content
// from CalculateShadowCullData, which must run before culling reads them.
ShadowCullData::ShadowCullData()
    : camera(nullptr), position(0.0f, 0.0f, 0.0f), viewDir(0.0f, 0.0f, 0.0f), viewWidth(0.0f), viewHeight(0.0f),
      layerCullSpherical(false), baseFarDistance(0.0f), shadowCullCenter(0.0f, 0.0f, 0.0f), shadowCullRadius(0.0f),
      shadowCullSquareRadius(0.0f), useSphereCulling(false), shadowDistance(0.0f), projectionNear(0.0f),
      projectionFar(0.0f), farPlaneScale(0.0f), replacementShader(nullptr), replacementTagID(0),
      replacementUseTag(false), cascadeCount(1), resolutionShift(0)
{
    std::fill(layerCullDistances, layerCullDistances + kShadowLayerCount, 0.0f);
    std::fill(splitDistances, splitDistances + 5, 0.0f);
    std::fill(splitPercentages, splitPercentages + 5, 0.0f);
    for (Vector4f& sphere : splitSpheres)
        sphere = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

float GetShadowDistance(float farClip)
{
    return std::min(farClip, GetCurrentQualityLevel().shadowDistance);
}

float GetShadowDistance(const ShadowCameraValues& camera)
{
    return GetShadowDistance(camera.farClip);
}

// A narrow view moves the sphere further ahead: 60 degrees gives 0.4 * (1 - 60 / 180) = 0.267, and
// 180 degrees gives 0.
float GetShadowSphereOffset(float fieldOfView)
{
    const float f = 1.0f - fieldOfView / 180.0f;
    if (f < 0.0f)
        return 0.0f;
    if (f > 1.0f)
        return 0.4f;
    return 0.4f * f;
}

bool CalculateShadowSphere(const ShadowCameraValues& camera, Vector3f& inOutCenter, float& inOutRadius)
{
    if (GetCurrentQualityLevel().shadowProjection == 0)
        return false;
    const float distance = GetShadowDistance(camera);
    const float offset = GetShadowSphereOffset(camera.fieldOfView);
    // Offset and radius add up to the shadow distance, so the sphere ends exactly there along the
    // view. At 60 degrees and a distance of 150 the centre is 40 ahead and the radius 110.
    inOutCenter = camera.position + ViewDirection(camera.cameraToWorld) * (offset * distance);
    inOutRadius = (1.0f - offset) * distance;
    return true;
}

// Fills the camera part of out. The cascade fields are left alone, and the replacement shader is
// reset to null, so a caller that wants one must set it after this call.
void CalculateShadowCullData(const ShadowCameraValues& camera, ShadowCullData& out)
{
    out.camera = camera.camera;
    out.position = camera.position;
    out.viewDir = ViewDirection(camera.cameraToWorld);
    out.shadowDistance = GetShadowDistance(camera);
    out.projectionNear = camera.projectionNear;
    out.projectionFar = camera.projectionFar;
    out.farPlaneScale = camera.projectionFar != 0.0f ? out.shadowDistance / camera.projectionFar : 0.0f;
    out.viewWidth = camera.viewportWidth;
    out.viewHeight = camera.viewportHeight;
    out.worldToClip = camera.worldToClip;
    // The inverse must follow each change of worldToClip, because the corners and the caster edges
    // are read through clipToWorld.
    Matrix4x4f::Invert(out.worldToClip, out.clipToWorld);

    // A projection that is not a plain perspective through the camera position (oblique, off-centre
    // or shifted) would skew the shadow volumes: fall back to the camera's own projection.
    Vector3f corners[8];
    CalculateFrustumCorners(out.clipToWorld, corners);
    // In a plain perspective each far corner is its near corner scaled from the camera position by
    // far / near, for example by 1000 / 0.5 = 2000.
    const float ratio = camera.nearClip != 0.0f ? camera.farClip / camera.nearClip : 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f predicted = camera.position + (corners[i] - camera.position) * ratio;
        // Both sides are squared, so the 0.01 allows an error of a tenth of the edge's length. One
        // corner outside that is enough to switch projections.
        if (SqrMagnitude(predicted - corners[i + 4]) > 0.01f * SqrMagnitude(corners[i + 4] - corners[i]))
        {
            out.worldToClip = camera.projectionForClipPlanes * camera.worldToCamera;
            Matrix4x4f::Invert(out.worldToClip, out.clipToWorld);
            break;
        }
    }

    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(out.worldToClip, planes);
    // The near and far planes are built straight from the view direction. For a camera at z = 10
    // looking along +z, along is 10 and a far clip of 1000 gives the far plane distance 1010. With
    // an explicit view matrix the extracted far plane is kept and the base is worked back from it.
    if (camera.implicitWorldToCamera)
    {
        const Vector3f& f = out.viewDir;
        const float along = Dot(f, camera.position);
        planes[kPlaneFrustumNear] = Plane(f, -along - camera.nearClip);
        planes[kPlaneFrustumFar] = Plane(-f, along + camera.farClip);
        out.baseFarDistance = along;
    }
    else
        out.baseFarDistance = planes[kPlaneFrustumFar].distance - camera.farClip;
    for (int i = 0; i < kShadowCullPlaneCount; ++i)
        out.shadowCullPlanes[i] = out.cameraCullPlanes[i] = planes[i];
    // The two plane sets differ in the far plane alone. Adding any view distance to
    // baseFarDistance gives the plane at that distance, which caster culling also uses for its
    // layer distances.
    out.shadowCullPlanes[kPlaneFrustumFar].distance = out.baseFarDistance + out.shadowDistance;
    out.cameraCullPlanes[kPlaneFrustumFar].distance = out.baseFarDistance + camera.farClip;

    out.shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    // Without a sphere this radius stays: large enough to hold any scene, yet its square, 1e30,
    // still fits a float.
    out.shadowCullRadius = 1e15f;
    out.useSphereCulling = CalculateShadowSphere(camera, out.shadowCullCenter, out.shadowCullRadius);
    out.shadowCullSquareRadius = out.shadowCullRadius * out.shadowCullRadius;

    std::copy(camera.layerCullDistances, camera.layerCullDistances + kShadowLayerCount, out.layerCullDistances);
    out.layerCullSpherical = camera.layerCullSpherical;
    out.replacementShader = nullptr;
}

bool IsLightBoundsInShadowRange(const ShadowCullData& cullData, const AABB& bounds)
{
    // Without a sphere, only the far plane at the shadow distance is tested; the side planes are
    // not considered here.
    if (!cullData.useSphereCulling)
        return IntersectAABBPlaneBounds(bounds, &cullData.shadowCullPlanes[kPlaneFrustumFar], 1);
    // A centre inside the sphere settles the question cheaply. The full box test is needed for
    // boxes that reach in from outside.
    if (SqrMagnitude(bounds.m_Center - cullData.shadowCullCenter) < cullData.shadowCullSquareRadius)
        return true;
    return IntersectAABBSphere(bounds, Sphere(cullData.shadowCullCenter, cullData.shadowCullRadius));
}

void CalculateShadowFadeParams(const ShadowCameraValues& camera, float strength, Vector4f& outShadowData,
                               Vector4f& outFadeCenterAndType)
{
    const float distance = GetShadowDistance(camera);
    Vector3f center = camera.position;
    float radius = distance;
    const bool sphere = CalculateShadowSphere(camera, center, radius);
    // A distance d fades by d * z + w. At a shadow distance of 100 without a sphere, z is 0.05 and
    // w is -4, which gives 0 at 80 and 1 at 100. With a radius of 0 there is nothing to divide by,
    // so z = 0 and w = 1 give 1 at any distance.
    if (radius > 0.0f)
    {
        const float band = 0.2f * distance; // the fade runs over the last fifth of the shadow distance
        outShadowData = Vector4f(1.0f - strength, camera.farClip / distance, 1.0f / band, -(radius - band) / band);
    }
    else
        outShadowData = Vector4f(1.0f - strength, kInfinity, 0.0f, 1.0f);
    outFadeCenterAndType = Vector4f(center.x, center.y, center.z, sphere ? 1.0f : 0.0f);
}

void GetSpotLightFrustumPoints(float range, float cotanHalfSpotAngle, const Matrix4x4f& lightToWorld, Vector3f out[5])
{
    const Vector3f p = lightToWorld.GetPosition();
    const Vector3f f = lightToWorld.GetAxisZ();
    const Vector3f r = lightToWorld.GetAxisX();
    const Vector3f u = lightToWorld.GetAxisY();
    const float a = range;
    // The cotangent is range over half width, so a range of 10 and a half angle of 45 degrees give
    // 10. A cotangent of 0 puts the four far corners on one point.
    const float b = cotanHalfSpotAngle != 0.0f ? range / cotanHalfSpotAngle : 0.0f;
    const Vector3f far = p + f * a;
    out[0] = p;
    // The corners run round the square in order. CalculateLightScreenRect relies on this when it
    // uses them as one quad and joins neighbours into side triangles.
    out[1] = far - r * b - u * b;
    out[2] = far + r * b - u * b;
    out[3] = far + r * b + u * b;
    out[4] = far - r * b + u * b;
}

void GetSpotLightFrustumPoints(const Light& light, const Matrix4x4f& lightToWorld, Vector3f out[5])
{
    GetSpotLightFrustumPoints(light.GetRange(), light.GetCotanHalfSpotAngle(), lightToWorld, out);
}

Rectf CalculateLightScreenRect(const Matrix4x4f& worldToClip, int lightType, float range, float cotanHalfSpotAngle,
                               const Matrix4x4f& lightToWorld)
{
    if (lightType == kLightDirectional)
        return Rectf(0.0f, 0.0f, 1.0f, 1.0f);

    // The cube needs the full 6 * 4 vertices; the pyramid needs 4 for its base and 4 * 3 for its
    // sides.
    Vector3f vertices[24];
    unsigned char counts[6];
    int faceCount = 0;
    if (lightType == kLightPoint)
    {
        const Vector3f c = lightToWorld.GetPosition();
        Vector3f corner[8];
        // Bits 0, 1 and 2 of the index choose the positive side in x, y and z, so corner 5 is (+,
        // -, +). The face table depends on this numbering.
        for (int i = 0; i < 8; ++i)
            corner[i] = c + Vector3f(i & 1 ? range : -range, i & 2 ? range : -range, i & 4 ? range : -range);
        static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (int face = 0; face < 6; ++face)
        {
            for (int k = 0; k < 4; ++k)
                vertices[face * 4 + k] = corner[kFaces[face][k]];
            counts[face] = 4;
        }
        faceCount = 6;
    }
    else if (lightType == kLightSpot)
    {
        Vector3f points[5];
        GetSpotLightFrustumPoints(range, cotanHalfSpotAngle, lightToWorld, points);
        int v = 0;
        for (int k = 1; k <= 4; ++k)
            vertices[v++] = points[k];
        counts[faceCount++] = 4;
        for (int k = 1; k <= 4; ++k)
        {
            vertices[v++] = points[0];
            vertices[v++] = points[k];
            // The modulo wraps the last side back to the first corner: k = 4 gives 1.
            vertices[v++] = points[k % 4 + 1];
            counts[faceCount++] = 3;
        }
    }

    // The camera's near plane, pulled in a little so faces lying on it still count.
    const Vector3f normal(worldToClip.Get(3, 0) + worldToClip.Get(2, 0), worldToClip.Get(3, 1) + worldToClip.Get(2, 1),
                          worldToClip.Get(3, 2) + worldToClip.Get(2, 2));
    const float length = Magnitude(normal);
    Plane nearPlane(normal / length, (worldToClip.Get(3, 3) + worldToClip.Get(2, 3)) / length);
    nearPlane.distance -= 0.0001f * std::fabs(nearPlane.distance);

    // Starting inside out lets the first point set both ends. If no point survives, the result has
    // an infinite origin and a negative infinite width and height.
    float minX = kInfinity, minY = kInfinity, maxX = -kInfinity, maxY = -kInfinity;
    ClipAndProjectPolygons(vertices, counts, faceCount, nearPlane, worldToClip, minX, minY, maxX, maxY);
    // Maps clip -1..1 to 0..1: clip x from -0.5 to 0.5 gives x = 0.25 and width 0.5.
    return Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
}

Rectf CalculateLightScreenRect(const Matrix4x4f& worldToClip, const Light& light, const Matrix4x4f& lightToWorld)
{
    return CalculateLightScreenRect(worldToClip, light.GetType(), light.GetRange(), light.GetCotanHalfSpotAngle(),
                                    lightToWorld);
}

// First keeps the view planes that the light leaves through, as a caster beyond them throws its
// shadow away from the view. Then adds a plane at each edge between a kept and a dropped face,
// which opens the volume towards the light. skipPlane leaves out a face and the edges that are
// walked from it.
int CalculateShadowCasterCullPlanes(const Plane cameraPlanes[kShadowCullPlaneCount], const Matrix4x4f& clipToWorld,
                                    const Vector3f& cameraPosition, float nearFactor, float farFactor, int lightType,
                                    const Vector3f& lightVector, Plane out[kMaxShadowCasterCullPlanes],
                                    const bool skipPlane[kShadowCullPlaneCount])
{
    CasterPlaneBuilder builder = {cameraPlanes, &clipToWorld, cameraPosition, nearFactor, farFactor,
                                  lightType == kLightDirectional, lightVector, out, 0};
    bool valid[kShadowCullPlaneCount];
    bool facing[kShadowCullPlaneCount];
    for (int i = 0; i < kShadowCullPlaneCount; ++i)
    {
        Plane plane = cameraPlanes[i];
        if (builder.directional)
        {
            valid[i] = true;
            // A negative dot means that the light travels out through this inward-facing plane.
            facing[i] = Dot(plane.normal, lightVector) < 0.0f;
        }
        else
        {
            // s is the signed distance of the light from the plane. Within 0.01 of it the edge
            // planes would be badly defined, so the face is marked invalid and takes no part in
            // them.
            const float s = Dot(plane.normal, lightVector) + plane.distance;
            valid[i] = !(s > -0.01f && s < 0.01f);
            facing[i] = s > -0.01f;
            // A light just outside the plane: move the plane out through the light.
            if (facing[i] && s < 0.0f)
                plane.distance -= s;
        }
        if (facing[i] && !skipPlane[i])
        {
            builder.Add(plane);
            if (builder.Full())
                return builder.count;
        }
    }

    // Silhouette edges, where a plane facing the light meets one facing away.
    for (int k = 0; k < 4; ++k)
    {
        const int a = kSideRing[k], b = kSideRing[(k + 1) % 4];
        if (!skipPlane[a] && facing[a] != facing[b] && valid[a] && valid[b])
            builder.AddEdgePlane(a, b, kPlaneFrustumFar);
    }
    // The sides around each cap are tried in ring order, and the next side in the ring supplies
    // the direction along the edge.
    const int caps[2] = {kPlaneFrustumNear, kPlaneFrustumFar};
    for (int cap : caps)
    {
        if (skipPlane[cap])
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const int side = kSideRing[k];
            if (facing[side] != facing[cap] && valid[side] && valid[cap])
                builder.AddEdgePlane(cap, side, kSideRing[(k + 1) % 4]);
        }
    }
    return builder.count;
}

int CullShadowCastersForLight(const Plane cameraPlanes[kShadowCullPlaneCount], const Matrix4x4f& clipToWorld,
                              const Vector3f& cameraPosition, float nearFactor, float farFactor, int lightType,
                              const Matrix4x4f& lightTransform, Plane out[kMaxShadowCasterCullPlanes])
{
    // A directional light is described by its z axis and other lights by their position, as
    // CalculateShadowCasterCullPlanes expects.
    const Vector3f lightVector = lightType == kLightDirectional
                                     ? lightTransform.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f))
                                     : lightTransform.GetPosition();
    const bool skip[kShadowCullPlaneCount] = {false, false, false, false, false, false};
    return CalculateShadowCasterCullPlanes(cameraPlanes, clipToWorld, cameraPosition, nearFactor, farFactor, lightType,
                                           lightVector, out, skip);
}
