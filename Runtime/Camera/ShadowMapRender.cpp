// Drawing a light's shadow map: the casters collected from the renderer scene, the light's views
// (one spot perspective, six point-light cube faces, an atlas of directional cascades fitted closely
// to the view or to split spheres) and the caster passes drawn into a pooled depth texture.
#include "Runtime/Camera/ShadowMaps.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/CurrentQualityLevel.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SetupObjectMatrix.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/GfxDevice/BuiltinShaderParamIndex.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/Utilities/FrustumGeometry.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const int kFormatARGB32 = 0, kFormatDepth = 1, kFormatShadowmap = 3;

// One material slot to draw for a caster. The entries of all casters share one flat array, and
// each caster refers to its own run in it.
struct ShadowCasterSubmesh
{
    int subsetIndex;
    int subShaderIndex; // the caster pass is the subshader's (or its shader's) shadow-caster pass
    Shader* shader;
    Material* material;
};

// One renderer that passed culling. The pointer is borrowed, so the renderer must stay alive until
// the map is drawn.
struct ShadowCasterData
{
    BaseRenderer* renderer;
    AABB worldBounds;
    // The run is half open: submeshes from firstSubmesh up to, but not including, endSubmesh.
    int firstSubmesh;
    int endSubmesh;
    uint32_t mask; // bit i: drawn into cascade i (point lights: bit 0 per cube face)
};

// State handed to the cull callbacks through their void pointer. The pointers are borrowed from
// RenderLightShadowMaps and are valid for that one cull.
struct CasterCullContext
{
    const ShadowCullData* cullData;
    uint32_t cullingMask;
    bool excludeLightmapped;
    dynamic_array<ShadowCasterData>* casters;
    dynamic_array<ShadowCasterSubmesh>* submeshes;
    // Grown by AddShadowCaster when its caller asks for it. For a directional light it later sets
    // the depth range of the cascades.
    MinMaxAABB* casterBounds;
    // Spot lights: the light's rendering frustum.
    Plane spotPlanes[6];
    // Combined with an object's world matrix to test the object in its own space.
    Matrix4x4f spotWorldToClip;
    // Point lights: the light's sphere.
    Vector3f lightPosition;
    float lightRange;
};

// Built-in parameters set per shadowed light, resolved once (see BuiltinVectorIndex).
const int kLightPositionRangeParam = BuiltinVectorIndex("_LightPositionRange");
const int kLightShadowBiasParam = BuiltinVectorIndex("mirel_LightShadowBias");

void SetBuiltinVector(int index, float x, float y, float z, float w)
{
    GetGfxDevice().SetBuiltinVector(index, x, y, z, w);
}

void SetProjectionParams(float nearPlane, float farPlane)
{
    // The name is looked up once, on the first call, and the identifier is kept for later calls.
    static const int id = FastPropertyName::GetID("_ShadowProjectionParams");
    if (Prismal::GlobalProperties != nullptr)
        Prismal::GlobalProperties->SetVector(id, 0.0f, nearPlane, farPlane, 0.0f);
}

// The tests shared by the callbacks of the three light types: shadow casting, lightmaps, layer
// mask and layer distance. Light-specific tests come after it.
bool IsShadowCasterVisible(const CasterCullContext& context, const SceneNode& node, const AABB& box)
{
    const BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || !renderer->GetCastShadows())
        return false;
    if (context.excludeLightmapped && renderer->HasLightmapIndex())
        return false;
    // Keeps the layer within 0..31, which is both a valid shift and a valid index into the layer
    // distances.
    const int layer = node.layer & 31;
    if ((context.cullingMask & (1u << layer)) == 0)
        return false;
    const ShadowCullData& cull = *context.cullData;
    const float distance = cull.layerCullDistances[layer];
    // A layer distance of 0 means that the layer has no limit of its own.
    if (distance == 0.0f)
        return true;
    // The spherical limit looks at the box centre alone, so a large box can be dropped while part
    // of it is still in range.
    if (cull.layerCullSpherical)
        return SqrMagnitude(box.m_Center - cull.position) <= distance * distance;
    // Copies the far plane and moves it to the layer's distance. With a base of 10 and a layer
    // distance of 30 the plane distance becomes 40; the shared plane in the cull data stays
    // unchanged.
    Plane farPlane = cull.shadowCullPlanes[kPlaneFrustumFar];
    farPlane.distance = cull.baseFarDistance + distance;
    return IntersectAABBPlaneBounds(box, &farPlane, 1);
}

