/*
 * Turns float rectangles into device viewports, loads pixel and unit-square projections, maps
 * points between world and screen, and derives frustum planes from matrices. Much of it reads or
 * changes the one global graphics device, so results depend on the render target and matrices
 * already set there: bind the target before asking for a flipped viewport or a half-texel offset,
 * and load the matrices before publishing clip planes. The saved-matrices type follows the same
 * order when it restores.
 */
#include "Runtime/Camera/CameraUtil.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Utilities/Vector4.h"

#include <algorithm>
#include <cmath>

RectInt RoundToPixelRect(const Rectf& rect)
{
    RectInt result;
    // Floor keeps the rounding consistent below zero: -0.7 becomes -1, where a plain cast of -0.2
    // would give 0. Origin and size round separately, so the far edge can move: x = 0.5 with width
    // 10.5 gives 1 and 11, ending at 12 rather than 11.
    result.x = static_cast<int>(std::floor(rect.x + 0.5f));
    result.y = static_cast<int>(std::floor(rect.y + 0.5f));
    result.width = static_cast<int>(rect.width + 0.5f);
    result.height = static_cast<int>(rect.height + 0.5f);
    return result;
}

void SetGLViewport(const GfxDevice& device, RectInt& rect)
{
    // Render textures drawn in the screen's own orientation need no flip, nor does drawing into one.
    if ((device.UsesOpenGLTextureCoords() && !device.GetInvertProjectionMatrix()) ||
        device.GetActiveRenderTexture() != nullptr)
        return;
    const ScreenManager* screen = GetScreenManagerPtr();
    const int screenHeight = screen != nullptr ? screen->GetHeight() : 0;
    // On a screen 720 high, y = 100 with height 200 gives top 620 and bottom 420, so the result
    // starts at 420. A rectangle running past the edge is clipped: y = 600 gives top 120 and
    // bottom -80, hence y = 0 and height 120.
    const int top = screenHeight - rect.y;
    const int bottom = top - rect.height;
    rect.y = std::max(0, std::min(bottom, top));
    rect.height = std::max(bottom, top) - rect.y;
}

void SetViewportFromRect(const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    RectInt pixels = RoundToPixelRect(rect);
    SetGLViewport(device, pixels);
    device.SetViewport(pixels.x, pixels.y, pixels.width, pixels.height);
}

Matrix4x4f GetOrthoMatrixForRect(const Rectf& rect)
{
    Matrix4x4f matrix;
    matrix.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    return matrix;
}

void ApplyHalfTexelOffset(bool flip, Matrix4x4f& matrix)
{
    const GfxDevice& device = GetGfxDevice();
    if (!device.UsesHalfTexelOffset())
        return;
    const float offset = device.GetActiveRenderTexture() != nullptr ? 0.5f : -0.5f;
    // Elements 12 and 13 hold the translation, and elements 0 and 5 the scale per pixel, so half a
    // pixel is converted to clip units: with width 100 the scale is 0.02 and the shift 0.01. The
    // vertical sign depends on the target and on flip.
    matrix[12] -= 0.5f * matrix[0];
    matrix[13] -= (flip ? -offset : offset) * matrix[5];
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewToIdentity, bool flip)
{
    Matrix4x4f matrix = GetOrthoMatrixForRect(rect);
    ApplyHalfTexelOffset(flip, matrix);
    device.SetProjectionMatrix(matrix.GetPtr());
    if (setViewToIdentity)
        device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity).GetPtr());
}

void LoadOrthoMatrix(float zNear, float zFar, bool noHalfTexelOffset)
{
    GfxDevice& device = GetGfxDevice();
    float dx = 0.0f, dy = 0.0f;
    if (device.UsesHalfTexelOffset() && !noHalfTexelOffset)
    {
        int viewport[4];
        device.GetViewport(viewport);
        // The projection spans one unit, so half a pixel is 0.5 divided by the viewport size,
        // about 0.00039 for 1280. An empty viewport gives no offset instead of a division by zero.
        dx = viewport[2] != 0 ? 0.5f / static_cast<float>(viewport[2]) : 0.0f;
        dy = viewport[3] != 0 ? 0.5f / static_cast<float>(viewport[3]) : 0.0f;
        if (device.GetActiveRenderTexture() == nullptr)
            dy = -dy;
    }
    Matrix4x4f projection;
    projection.SetOrtho(dx, dx + 1.0f, dy, dy + 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity).GetPtr());
}

void LoadFullScreenPixelMatrix()
{
    // The render manager's window rectangle; until the render manager lands, the whole screen.
    const ScreenManager* screen = GetScreenManagerPtr();
    const Rectf window(0.0f, 0.0f, screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f,
                       screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f);
    GfxDevice& device = GetGfxDevice();
    RectInt pixels = RoundToPixelRect(window);
    SetGLViewport(device, pixels);
    device.SetViewport(pixels.x, pixels.y, pixels.width, pixels.height);
    // The projection gets the unflipped window; only the viewport above was adjusted to the
    // device's convention.
    LoadPixelMatrix(window, device, true, false);
}

