// Camera: the component that defines one view of the scene (where it looks from, how it projects,
// which part of the screen or which render texture it fills, its order among cameras, what it
// clears and which layers it draws). The render manager culls and renders every enabled camera
// once per frame; the render loops read its visible objects and matrices.
#pragma once

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BitField.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <memory>
#include <string>

class CameraCuller;
class Material;
class Shader;
struct RenderLoop;

// Render flags of Camera::Render and Camera::SetupRender.
enum CameraRenderFlags
{
    kRenderFlagExplicitShaderReplace = 1, // draw the after-render extras even when disabled
    kRenderFlagSetRenderTarget = 2,       // bind the camera's target and set the viewport
    kRenderFlagPrepareImageFilters = 4,   // check image-filter support, create their textures
    kRenderFlagSetRenderTargetFinal = 16, // take the filters' final target as render target
};

enum CameraClearFlags
{
    kClearSkybox = 1,
    kClearSolidColor = 2,
    kClearDepthOnly = 3,
    kClearNothing = 4,
};

enum RenderingPath
{
    kRenderPathPlayerSetting = -1,
    kRenderPathVertex = 0,
    kRenderPathForward = 1,
    kRenderPathDeferred = 2,
};

enum TransparencySortMode
{
    kTransparencySortDefault = 0,
    kTransparencySortPerspective = 1,
    kTransparencySortOrthographic = 2,
};

enum DepthTextureModeFlags
{
    kDepthTextureDepth = 1,
    kDepthTextureDepthNormals = 2,
};