// The caster's materials that have a shadow-caster pass; false when none has.
bool AddShadowCaster(CasterCullContext& context, const SceneNode& node, const AABB& box, bool growBounds)
{
    BaseRenderer& renderer = *node.renderer;
    const ShadowCullData& cull = *context.cullData;
    // The run of this caster starts at the present end of the shared array, so submeshes of
    // different casters must not be added in turns.
    const int first = int(context.submeshes->size());
    for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
    {
        Material* material = PPtr<Material>(renderer.GetMaterialPPtr(slot)).Get();
        if (material == nullptr)
            continue;
        Shader* shader = material->GetShader();
        if (shader == nullptr)
            continue;
        int subShader = -1;
        Shader* drawShader = shader;
        // Without a replacement the material's own active subshader must have a caster pass. A
        // replacement shader without a tag is used through its subshader 0 for each material.
        if (cull.replacementShader == nullptr)
        {
            const int active = shader->GetActiveSubShaderIndex();
            if (shader->CanCastShadows(active))
                subShader = active;
        }
        else if (!cull.replacementUseTag)
        {
            drawShader = const_cast<Shader*>(cull.replacementShader);
            if (drawShader->CanCastShadows(0))
                subShader = 0;
        }
        if (subShader < 0)
            continue;
        context.submeshes->push_back(ShadowCasterSubmesh{renderer.GetSubsetIndex(slot), subShader, drawShader, material});
    }
    const int end = int(context.submeshes->size());
    // With no usable material nothing was appended, so no caster is recorded and the bounds do not
    // grow.
    if (end == first)
        return false;
    // The mask starts with bit 0 set, which is what spot lights and a single closely fitted
    // cascade draw with. The other cases overwrite it before drawing.
    context.casters->push_back(ShadowCasterData{&renderer, box, first, end, 1u});
    if (growBounds)
    {
        context.casterBounds->Encapsulate(box.m_Center - box.m_Extent);
        context.casterBounds->Encapsulate(box.m_Center + box.m_Extent);
    }
    return true;
}

// Takes casters outside the view as well, since their shadows can still fall into it; the scene
// cull has already applied the caster planes.
bool CullShadowCasterDirectional(void* userData, const SceneNode& node, const AABB& box)
{
    CasterCullContext& context = *static_cast<CasterCullContext*>(userData);
    if (!IsShadowCasterVisible(context, node, box))
        return false;
    // Only casters inside the camera's own frustum widen the bounds. Far-off casters are still
    // drawn but do not stretch the depth range and so cost no precision.
    const bool inView = IntersectAABBPlaneBounds(box, context.cullData->cameraCullPlanes, kShadowCullPlaneCount);
    AddShadowCaster(context, node, box, inView);
    return true;
}

// Tests twice: first the world box against the light's frustum, then the object's local box, which
// fits a rotated object more tightly.
bool CullShadowCasterSpotLight(void* userData, const SceneNode& node, const AABB& box)
{
    CasterCullContext& context = *static_cast<CasterCullContext*>(userData);
    if (!IsShadowCasterVisible(context, node, box) || !IntersectAABBFrustum(box, context.spotPlanes))
        return false;
    BaseRenderer& renderer = *node.renderer;
    // The world matrix and local box read below may be stale until this has run.
    renderer.UpdateTransformInfoIfDirty();
    const TransformInfo& info = renderer.GetTransformInfo();
    Plane local[6];
    // Planes extracted from clip * world are in the object's own space, so the local box can be
    // tested without being transformed.
    ExtractProjectionPlanes(context.spotWorldToClip * info.worldMatrix, local);
    if (!IntersectAABBFrustum(info.localAABB, local))
        return false;
    AddShadowCaster(context, node, box, !node.disableWillRenderCallback);
    return true;
}

bool CullShadowCasterPointLight(void* userData, const SceneNode& node, const AABB& box)
{
    CasterCullContext& context = *static_cast<CasterCullContext*>(userData);
    if (!IsShadowCasterVisible(context, node, box) ||
        !IntersectAABBSphere(box, Sphere(context.lightPosition, context.lightRange)))
        return false;
    AddShadowCaster(context, node, box, true);
    return true;
}

// Draws the casters whose mask has the given bit. Target, viewport, projection and view must be
// set beforehand. The view and world matrices are put back at the end because the object setup
// replaces the world matrix; the projection is left as it was set.
void RenderShadowCasters(uint32_t maskBit, const dynamic_array<ShadowCasterData>& casters,
                         const dynamic_array<ShadowCasterSubmesh>& submeshes)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    device.SetInverseScale(1.0f);
    for (const ShadowCasterData& caster : casters)
    {
        if ((caster.mask & (1u << maskBit)) == 0)
            continue;
        ++device.GetFrameStats().GetDraw().shadowCasters;
        BaseRenderer& renderer = *caster.renderer;
        renderer.UpdateTransformInfoIfDirty();
        const TransformInfo& info = renderer.GetTransformInfo();
        // Once per caster is enough, as its submeshes share the transform.
        SetupObjectMatrix(info.worldMatrix, info.transformType);
        for (int i = caster.firstSubmesh; i < caster.endSubmesh; ++i)
        {
            const ShadowCasterSubmesh& submesh = submeshes[size_t(i)];
            renderer.ApplyCustomProperties(*submesh.material, submesh.shader, submesh.subShaderIndex);
            const ChannelAssigns* channels = submesh.material->SetShadowCasterPass(submesh.shader, submesh.subShaderIndex);
            // No channels means that the pass could not be set up for this material, so the
            // submesh is skipped and the others still draw.
            if (channels != nullptr)
                renderer.Render(submesh.subsetIndex, *channels);
        }
    }
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

