// Camera data: construction and serialised defaults, registration with the render manager, the
// lazily computed matrices, viewport rectangles, target buffers and coordinate conversions.
// Culling and rendering live in CameraRender.cpp.
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraCuller.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace
{
void HandleTransformChanged(Object* receiver, int, MessageData&)
{
    if (Camera* camera = dynamic_cast<Camera*>(receiver))
        camera->TransformChanged();
}

const Matrix4x4f kFlipZ = [] {
    Matrix4x4f m;
    m.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    return m;
}();
} // namespace

// The matrices start both dirty and implicit, so the first getter call computes them from the lens
// fields and the Transform. The implicit aspect likewise stays derived from the viewport until
// SetAspect is called.
Camera::Camera(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_RenderLoop(nullptr), m_TargetColorBuffer(nullptr), m_TargetDepthBuffer(nullptr),
      m_TargetBuffersOriginatedFrom(nullptr), m_DepthTexture(nullptr), m_DepthNormalsTexture(nullptr),
      m_CurrentTargetTexture(nullptr), m_VisibleNodes(kMemDynamicArray), m_ClearFlags(kClearSkybox),
      m_CullingMask(~0u), m_EventMask(~0u), m_Depth(0.0f), m_Velocity(0.0f, 0.0f, 0.0f),
      m_LastPosition(0.0f, 0.0f, 0.0f), m_OrthographicSize(100.0f), m_FieldOfView(60.0f), m_NearClip(0.3f),
      m_FarClip(1000.0f), m_RenderingPath(kRenderPathPlayerSetting), m_Aspect(1.0f),
      m_SortMode(kTransparencySortDefault), m_TargetCubeFace(-1), m_DepthTextureMode(0),
      m_DirtyWorldToCameraMatrix(true), m_DirtyProjectionMatrix(true), m_DirtyWorldToClipMatrix(true),
      m_ImplicitWorldToCameraMatrix(true), m_ImplicitProjectionMatrix(true), m_ImplicitAspect(true),
      m_Orthographic(false), m_OcclusionCulling(true), m_LayerCullSpherical(false), m_HDR(false),
      m_UsingHDR(false), m_IsRendering(false)
{
    for (float& distance : m_LayerCullDistances)
        distance = 0.0f;
    m_VisibleNodes.reserve(200);
    m_RenderLoop = CreateRenderLoop(*this);
}

Camera::~Camera()
{
    // The render loop is a raw pointer owned by the camera, so it is deleted explicitly, after the
    // depth textures, intermediate renderers and culler are gone.
    ReleaseDepthTextures(*this);
    m_IntermediateRenderers.Clear(0);
    m_CameraCuller.reset();
    DeleteRenderLoop(m_RenderLoop);
}

void Camera::PostInitializeClass()
{
    // Treats the two names as the same field when Camera data is read.
    GetTransferNameConversions().Add("Camera", "is ortho graphic", "orthographic");
    RegisterMessageCallback(GetClassIDStatic(), kOnTransformChanged, &HandleTransformChanged, kIntMessageParameter);
}

// Restores the lens, clear, viewport and sorting defaults but leaves the culling mask, the targets
// and the implicit flags alone. A matrix installed by SetProjectionMatrix or
// SetWorldToCameraMatrix therefore survives a Reset, and m_Aspect stays 1 until ResetAspect or
// SetAspect changes it.
void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = kClearSkybox;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 100.0f;
    m_RenderingPath = kRenderPathPlayerSetting;
    m_Aspect = 1.0f;
    m_SortMode = kTransparencySortDefault;
    m_HDR = false;
    MarkMatricesDirty();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    // Clamps the path to -1..2, so a stored 5 becomes 2 and a stored -4 becomes -1.
    if (m_RenderingPath < -1)
        m_RenderingPath = -1;
    if (m_RenderingPath > 2)
        m_RenderingPath = 2;
    // An orthographic camera may look from behind its position, so only perspective near planes
    // are kept off zero.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Runs after the near plane is fixed because it builds on the final value. A perspective
    // camera with near 0 and far 0 ends with 0.01 and 0.02, so the depth range is never empty.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RenderManager* manager = GetRenderManagerPtr();
    // Bit 0 of the mode skips the re-registration, as does a camera that is not registered at the
    // moment.
    if (!(mode & 1) && IsAddedToManager() && manager)
    {
        // Re-sorts after a depth or target change.
        manager->RemoveCamera(*this);
        manager->AddCamera(*this);
    }
    // Loading may have changed any lens field, so cached matrices can no longer be relied on. The
    // aspect is recomputed from the viewport unless SetAspect fixed it.
    MarkMatricesDirty();
    if (m_ImplicitAspect)
        ResetAspect();
    // These checks only log; m_HDR keeps its value even when a warning says the camera will render
    // without HDR buffers.
    if (m_HDR)
    {
        const QualitySettings* quality = dynamic_cast<QualitySettings*>(GetQualitySettingsIfExists());
        if (quality && quality->GetCurrent().antiAliasing > 0 && CalculateRenderingPath(*this) == kRenderPathForward)
            WarningStringObject("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This "
                                "camera will render without HDR buffers. Disable Antialiasing in the Quality settings "
                                "if you want to use HDR.",
                                GetInstanceID());
        // The format indexes the support table, so its range is tested first; an out-of-range
        // value gives the same warning as an unsupported one.
        const int format = GetGfxDevice().GetDefaultHDRRTFormat();
        if (format < 0 || format >= kRenderTextureFormatCount || !GetGraphicsCaps().supportsRenderTextureFormat[format])
            WarningStringObject("HDR RenderTexture format is not supported on this platform. This camera will render "
                                "without HDR buffers.",
                                GetInstanceID());
    }
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(*this);
    if (m_ImplicitAspect)
        ResetAspect();
    // Velocity and last position are reset together, so the camera starts at rest where it now
    // stands.
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_LastPosition = GetPosition();
}

