// What one culling pass is asked (filled by the camera or the shadow code) and what it returns per
// visible renderer.
#pragma once

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Plane.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

enum { kMaxCullingPlanes = 10 };

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2
};

struct CullingParameters
{
    Vector3f lodPosition{0.0f, 0.0f, 0.0f}; // the camera's world position
    float lodFieldOfView = 60.0f;            // degrees
    float orthoSize = 5.0f;
    float cameraPixelHeight = 0.0f;
    // Planes 0-5: the view frustum (5 is the far plane); from 6 on, extra planes.
    Plane cullingPlanes[kMaxCullingPlanes];
    int cullingPlaneCount = 6;
    uint32_t cullingMask = ~0u;               // bit n: layer n is drawn
    float layerCullDistances[kNumLayers] = {}; // by layerCull mode: plane distances or sphere radii
    int layerCull = kLayerCullNone;
    bool isOrthographic = false;
    bool useOcclusionCulling = false;
    const uint8_t* lodMasks = nullptr;        // per LOD group, set for the duration of a pass
    void* occlusionBuffer = nullptr;          // never set: there is no occlusion kit here
    Matrix4x4f worldToClipMatrix;
    Vector3f position{0.0f, 0.0f, 0.0f};      // spherical layer distances are measured from here
};

// One visible renderer of a pass, with the snapshot of its transform the render loops draw with.
struct VisibleNode : public TransformInfo
{
    VisibleNode() = default;
    VisibleNode(const TransformInfo& info, BaseRenderer* visibleRenderer, float fade)
        : TransformInfo(info), renderer(visibleRenderer), lodFade(fade)
    {
    }

    BaseRenderer* renderer; // not owned
    float lodFade;          // [0, 0.999]; 0.999 = no cross-fade
};
