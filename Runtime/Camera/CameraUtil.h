// Viewport, projection and frustum helpers shared by cameras, render loops, shadows, image filters,
// the skybox and the GUI.
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Plane.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"

class GfxDevice;

// A rectangle of whole pixels.
struct RectInt
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectInt& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
};

// Origin rounded half up, width and height + 0.5 truncated toward zero.
RectInt RoundToPixelRect(const Rectf& rect);
// Flips a window-space rectangle into the device's vertical convention when the device needs it
// (never on the OpenGL ES devices, whose render textures keep the screen's orientation).
void SetGLViewport(const GfxDevice& device, RectInt& rect);
void SetViewportFromRect(const Rectf& rect);

// Orthographic projection of the rectangle, near -1, far 100.
Matrix4x4f GetOrthoMatrixForRect(const Rectf& rect);
void ApplyHalfTexelOffset(bool flip, Matrix4x4f& matrix);
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewToIdentity, bool flip);
// Unit-square orthographic projection with an identity view.
void LoadOrthoMatrix(float zNear, float zFar, bool noHalfTexelOffset);
// A pixel matrix over the whole window.
void LoadFullScreenPixelMatrix();

// World point to (screen x, screen y, distance in front of the camera); false (and zero) when the
// point lies in the camera's own plane.
bool ProjectPoint(const Vector3f& worldPoint, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                  const RectInt& viewport, Vector3f& screenPoint);
// Screen point with z = distance in front of the camera back to the world.
bool UnprojectPoint(const Vector3f& screenPoint, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                    const RectInt& viewport, Vector3f& worldPoint);

enum { kPlaneFrustumLeft, kPlaneFrustumRight, kPlaneFrustumBottom, kPlaneFrustumTop, kPlaneFrustumNear,
       kPlaneFrustumFar, kPlaneFrustumNum };
// The six clip planes of a projection (or world-to-clip) matrix, normals unit length and pointing in.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[kPlaneFrustumNum]);
// The camera's world clip planes as the built-in vectors "mirel_CameraWorldClipPlanes0..5".
void SetCameraWorldClipPlanes();

// Saves the device's world, view and projection matrices; restores them when it goes.
struct DeviceMatricesState
{
    Matrix4x4f worldMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projectionMatrix;

    DeviceMatricesState();
    ~DeviceMatricesState();
    DeviceMatricesState(const DeviceMatricesState&) = delete;
    DeviceMatricesState& operator=(const DeviceMatricesState&) = delete;
};