void ClearShadowTarget()
{
    // Texels that no caster covers keep white and depth 1, the farthest value.
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GetGfxDevice().Clear(kGfxClearAll, white, 1.0f, 0);
}

void SetShadowMatrices(const Matrix4x4f& projection, const Matrix4x4f& view)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    SetCameraWorldClipPlanes();
}

// The result of fitting one cascade, filled in the first loop of RenderDirectionalShadows and read
// by its mask and draw loops. The near and far distances lie along the camera's view, while
// projectionNear and projectionFar lie along the light.
struct ShadowCascadeInfo
{
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f worldToShadow;
    Vector3f sphereCenter{0.0f, 0.0f, 0.0f};
    float sphereRadius = -1e9f;
    float nearDistance = 0.0f, farDistance = 0.0f; // along the view
    float projectionNear = 0.0f, projectionFar = 0.0f;
    // Stays false when the cascade has no area to cover; the later loops then pass over it.
    bool valid = false;
};

// Fits, masks and draws the cascades in that order. The map must already be active and cleared,
// since the tiles are drawn into one texture without a clear between them. casterBounds must be
// valid, because the eye and depth range of every cascade come from it. Masks in casters and, for
// the stable fit, split spheres in cull are changed.
void RenderDirectionalShadows(ShadowCullData& cull, const MinMaxAABB& receiverBounds, const Light& light,
                              MinMaxAABB casterBounds, int width, int height, dynamic_array<ShadowCasterData>& casters,
                              const dynamic_array<ShadowCasterSubmesh>& submeshes, Matrix4x4f outMatrices[4])
{
    GfxDevice& device = GetGfxDevice();
    const Camera& camera = *cull.camera;
    const bool stableFit = GetCurrentQualityLevel().shadowProjection == 1;
    const int count = cull.cascadeCount;
    int columns, rows;
    GetShadowCascadeAtlasLayout(count, columns, rows);
    // Each cascade gets one tile: a map of 2048 x 2048 with two columns and two rows has tiles of
    // 1024 x 1024.
    const int tileWidth = width / columns, tileHeight = height / rows;

    const Matrix4x4f lightToWorld = light.GetPositionAndRotationMatrix();
    const Vector3f right = NormalizeSafe(lightToWorld.GetAxisX());
    const Vector3f up = NormalizeSafe(lightToWorld.GetAxisY());
    const Vector3f forward = NormalizeSafe(lightToWorld.GetAxisZ());

    // The reference eye behind the casters, and their depth range along the light.
    const Vector3f casterCenter = (casterBounds.m_Min + casterBounds.m_Max) * 0.5f;
    const Vector3f casterHalf = (casterBounds.m_Max - casterBounds.m_Min) * 0.5f;
    // Standing 1.2 half diagonals back keeps each corner in front of the eye. With a half diagonal
    // of 10 the eye is 12 behind the centre, so corner depths lie between 2 and 22.
    const Vector3f referenceEye = casterCenter - forward * (Magnitude(casterHalf) * 1.2f);
    float depthMin = std::numeric_limits<float>::infinity(), depthMax = -depthMin;
    {
        const AABB box(casterCenter, casterHalf);
        Vector3f corners[8];
        box.GetVertices(corners);
        for (const Vector3f& corner : corners)
        {
            const float d = Dot(forward, corner - referenceEye);
            depthMin = std::min(depthMin, d);
            depthMax = std::max(depthMax, d);
        }
    }

    const float projectionNear = cull.projectionNear, projectionFar = cull.projectionFar;
    // The part of the depth from projection near to far that shadows cover. With near 1, far 1001
    // and a shadow distance of 101 it is 100 / 1000 = 0.1, and the split percentages are scaled by
    // it.
    float depthFraction = 1.0f;
    Matrix4x4f viewProjectionInverse; // stable fit: clip to view space
    if (stableFit)
    {
        // The stable fit works in view space, where the slices do not depend on where the camera
        // stands or looks. The size of the bounding spheres thus stays the same while the camera
        // moves.
        Matrix4x4f projection = camera.CalculateProjectionMatrixNearFar(projectionNear, projectionFar);
        Matrix4x4f::Invert(projection, viewProjectionInverse);
        Vector4f c;
        float* out = &c.x;
        // Adding the four columns equals multiplying the inverse by (1, 1, 1, 1), which gives a
        // far corner of the frustum in view space before the division by w.
        for (int row = 0; row < 4; ++row)
            out[row] = viewProjectionInverse.Get(row, 0) + viewProjectionInverse.Get(row, 1) +
                       viewProjectionInverse.Get(row, 2) + viewProjectionInverse.Get(row, 3);
        float r = 1.0f;
        if (std::fabs(c.w) > 1e-7f)
        {
            const Vector3f corner(c.x / c.w, c.y / c.w, c.z / c.w);
            // k is how much longer the ray to the corner is than the straight view depth.
            const float k = Magnitude(corner) / projectionFar;
            const float o = GetShadowSphereOffset(camera.GetFov());
            // Solves for the depth, as a fraction of the shadow distance, at which the corner ray
            // leaves the shadow sphere. The sphere's centre is at o and its radius is 1 - o, so k
            // * k * r * r - 2 * r * o + o * o = (1 - o) * (1 - o). For a square view of 60
            // degrees, k is 1.291 and o is 0.267, which gives r = 0.713.
            r = (std::sqrt(k * k * (1.0f - o) * (1.0f - o) - k * k * o * o + o * o) + o) / (k * k);
        }
        depthFraction = (cull.shadowDistance * r - projectionNear) / (projectionFar - projectionNear);
    }
    else
        depthFraction = (cull.shadowDistance - projectionNear) / (projectionFar - projectionNear);

    Vector3f frustum[8];
    // The corners are in view space for the stable fit and in world space for the close fit, and
    // so are the slices cut from them.
    CalculateFrustumCorners(stableFit ? viewProjectionInverse : cull.clipToWorld, frustum);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();

    ShadowCascadeInfo cascades[4];
    for (int i = 0; i < count; ++i)
    {
        ShadowCascadeInfo& cascade = cascades[i];
        cascade.projection = Matrix4x4f::identity;
        // Shadows that end at or before the near plane leave no depth to slice, so the cascade
        // stays invalid.
        if (depthFraction <= 1e-5f)
            continue;
        Vector3f slice[8];
        // Slice i runs from percentage i to i + 1, so neighbouring cascades share a boundary and
        // leave no gap.
        GetFrustumSliceCorners(frustum, cull.splitPercentages[i] * depthFraction,
                               cull.splitPercentages[i + 1] * depthFraction, slice);
        // The same cut as a view distance: near 1, far 1001, a fraction of 0.1 and percentages 0
        // and 0.25 give a slice from 1 to 26.
        cascade.nearDistance = projectionNear + cull.splitPercentages[i] * depthFraction * (projectionFar - projectionNear);
        cascade.farDistance =
            projectionNear + cull.splitPercentages[i + 1] * depthFraction * (projectionFar - projectionNear);
        float minX, maxX, minY, maxY;
        if (!stableFit)
        {
            // The close fit covers just the part of the slice that concerns the receivers, which
            // gives finer texels but a size that changes with the view.
            Vector3f points[kFrustumHullMaxPoints];
            const int pointCount = ClipFrustumHullToBounds(slice, forward, receiverBounds, points, kFrustumHullMaxPoints);
            // No receiver in this slice: the cascade stays invalid and the draw loop gives it an
            // identity matrix.
            if (pointCount == 0)
            {
                cascade.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
                continue;
            }
            minX = minY = std::numeric_limits<float>::infinity();
            maxX = maxY = -minX;
            for (int p = 0; p < pointCount; ++p)
            {
                // Extents are measured from the reference eye, and the centre computed below
                // starts from the same point. Both must use the same origin.
                const Vector3f offset = points[p] - referenceEye;
                minX = std::min(minX, Dot(right, offset));
                maxX = std::max(maxX, Dot(right, offset));
                minY = std::min(minY, Dot(up, offset));
                maxY = std::max(maxY, Dot(up, offset));
            }
        }
        else
        {
            Vector3f centre;
            float radius;
            CalculateSliceBoundingSphere(slice, centre, radius);
            // The sphere reaches past the slice it encloses, so the far distance grows to the
            // sphere's end but not past the shadow distance. The view looks down negative z, hence
            // the absolute value: a centre at z = -20 with radius 15 and a limit of 30 gives 30,
            // not 35.
            cascade.farDistance = std::min(std::fabs(centre.z) + radius, cull.shadowDistance);
            // From here on the centre must be in world space, as the light axes and the caster
            // boxes are.
            centre = cameraToWorld.MultiplyPoint3(centre);
            cascade.sphereCenter = centre;
            cascade.sphereRadius = radius;
            const Vector3f offset = centre - referenceEye;
            // A square of twice the radius whatever the light's rotation, so the texel size does
            // not change with the angle.
            minX = Dot(right, offset) - radius;
            maxX = Dot(right, offset) + radius;
            minY = Dot(up, offset) - radius;
            maxY = Dot(up, offset) + radius;
        }
        const float sizeX = maxX - minX, sizeY = maxY - minY;
        // The centre lies in the middle of the fitted area and halfway through the casters' depth
        // range.
        Vector3f centre = referenceEye + right * ((minX + maxX) * 0.5f) + up * ((minY + maxY) * 0.5f) +
                          forward * ((depthMin + depthMax) * 0.5f);
        // Whole texels of the tile, so that the map does not crawl as the camera moves.
        const float texelX = sizeX / float(tileWidth), texelY = sizeY / float(tileHeight);
        // With a texel of 0.5, a centre at 7.3 along an axis moves to 7.0. An area of no size is
        // left alone, as there is no texel to divide by.
        if (texelX > 0.0f && texelY > 0.0f)
            centre -= right * std::fmod(Dot(right, centre), texelX) + up * std::fmod(Dot(up, centre), texelY);
        const float halfDepth = (depthMax - depthMin) * 0.5f;
        // Leaves a margin of a tenth of the half depth behind the casters. With a half depth of 50
        // the eye is 55 before the centre, the planes are at 5 and 110, and the caster bounds fill
        // 5 to 105.
        const Vector3f eye = centre - forward * (halfDepth * 1.1f);
        cascade.projectionNear = halfDepth * 0.1f;
        cascade.projectionFar = halfDepth * 2.2f;
        cascade.projection.SetOrtho(-sizeX * 0.5f, sizeX * 0.5f, -sizeY * 0.5f, sizeY * 0.5f, cascade.projectionNear,
                                    cascade.projectionFar);
        // The columns are the light's right and up axes, its reversed forward axis and the eye.
        // The reversal is needed because a view looks down negative z.
        Matrix4x4f eyeToWorld = Matrix4x4f::identity;
        for (int row = 0; row < 3; ++row)
        {
            eyeToWorld.Get(row, 0) = right[row];
            eyeToWorld.Get(row, 1) = up[row];
            eyeToWorld.Get(row, 2) = -forward[row];
            eyeToWorld.Get(row, 3) = eye[row];
        }
        Matrix4x4f::Invert(eyeToWorld, cascade.view);
        // Applied from right to left: world to light view, then to clip space, then the bias
        // matrix. The atlas tile is added later, in the draw loop.
        cascade.worldToShadow = GetShadowBiasMatrix() * cascade.projection * cascade.view;
        cascade.valid = true;
        // The close fit leaves the spheres at the empty values that RenderLightShadowMaps wrote.
        if (stableFit)
            cull.splitSpheres[i] = Vector4f(cascade.sphereCenter.x, cascade.sphereCenter.y, cascade.sphereCenter.z,
                                            cascade.sphereRadius * cascade.sphereRadius);
    }

    // Each caster is drawn only into the cascades it can throw a shadow into.
    if (stableFit || count > 1)
    {
        // Starts with a bit for each cascade, so four cascades give 15. The tests below only clear
        // bits, so a caster must pass each of them to stay.
        for (ShadowCasterData& caster : casters)
            caster.mask = (1u << count) - 1u;
        if (stableFit)
        {
            const Matrix4x4f& worldToLight = light.GetWorldToLightMatrix();
            for (int i = 0; i < count; ++i)
            {
                if (!cascades[i].valid)
                    continue;
                // Multiplying as vectors leaves out the light's translation. That does no harm,
                // because only the difference between two such points is used.
                const Vector3f sphere = worldToLight.MultiplyVector3(cascades[i].sphereCenter);
                for (ShadowCasterData& caster : casters)
                {
                    const Vector3f centre = worldToLight.MultiplyVector3(caster.worldBounds.m_Center);
                    // Depth along the light is ignored: a caster can shadow the sphere from any
                    // distance if both overlap when seen along the light.
                    const float dx = centre.x - sphere.x, dy = centre.y - sphere.y;
                    const float reach = Magnitude(caster.worldBounds.m_Extent) + cascades[i].sphereRadius;
                    // With dx = 6 and dy = 8 the squared distance is 100; a caster radius of 3 and
                    // a sphere radius of 6 reach 81, so the bit is cleared.
                    if (dx * dx + dy * dy > reach * reach)
                        caster.mask &= ~(1u << i);
                }
            }
        }
        if (count > 1)
        {
            for (int i = 0; i < count; ++i)
            {
                if (!cascades[i].valid)
                    continue;
                Plane planes[kShadowCullPlaneCount];
                std::memcpy(planes, cull.shadowCullPlanes, sizeof(planes));
                planes[kPlaneFrustumNear].distance += cascades[i].nearDistance - camera.GetNear();
                // Pulls the far plane from the shadow distance in to the end of this slice: 100
                // becoming 30 lowers the plane distance by 70.
                planes[kPlaneFrustumFar].distance += cascades[i].farDistance - cull.shadowDistance;
                bool skip[kShadowCullPlaneCount] = {};
                // The cuts between cascades do not bound the casters: the near plane counts for
                // the first cascade alone and the far plane for the last.
                skip[kPlaneFrustumNear] = i != 0;
                skip[kPlaneFrustumFar] = i != count - 1;
                Plane casterPlanes[kMaxShadowCasterCullPlanes];
                // The two factors scale the camera's near and far corners to the slice: with a
                // projection far of 1000, a slice that ends at 30 uses 0.03.
                const int planeCount = CalculateShadowCasterCullPlanes(
                    planes, cull.clipToWorld, cull.position, cascades[i].nearDistance / projectionNear,
                    cascades[i].farDistance / projectionFar, kShadowDirectionalLight, forward, casterPlanes, skip);
                for (ShadowCasterData& caster : casters)
                    if (!IntersectAABBPlaneBounds(caster.worldBounds, casterPlanes, planeCount))
                        caster.mask &= ~(1u << i);
            }
        }
    }

    const float bias = light.GetShadowSettings().m_Bias;
    for (int i = 0; i < count; ++i)
    {
        const ShadowCascadeInfo& cascade = cascades[i];
        // An invalid cascade still needs a defined matrix, because the caller receives one for
        // each cascade. Its tile keeps the cleared value.
        if (!cascade.valid)
        {
            outMatrices[i] = Matrix4x4f::identity;
            continue;
        }
        SetShadowMatrices(cascade.projection, cascade.view);
        // Must be read after SetShadowMatrices, which sets this cascade's projection. The term
        // turns a length along the light into device depth: -0.01 with a bias of 0.05 gives
        // 0.0005.
        const float p22 = device.GetDeviceProjectionMatrix().Get(2, 2);
        SetBuiltinVector(kLightShadowBiasParam, -(p22 * bias), 1.0f, 0.0f, 0.0f);
        SetProjectionParams(cascade.projectionNear, cascade.projectionFar);
        // The atlas matrix comes last and moves the cascade's shadow coordinates into its tile. It
        // must agree with the viewport below.
        outMatrices[i] = GetShadowCascadeAtlasMatrix(count, i) * cascade.worldToShadow;
        // Tiles fill row by row: with two columns, cascade 3 goes to column 1, row 1.
        const int column = i % columns, row = i / columns;
        // A single map keeps a border of one cleared texel, so a tile of 1024 draws into 1022.
        // Cascades in an atlas use their whole tile.
        if (count == 1)
            device.SetViewport(column * tileWidth + 1, row * tileHeight + 1, tileWidth - 2, tileHeight - 2);
        else
            device.SetViewport(column * tileWidth, row * tileHeight, tileWidth, tileHeight);
        RenderShadowCasters(uint32_t(i), casters, submeshes);
    }
}