bool ProjectPoint(const Vector3f& worldPoint, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                  const RectInt& viewport, Vector3f& screenPoint)
{
    const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(worldPoint.x, worldPoint.y, worldPoint.z, 1.0f));
    // Dividing by a w this close to zero would give huge or infinite coordinates. A point behind
    // the camera still returns true, with a negative z that callers can test.
    if (std::fabs(clip.w) <= 1e-7f)
    {
        screenPoint = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    // Maps -1..1 onto the viewport: 0.5 in a viewport at 0 with width 800 gives 1.5 * 800 * 0.5 =
    // 600.
    screenPoint.x = static_cast<float>(viewport.x) + (clip.x / clip.w + 1.0f) * static_cast<float>(viewport.width) * 0.5f;
    screenPoint.y = static_cast<float>(viewport.y) + (clip.y / clip.w + 1.0f) * static_cast<float>(viewport.height) * 0.5f;
    // View space looks down -z, so the distance in front is minus the offset along the camera's z axis.
    screenPoint.z = -Dot(cameraToWorld.GetAxisZ(), worldPoint - cameraToWorld.GetPosition());
    return true;
}

bool UnprojectPoint(const Vector3f& screenPoint, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                    const RectInt& viewport, Vector3f& worldPoint)
{
    worldPoint = Vector3f(0.0f, 0.0f, 0.0f);
    const float nx = (screenPoint.x - static_cast<float>(viewport.x)) * 2.0f / static_cast<float>(viewport.width) - 1.0f;
    const float ny = (screenPoint.y - static_cast<float>(viewport.y)) * 2.0f / static_cast<float>(viewport.height) - 1.0f;
    // The depth of 0.95 merely picks some point on the pixel's ray; the steps below move it to the
    // requested distance.
    const Vector4f q = clipToWorld.MultiplyVector4(Vector4f(nx, ny, 0.95f, 1.0f));
    if (std::fabs(q.w) <= 1e-7f)
        return false;
    const Vector3f onRay(q.x / q.w, q.y / q.w, q.z / q.w);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f cameraZ = cameraToWorld.GetAxisZ();
    const Vector3f offset = onRay - cameraPosition;
    const float distanceInFront = -Dot(cameraZ, offset);
    if (std::fabs(distanceInFront) < 1e-6f)
        return false;
    // An affine inverse has the bottom row 0, 0, 0, 1; anything else means perspective, where rays
    // fan out from the camera instead of running parallel.
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f ||
                             clipToWorld.Get(3, 2) != 0.0f || clipToWorld.Get(3, 3) != 1.0f;
    // If the picked point lies 95 units ahead and 10 are wanted, perspective scales the offset by
    // 10 / 95. The orthographic case slides it 85 units along the camera's z axis, which points
    // backwards.
    if (perspective)
        worldPoint = cameraPosition + offset * (screenPoint.z / distanceInFront);
    else
        worldPoint = onRay + cameraZ * (distanceInFront - screenPoint.z);
    return true;
}

void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[kPlaneFrustumNum])
{
    // Each clip-space half space -w <= x_i <= w is a plane in the source space: row 3 plus or minus
    // row i (Gribb and Hartmann).
    const Vector4f r0 = matrix.GetRow(0), r1 = matrix.GetRow(1), r2 = matrix.GetRow(2), r3 = matrix.GetRow(3);
    // The order must match the kPlaneFrustum enum, as callers pick planes by those names.
    const Vector4f combined[kPlaneFrustumNum] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < kPlaneFrustumNum; ++i)
    {
        const Vector4f& c = combined[i];
        planes[i] = Plane(c.x, c.y, c.z, c.w);
        // With unit normals, plane distances are in the source space's units. A degenerate row
        // with a zero normal is left unscaled.
        const float length = Magnitude(planes[i].normal);
        if (length > 0.0f)
        {
            planes[i].normal /= length;
            planes[i].distance /= length;
        }
    }
}

void SetCameraWorldClipPlanes()
{
    GfxDevice& device = GetGfxDevice();
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(device.GetDeviceProjectionMatrix() * device.GetViewMatrix(), planes);
    // Looked up once; the loop relies on the six vectors having consecutive indices starting here.
    static const int firstIndex = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector,
                                                                "mirel_CameraWorldClipPlanes0");
    for (int i = 0; i < kPlaneFrustumNum; ++i)
        device.SetBuiltinVector(firstIndex + i, planes[i].normal.x, planes[i].normal.y, planes[i].normal.z,
                                planes[i].distance);
}

// Meant to live in a scope around code that changes the device matrices; the destructor puts them
// back on every way out of it.
DeviceMatricesState::DeviceMatricesState()
{
    const GfxDevice& device = GetGfxDevice();
    worldMatrix = device.GetWorldMatrix();
    viewMatrix = device.GetViewMatrix();
    projectionMatrix = device.GetProjectionMatrix();
}

DeviceMatricesState::~DeviceMatricesState()
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(viewMatrix.GetPtr());
    device.SetWorldMatrix(worldMatrix.GetPtr());
    device.SetProjectionMatrix(projectionMatrix.GetPtr());
    // The clip planes are derived from view and projection, so they are rebuilt once both are
    // restored.
    SetCameraWorldClipPlanes();
}