class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour, 20, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    // Registers the old field name and the transform-change handler.
    static void PostInitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Culling and rendering (the frame's per-camera half).
    static void Cull(Camera& camera);
    static void CustomCull(Camera& camera, Camera& cullingCamera, bool force, bool useOcclusionCulling);
    static void Render(Camera& camera, int renderFlags, Shader* replacementShader, const std::string& replacementTag);
    static void SetupRender(Camera& camera, int renderFlags);
    static void DoRender(Camera& camera, bool replacementGiven, Shader* replacementShader,
                         const std::string& replacementTag);
    static int CalculateRenderingPath(const Camera& camera);
    static bool GetUsingHDRForRender(const Camera& camera);
    static void RenderSkybox(Camera& camera);
    static void CalculateCullingParameters(Camera& camera, CullingParameters& parameters);
    static void SetupCullingParameters(Camera& camera, CullingParameters& parameters);
    static void UpdateDepthTextures(Camera& camera);
    static void ReleaseDepthTextures(Camera& camera);
    static void RenderWithShaderReplacement(Camera& camera, RenderTexture*& slot, int format, const char* shaderName,
                                            const ColorRGBAf& clearColor, const char* globalTextureName);
    static void ClearNoSkybox(Camera& camera, uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color,
                              bool hasSkybox);
    static void SetCameraShaderProps(Camera& camera);
    static void RenderFlaresAndRenderObjects(Camera& camera);
    static void RenderGUILayer(Camera& camera);
    // The intermediate-texture need of this render (image filters, multisampling).
    static bool GetRenderImmediateObjects(const Camera& camera);
    static bool ShouldRenderToScreenDirectly(const Camera& camera);
    // Viewport inside the target, sane clip planes and a non-degenerate projection.
    bool IsValidToRender() const;

    // Matrices, computed on demand.
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    // Stores an explicit projection; it stays as set until ResetProjectionMatrix.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    bool IsImplicitWorldToCameraMatrix() const { return m_ImplicitWorldToCameraMatrix; }
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix; }
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    Matrix4x4f CalculateProjectionMatrixNear(float nearClip) const;
    Matrix4x4f CalculateProjectionMatrixNearFar(float nearClip, float farClip) const;
    float CalculateFarPlaneWorldSpaceLength() const;
    Vector3f GetPosition() const;
    Vector3f GetVelocity() const { return m_Velocity; }

    // Viewports: pixel rectangle of the target (zero origin drops the window's offset).
    Rectf GetScreenViewportRect(bool zeroOrigin = true) const;
    void SetScreenViewportRect(const Rectf& pixelRect);
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    Rectf GetCameraRect() const;
    void ResetAspect();
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    bool IsImplicitAspect() const { return m_ImplicitAspect; }

    // Conversions between world, screen (pixels of the target) and viewport (0..1) points.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* canProject = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(float x, float y) const;
    Ray ViewportPointToRay(const Vector3f& point) const;

    // Targets.
    RenderTexture* GetTargetTexture() const { return m_TargetTexture; }
    void SetTargetTexture(RenderTexture* texture);
    void SetTargetBuffers(RenderTexture* texture, RenderSurfaceHandle color, RenderSurfaceHandle depth,
                          RenderTexture* owner);
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    RenderSurfaceHandle GetTargetColorSurface() const { return m_TargetColorBuffer; }
    RenderSurfaceHandle GetTargetDepthSurface() const { return m_TargetDepthBuffer; }

    // Settings.
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);
    float GetNear() const { return m_NearClip; }
    void SetNear(float nearClip);
    float GetFar() const { return m_FarClip; }
    void SetFar(float farClip);
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float degrees);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    int GetTransparencySortMode() const { return m_SortMode; }
    void SetTransparencySortMode(int mode) { m_SortMode = mode; }
    uint32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(uint32_t mode) { m_DepthTextureMode = mode; }
    int GetTargetCubeFace() const { return m_TargetCubeFace; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kNumLayers]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    void SetReplacementShader(Shader* shader, const std::string& tag);
    bool IsRendering() const { return m_IsRendering; }

    // Called for the transform's "OnTransformChanged".
    void TransformChanged();

    // Image filters: run on the rendered picture in the order of their components.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(Component* component, ImageFilterCallback callback);
    ImageFilters& GetImageFilters();

    CameraCuller& GetCameraCuller();
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    dynamic_array<VisibleNode>& GetVisibleNodes() { return m_VisibleNodes; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // The skybox material of the render settings; none until the skybox is built.
    static Material* GetSkyboxMaterial(const Camera& camera);

private:
    void MarkMatricesDirty();

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    // An inverse kept with the bits of the matrix it was taken from, and taken again when they
    // differ: a frame asks for the same inverses many times (every ray from the pointer, every
    // projection of a point), and the general inverse is the costliest step of each.
    struct CachedInverse
    {
        Matrix4x4f from;
        Matrix4x4f inverse;
        bool valid = false;
        const Matrix4x4f& Of(const Matrix4x4f& matrix);
    };
    mutable CachedInverse m_CameraToWorld;
    mutable CachedInverse m_ClipToWorld;
    const Matrix4x4f& GetClipToWorldMatrix() const { return m_ClipToWorld.Of(GetWorldToClipMatrix()); }
    std::unique_ptr<CameraCuller> m_CameraCuller; // created on first cull
    RenderLoop* m_RenderLoop;                      // owned (CreateRenderLoop / DeleteRenderLoop)
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceHandle m_TargetColorBuffer;       // surfaces not of a render texture of its own
    RenderSurfaceHandle m_TargetDepthBuffer;
    RenderTexture* m_TargetBuffersOriginatedFrom;  // may be null
    RenderTexture* m_DepthTexture;                 // temporary, held for one render
    RenderTexture* m_DepthNormalsTexture;
    RenderTexture* m_CurrentTargetTexture;         // null = back buffer; valid during and after a render
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    dynamic_array<VisibleNode> m_VisibleNodes;
    IntermediateRenderers m_IntermediateRenderers;

    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    BitField m_CullingMask;
    uint32_t m_EventMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_FieldOfView;
    float m_NearClip;
    float m_FarClip;
    int m_RenderingPath;
    float m_LayerCullDistances[kNumLayers];
    float m_Aspect;
    int m_SortMode;
    int m_TargetCubeFace;
    uint32_t m_DepthTextureMode;

    mutable bool m_DirtyWorldToCameraMatrix;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitProjectionMatrix;
    bool m_ImplicitAspect;
    bool m_Orthographic;
    bool m_OcclusionCulling;
    bool m_LayerCullSpherical;
    bool m_HDR;
    bool m_UsingHDR;    // for the current render
    bool m_IsRendering;
};

// The device clear bits (1 colour, 2 depth, 4 stencil) of a camera's clear flags; 0 = no clear.
uint32_t GetCameraClearBits(uint32_t clearFlags, bool hasSkybox);
// The background colour as cleared: linearised red, green and blue in linear colour space.
ColorRGBAf GetCameraClearColor(const ColorRGBAf& background, bool linearColorSpace);

// The first enabled Camera on an active GameObject tagged "MainCamera" (tag 5), or null.
// Draws a camera's enabled GUI layer after its scene. The GUI library lies above the cameras, so it
// installs this; while empty, cameras draw no screen-space GUI elements.
class Behaviour;
typedef void (*GUILayerRenderFunction)(Behaviour& layer);
void SetGUILayerRenderFunction(GUILayerRenderFunction function);
GUILayerRenderFunction GetGUILayerRenderFunction();

Camera* FindMainCamera();

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", kDebugPropertyMask);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kDebugPropertyMask);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kDebugPropertyMask);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_HDR, "m_HDR");
}