// Draws the one perspective view of a spot light into the map that the caller has made active. It
// writes matrix 0 only, and the casters still carry the mask bit 0 from AddShadowCaster.
void RenderSpotShadows(const Light& light, const dynamic_array<ShadowCasterData>& casters,
                       const dynamic_array<ShadowCasterSubmesh>& submeshes, Matrix4x4f outMatrices[4])
{
    ClearShadowTarget();
    Matrix4x4f view, projection, worldToShadow;
    float nearPlane, farPlane;
    CalculateSpotShadowMatrices(light.GetPositionAndRotationMatrix(), light.GetCotanHalfSpotAngle(), light.GetRange(),
                                view, projection, worldToShadow, nearPlane, farPlane);
    SetShadowMatrices(projection, view);
    // The bias is passed on unscaled here, unlike the directional case, which scales it by the
    // projection's depth term.
    SetBuiltinVector(kLightShadowBiasParam, light.GetShadowSettings().m_Bias, 0.0f, 0.0f, 0.0f);
    outMatrices[0] = worldToShadow;
    SetProjectionParams(nearPlane, farPlane);
    RenderShadowCasters(0, casters, submeshes);
}

// Draws the casters once per cube face that they touch. It gives no world-to-shadow matrix; the
// light's position and inverse range are set as a built-in parameter instead.
void RenderPointShadows(RenderTexture& map, const Light& light, dynamic_array<ShadowCasterData>& casters,
                        const dynamic_array<ShadowCasterSubmesh>& submeshes)
{
    const Vector3f position = light.GetWorldPosition();
    const float range = light.GetRange();
    // A range of 10 gives w = 0.1, so a distance times w is 1 at the edge of the light.
    SetBuiltinVector(kLightPositionRangeParam, position.x, position.y, position.z, 1.0f / range);
    for (int face = 0; face < 6; ++face)
    {
        // The face must be made active before the clear, which acts on the current target.
        RenderTexture::SetActive(&map, face);
        ClearShadowTarget();
        Matrix4x4f view, projection;
        float nearPlane, farPlane;
        CalculatePointShadowFace(face, position, range, view, projection, nearPlane, farPlane);
        SetShadowMatrices(projection, view);
        SetProjectionParams(nearPlane, farPlane);
        Plane planes[kPlaneFrustumNum];
        ExtractProjectionPlanes(projection * view, planes);
        // The mask is set anew for each face, so nothing carries over from the one before. 0xF
        // picks the first four planes, the sides; the light's range was already tested in the
        // point light callback.
        for (ShadowCasterData& caster : casters)
            caster.mask = IntersectAABBPlaneMask(caster.worldBounds, planes, 0xFu) ? 1u : 0u;
        RenderShadowCasters(0, casters, submeshes);
    }
}
} // namespace