void Camera::RemoveFromManager()
{
    // Tests the pointer directly, since GetCameraCuller would create a culler just to flush it.
    if (m_CameraCuller)
        m_CameraCuller->Flush();
    m_VisibleNodes.clear();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(*this);
}

// The projection does not depend on the Transform, so its flag is left alone, but world-to-clip
// contains the view matrix and must follow it.
void Camera::TransformChanged()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// Overridden matrices are unaffected: their getters ignore the dirty flag while the implicit flag
// is false.
void Camera::MarkMatricesDirty()
{
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

CameraCuller& Camera::GetCameraCuller()
{
    if (!m_CameraCuller)
        m_CameraCuller.reset(new CameraCuller());
    return *m_CameraCuller;
}

Vector3f Camera::GetPosition() const
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
    return transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Fills the cache from a const method, so the returned reference shows new values after a later
// recompute. Only position and rotation are used, which keeps the object's scale out of the view.
// For an unrotated camera at the origin, the point (0, 0, 5) lands at view z -5.
const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        GameObject* gameObject = GetGameObject();
        Transform* transform = gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
        Matrix4x4f inverse;
        if (transform)
            inverse.SetTRInverse(transform->GetPosition(), transform->GetRotation());
        // The camera looks along its transform's +z; view space looks down -z.
        m_WorldToCameraMatrix = kFlipZ * inverse;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::CachedInverse::Of(const Matrix4x4f& matrix)
{
    // Keyed on the matrix contents instead of a dirty flag, so it notices implicit recomputes and
    // overrides alike without the setters having to tell it. The returned reference is overwritten
    // when a different matrix is passed.
    if (!valid || std::memcmp(from.m_Data, matrix.m_Data, sizeof(from.m_Data)) != 0)
    {
        from = matrix;
        Matrix4x4f::Invert(matrix, inverse);
        valid = true;
    }
    return inverse;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    return m_CameraToWorld.Of(GetWorldToCameraMatrix());
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        // The orthographic size is half the view height. Size 100 with aspect 1.5 spans -150 to
        // 150 across and -100 to 100 up.
        if (m_Orthographic)
            m_ProjectionMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                                        -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        else
            m_ProjectionMatrix.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // The first flag covers overrides and setters; the other two catch a source matrix still
    // waiting to be recomputed. They require the implicit flag because an overridden matrix can
    // keep its dirty flag set indefinitely, which would otherwise force this product on each call.
    // The product applies the view first, then the projection.
    if (m_DirtyWorldToClipMatrix || (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix) ||
        (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix))
    {
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

// The override holds until ResetProjectionMatrix. Later calls such as SetFov still store their
// value and set the dirty flags, but GetProjectionMatrix keeps returning this matrix.
void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    // The member still holds the override, so it must be marked dirty as well; switching the
    // implicit flag alone would leave the old matrix in use.
    m_ImplicitProjectionMatrix = true;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

// While this override is set, moving the Transform no longer changes the view matrix, although
// GetPosition still reports the Transform's position.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = m_DirtyWorldToClipMatrix = true;
}

namespace
{
// Off-diagonal terms of the upper 3x3 mean an oblique or skewed projection: its planes cannot be
// read back, so the clip-plane fields answer.
bool HasSkewedUpper3x3(const Matrix4x4f& m)
{
    // The array is column-major, with 0, 5 and 10 on the diagonal. An off-centre frustum, which
    // has a non-zero m[8] or m[9], counts as skewed too.
    return m[4] != 0.0f || m[8] != 0.0f || m[1] != 0.0f || m[9] != 0.0f || m[2] != 0.0f || m[6] != 0.0f;
}

// A clip plane's distance: its numerator over the length of its normal, or the fallback.
float ClipPlaneDistance(float numerator, const Vector3f& normal, float fallback)
{
    const float length = Magnitude(normal);
    return length > 0.0f ? numerator / length : fallback;
}
} // namespace

float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjectionMatrix || HasSkewedUpper3x3(m))
        return m_NearClip;
    // The near plane is the fourth matrix row plus the third. For a perspective with near 1 and
    // far 3, m[10] is -2, m[11] is -1, m[14] is -3 and m[15] is 0: the numerator is 3 and the
    // normal's length 3, giving 1.
    return ClipPlaneDistance(-(m[14] + m[15]), Vector3f(m[2] + m[3], m[6] + m[7], m[10] + m[11]), m_NearClip);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjectionMatrix || HasSkewedUpper3x3(m))
        return m_FarClip;
    // The far plane is the fourth row minus the third. With the same near 1 and far 3 matrix, the
    // numerator is 3 and the normal's length 1, giving 3.
    return ClipPlaneDistance(m[15] - m[14], Vector3f(m[3] - m[2], m[7] - m[6], m[11] - m[10]), m_FarClip);
}