int GetShadowCascadeCount(int lightType, bool perspectiveCamera, int qualityCascades, int deviceRenderer)
{
    if (lightType != kShadowDirectionalLight || !perspectiveCamera || deviceRenderer == kGfxRendererOpenGLES20)
        return 1;
    // Quality values other than 2 and 4 count as one cascade, so 3 gives 1.
    return qualityCascades == 2 || qualityCascades == 4 ? qualityCascades : 1;
}

// Sizes the map, takes it from the pool, collects the casters and draws them. Null means that
// there is no shadow map for this light; otherwise the pooled texture passes to the caller. The
// cascade values in cull are already written when a later step fails, so they do not show that a
// map exists.
RenderTexture* RenderLightShadowMaps(ShadowCullData& cull, const MinMaxAABB& receiverBounds, bool excludeLightmapped,
                                     const Light& light, Matrix4x4f outMatrices[4])
{
    if (!receiverBounds.IsValid() || cull.camera == nullptr)
        return nullptr;
    Camera& camera = const_cast<Camera&>(*cull.camera);
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const QualitySettings::QualitySetting& quality = GetCurrentQualityLevel();
    const int lightType = light.GetType();
    // Resolution 3 gives shift 0 and resolution 0 gives shift 3. The stored value is not limited;
    // the size request below clamps its own copy to 0..3.
    cull.resolutionShift = 3 - light.GetShadowResolution();

    // Cascade splits.
    const int count =
        GetShadowCascadeCount(lightType, !camera.GetOrthographic(), quality.shadowCascades, int(device.GetRenderer()));
    cull.cascadeCount = count;
    if (lightType == kShadowDirectionalLight && !camera.GetOrthographic())
        CalculateShadowCascadeSplits(camera.GetNear(), cull.shadowDistance, count, cull.splitDistances,
                                     cull.splitPercentages);
    else
        CalculateShadowCascadeSplits(camera.GetNear(), cull.shadowDistance, 1, cull.splitDistances,
                                     cull.splitPercentages);
    for (int i = 0; i < 4; ++i)
    {
        // No squared distance is below minus infinity, so such a sphere contains no point.
        // Matrices past the cascade count are cleared to zero so that no old values remain.
        cull.splitSpheres[i] = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
        if (i >= count)
            std::memset(outMatrices[i].GetPtr(), 0, sizeof(float) * 16);
    }

    // Size, format and the memory budget.
    ShadowMapSizeRequest request;
    request.lightType = lightType;
    request.viewportWidth = cull.viewWidth;
    request.viewportHeight = cull.viewHeight;
    request.lightScreenRect = light.GetScreenRect();
    request.resolutionShift = std::min(std::max(cull.resolutionShift, 0), 3);
    request.cascadeCount = count;
    request.videoMemoryMB = caps.videoMemoryMB;
    request.maxRenderTextureSize = caps.maxRenderTextureSize;
    request.maxCubeMapSize = caps.maxCubeMapSize;
    request.renderToCubemap = caps.hasRenderToCubemap;
    int width = 0, height = 0;
    if (!CalculateShadowMapSize(request, width, height))
        return nullptr;
    const bool point = lightType == kShadowPointLight;
    const int format = point ? kFormatARGB32 : caps.hasNativeShadowMap ? kFormatShadowmap : kFormatDepth;
    const int dimension = point ? kTexDimCUBE : kTexDim2D;
    // The budget takes into account the render texture memory in use at this moment, so the same
    // light can get a different result in another frame.
    const int budget = CalculateShadowMapBudgetKB(caps.videoMemoryMB, device.GetFrameStats().GetRenderTextureBytes());
    if (!FitShadowMapToBudget(width, height, format, dimension, budget))
        return nullptr;

    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* map =
        pool->GetTemporary(width, height, 1, format, point ? TemporaryRenderTexturePool::kRequestCube : 0, 1);
    if (map == nullptr)
        return nullptr;
    // Filtering is considered only for the native shadow format, and there for soft shadows or
    // when the device flag asks for it.
    const bool bilinear =
        format == kFormatShadowmap && (caps.flagForwardLoopAndShadows || light.GetShadows() > kShadowHard);
    map->SetFilterMode(bilinear ? 1 : 0);
    // From here on the pooled texture is held, so each failing exit has to give it back.
    if (!map->IsCreated() && !map->Create())
    {
        pool->ReleaseTemporary(map);
        return nullptr;
    }

    // Casters.
    dynamic_array<ShadowCasterData> casters(kMemTempAlloc);
    dynamic_array<ShadowCasterSubmesh> submeshes(kMemTempAlloc);
    casters.reserve(64);
    submeshes.reserve(64);
    MinMaxAABB casterBounds;
    IntermediateRenderers& oneFrame = camera.GetIntermediateRenderers();
    // Taken before the cull. Both exits below pass this count to Clear, and an exit added in
    // between must do the same.
    const size_t oneFrameCount = oneFrame.GetRendererCount();
    // A layer must be enabled for both the light and the camera to cast a shadow.
    const uint32_t mask = light.GetCullingMask() & camera.GetCullingMask();
    RendererScene* scene = GetRendererScenePtr();
    // If a condition fails the caster list stays empty, and the check after this block returns
    // null.
    if (cull.shadowDistance > camera.GetNear() && mask != 0 && scene != nullptr)
    {
        const Matrix4x4f lightToWorld = light.GetPositionAndRotationMatrix();
        CullingParameters parameters;
        parameters.position = light.GetWorldPosition();
        Camera::SetupCullingParameters(camera, parameters);
        // Mask and planes are set after SetupCullingParameters, so that the light's values are the
        // ones that count.
        parameters.cullingMask = mask;
        parameters.cullingPlaneCount =
            CullShadowCastersForLight(cull.shadowCullPlanes, cull.clipToWorld, cull.position, 1.0f, cull.farPlaneScale,
                                      lightType, lightToWorld, parameters.cullingPlanes);
        CasterCullContext context;
        context.cullData = &cull;
        context.cullingMask = mask;
        context.excludeLightmapped = excludeLightmapped;
        context.casters = &casters;
        context.submeshes = &submeshes;
        context.casterBounds = &casterBounds;
        context.lightPosition = light.GetWorldPosition();
        context.lightRange = light.GetRange();
        CullCallback callback = CullShadowCasterDirectional;
        if (lightType == kShadowSpotLight)
        {
            Matrix4x4f view, projection, worldToShadow;
            float nearPlane, farPlane;
            CalculateSpotShadowMatrices(lightToWorld, light.GetCotanHalfSpotAngle(), light.GetRange(), view,
                                        projection, worldToShadow, nearPlane, farPlane);
            // Culling replaces the map's projection by one with a near plane of 0.0001, so that
            // casters right at the light are still collected. The view stays the same.
            projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0001f, light.GetRange());
            context.spotWorldToClip = projection * view;
            ExtractProjectionPlanes(context.spotWorldToClip, context.spotPlanes);
            callback = CullShadowCasterSpotLight;
        }
        else if (point)
            callback = CullShadowCasterPointLight;
        scene->Cull(parameters, callback, &context, &oneFrame);
    }
    // Without casters the map would hold nothing but its cleared value, so it goes back to the
    // pool undrawn.
    if (casters.empty())
    {
        oneFrame.Clear(oneFrameCount);
        pool->ReleaseTemporary(map);
        return nullptr;
    }

    // The flag is off while the map is drawn and restored afterwards. No return lies between the
    // two steps.
    const bool savedFlag = device.GetDeviceRenderFlag();
    device.SetDeviceRenderFlag(false);
    // Happens when no caster widened the bounds, for example when the casters of a directional
    // light are all outside the view. The receiver bounds then give the cascades a finite centre
    // and depth.
    if (!casterBounds.IsValid())
        casterBounds = receiverBounds;
    if (point)
        RenderPointShadows(*map, light, casters, submeshes);
    else
    {
        // The target must be active before the clear and the viewports that follow.
        RenderTexture::SetActive(map);
        if (lightType == kShadowSpotLight)
            RenderSpotShadows(light, casters, submeshes, outMatrices);
        else
        {
            ClearShadowTarget();
            RenderDirectionalShadows(cull, receiverBounds, light, casterBounds, width, height, casters, submeshes,
                                     outMatrices);
        }
    }
    // Must wait until drawing is done, because the caster list may point to renderers that the
    // cull took from this set.
    oneFrame.Clear(oneFrameCount);
    device.SetDeviceRenderFlag(savedFlag);
    return map;
}