Matrix4x4f Camera::CalculateProjectionMatrixNear(float nearClip) const
{
    return CalculateProjectionMatrixNearFar(nearClip, m_FarClip);
}

// Builds from the lens fields even when a custom projection is set, and touches neither the cached
// matrix nor its flags.
Matrix4x4f Camera::CalculateProjectionMatrixNearFar(float nearClip, float farClip) const
{
    Matrix4x4f result;
    if (m_Orthographic)
        result.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                        m_OrthographicSize, nearClip, farClip);
    else
        result.SetPerspective(m_FieldOfView, m_Aspect, nearClip, farClip);
    return result;
}

void Camera::SetDepth(float depth)
{
    // The new depth must be stored before the camera is removed and added again, since the
    // re-adding is what puts it in its new place in the order.
    m_Depth = depth;
    RenderManager* manager = GetRenderManagerPtr();
    if (IsAddedToManager() && manager)
    {
        manager->RemoveCamera(*this);
        manager->AddCamera(*this);
    }
}

// Like the other lens setters, stores the value as given without the limits of CheckConsistency.
// IsValidToRender later refuses a camera whose near plane is not in front of its far plane.
void Camera::SetNear(float nearClip)
{
    m_NearClip = nearClip;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetFar(float farClip)
{
    m_FarClip = farClip;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetFov(float degrees)
{
    m_FieldOfView = degrees;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    // From here on, viewport changes no longer alter the aspect, until ResetAspect makes it
    // implicit again.
    m_ImplicitAspect = false;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::SetLayerCullDistances(const float distances[kNumLayers])
{
    // The array parameter is really a pointer, so the caller must supply at least kNumLayers
    // values.
    for (int i = 0; i < kNumLayers; ++i)
        m_LayerCullDistances[i] = distances[i];
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

namespace
{
// The target's pixel rectangle: the target texture, the target surface, or the window.
Rectf GetTargetRect(const Camera& camera, RenderSurfaceHandle colorSurface, bool zeroOrigin)
{
    // A target texture wins over a bare colour surface, and both start at 0, 0. Only the window
    // has an origin of its own, which zeroOrigin removes; without a render manager a 128 by 128
    // window is assumed.
    if (RenderTexture* texture = camera.GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(texture->GetWidth()), float(texture->GetHeight()));
    if (colorSurface != nullptr)
    {
        int width = 0, height = 0;
        GetGfxDevice().GetRenderSurfaceSize(colorSurface, &width, &height);
        return Rectf(0.0f, 0.0f, float(width), float(height));
    }
    const RenderManager* manager = GetRenderManagerPtr();
    Rectf window = manager ? manager->GetWindowRect() : Rectf(0.0f, 0.0f, 128.0f, 128.0f);
    if (zeroOrigin)
        window.x = window.y = 0.0f;
    return window;
}
} // namespace

Rectf Camera::GetScreenViewportRect(bool zeroOrigin) const
{
    // Scales the normalized rectangle to pixels, then clips it. On an 800 by 600 target at the
    // origin, (0.5, 0, 0.75, 1) becomes x 400 and width 600, reaching 1000, so the width is cut to
    // 400.
    const Rectf target = GetTargetRect(*this, m_TargetColorBuffer, zeroOrigin);
    const Rectf& n = m_NormalizedViewPortRect;
    Rectf result(n.x * target.width + target.x, n.y * target.height + target.y, n.width * target.width,
                 n.height * target.height);
    // Intersect with the target; width and height never go below 0.
    const float minX = std::max(result.x, target.x), minY = std::max(result.y, target.y);
    const float maxX = std::min(result.x + result.width, target.x + target.width);
    const float maxY = std::min(result.y + result.height, target.y + target.height);
    return Rectf(minX, minY, std::max(0.0f, maxX - minX), std::max(0.0f, maxY - minY));
}

void Camera::SetScreenViewportRect(const Rectf& pixelRect)
{
    const Rectf target = GetTargetRect(*this, m_TargetColorBuffer, true);
    // Dividing by an empty target is avoided by storing an empty rectangle, which IsValidToRender
    // rejects. Otherwise 400 pixels on an 800 pixel wide target are stored as 0.5.
    if (target.width > 0.0f && target.height > 0.0f)
        m_NormalizedViewPortRect = Rectf(pixelRect.x / target.width, pixelRect.y / target.height,
                                         pixelRect.width / target.width, pixelRect.height / target.height);
    else
        m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    // Stored without clamping; GetScreenViewportRect clips it against the target when it is read.
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

Rectf Camera::GetCameraRect() const
{
    // An intermediate texture of the image filters is drawn whole.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(m_CurrentTargetTexture->GetWidth()), float(m_CurrentTargetTexture->GetHeight()));
    // Passing false keeps the window's own offset in the result, unlike the coordinate
    // conversions, which work from a zero origin.
    return GetScreenViewportRect(false);
}

void Camera::ResetAspect()
{
    const Rectf r = GetScreenViewportRect(true);
    // An 800 by 600 viewport gives about 1.333; a zero height falls back to 1 instead of dividing
    // by it.
    m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    m_ImplicitAspect = true;
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    SetTargetBuffers(texture, nullptr, nullptr, nullptr);
}

void Camera::SetTargetBuffers(RenderTexture* texture, RenderSurfaceHandle color, RenderSurfaceHandle depth,
                              RenderTexture* owner)
{
    RenderTexture* current = GetTargetTexture();
    // With an unchanged texture the other arguments are ignored. Without a texture on either side,
    // matching colour and depth surfaces also mean there is nothing to do.
    if (texture != nullptr && texture == current)
        return;
    if (texture == nullptr && current == nullptr && color == m_TargetColorBuffer && depth == m_TargetDepthBuffer)
        return;
    // The old target and the current-camera state have to be read before the fields are
    // overwritten and the camera is registered again.
    const bool hadTarget = current != nullptr || m_TargetBuffersOriginatedFrom != nullptr;
    RenderManager* manager = GetRenderManagerPtr();
    const bool wasCurrent = manager && manager->GetCurrentCamera() == this;
    m_TargetTexture = texture;
    m_TargetColorBuffer = color;
    m_TargetDepthBuffer = depth;
    m_TargetBuffersOriginatedFrom = owner;
    if (manager && IsAddedToManager())
    {
        manager->RemoveCamera(*this);
        manager->AddCamera(*this);
    }
    const bool hasTarget = texture != nullptr || owner != nullptr;
    // Selects the camera again only when it was current and had a texture or buffer owner both
    // before and after. A colour surface passed without an owner does not count as a target here.
    if (manager && wasCurrent && hadTarget && hasTarget)
        manager->SetCurrentCamera(this);
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* canProject) const
{
    const RectInt viewport = RoundToPixelRect(GetScreenViewportRect(true));
    Vector3f screen;
    const bool ok = ProjectPoint(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), viewport, screen);
    // A failed projection returns the zero vector, which is also a possible real result, so
    // callers that must tell them apart pass canProject.
    if (canProject)
        *canProject = ok;
    return ok ? screen : Vector3f(0.0f, 0.0f, 0.0f);
}

// The point's z is a depth in world units, as when CalculateFarPlaneWorldSpaceLength passes
// m_FarClip. A failed unprojection returns the world origin with no other sign.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    const RectInt viewport = RoundToPixelRect(GetScreenViewportRect(true));
    const Matrix4x4f& clipToWorld = GetClipToWorldMatrix();
    Vector3f world;
    if (!UnprojectPoint(point, GetCameraToWorldMatrix(), clipToWorld, viewport, world))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return world;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

// With a viewport at x 400 and width 400, screen x 600 gives 0.5. The viewport must not be empty,
// since its width and height are divisors; z passes through unchanged.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf r = GetScreenViewportRect(true);
    return Vector3f((point.x - r.x) / r.width, (point.y - r.y) / r.height, point.z);
}

// Inverse of ScreenToViewportPoint: 0.5 * 400 + 400 gives 600 again, and z stays the depth that
// ScreenToWorldPoint expects.
Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf r = GetScreenViewportRect(true);
    return Vector3f(point.x * r.width + r.x, point.y * r.height + r.y, point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

Ray Camera::ScreenPointToRay(float x, float y) const
{
    const RectInt viewport = RoundToPixelRect(GetScreenViewportRect(true));
    const Matrix4x4f& clipToWorld = GetClipToWorldMatrix();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Vector3f nearPoint, farPoint;
    const float nearClip = GetNear();
    // Unprojects the pixel at two depths one unit apart, for example 0.3 and 1.3, and takes the
    // ray through both. This serves perspective and orthographic cameras alike, with the ray
    // starting at the near distance rather than at the camera position.
    const bool okNear = UnprojectPoint(Vector3f(x, y, nearClip), cameraToWorld, clipToWorld, viewport, nearPoint);
    const bool okFar = UnprojectPoint(Vector3f(x, y, nearClip + 1.0f), cameraToWorld, clipToWorld, viewport, farPoint);
    if (okNear && okFar)
        return Ray(nearPoint, Normalize(farPoint - nearPoint));
    // The fallback direction is the world's +z, whatever the camera's rotation.
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

// The point's z is ignored, because a ray needs no depth.
Ray Camera::ViewportPointToRay(const Vector3f& point) const
{
    const Rectf r = GetScreenViewportRect(true);
    return ScreenPointToRay(point.x * r.width + r.x, point.y * r.height + r.y);
}

float Camera::CalculateFarPlaneWorldSpaceLength() const
{
    const Rectf r = GetScreenViewportRect(true);
    // Unprojects the two viewport corners that share y = r.y at the far distance and measures the
    // gap. An orthographic camera of size 100 and aspect 1 gives 200.
    const Vector3f a = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(a - b);
}

bool Camera::IsValidToRender() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    if (r.width <= 0.00001f || r.height <= 0.00001f)
        return false;
    // Rejects a viewport wholly off the target; x -0.5 with width 0.5 ends exactly at 0 and is
    // rejected too.
    if (r.x >= 1.0f || r.x + r.width <= 0.0f || r.y >= 1.0f || r.y + r.height <= 0.0f)
        return false;
    if (m_NearClip >= m_FarClip)
        return false;
    // Orthographic cameras may have a near plane at or below zero, and a negative size passes
    // because its magnitude is tested. Perspective needs a near plane above zero.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

Camera* FindMainCamera()
{
    const int kMainCameraTag = 5;
    std::vector<GameObject*> tagged;
    // The first enabled camera in the returned order wins. Tagged objects without a camera, or
    // with a disabled one, are passed over, and callers must handle null when none is left.
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    for (GameObject* gameObject : tagged)
    {
        Camera* camera = dynamic_pptr_cast<Camera>(gameObject->QueryComponentExactClassID(Camera::GetClassIDStatic()));
        if (camera && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}
