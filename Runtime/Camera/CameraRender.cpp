// The per-camera half of the frame: culling parameters and culling, the render with its script
// messages, target and viewport set-up, the clear, depth textures and the camera's built-in shader
// parameters.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraCuller.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSceneShaderReplacement.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/GfxDevice/BuiltinShaderParamIndex.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <cmath>

namespace
{
// The result is null when there is no quality settings manager, or when the object found is of
// another type. Callers must then fall back: CurrentAntiAliasing to 0, UpdateDepthTextures to no
// soft particles.
const QualitySettings::QualitySetting* CurrentQuality()
{
    const QualitySettings* quality = dynamic_cast<QualitySettings*>(GetQualitySettingsIfExists());
    return quality ? &quality->GetCurrent() : nullptr;
}

int CurrentAntiAliasing()
{
    const QualitySettings::QualitySetting* quality = CurrentQuality();
    return quality ? quality->antiAliasing : 0;
}

bool InLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

// The standard sRGB-to-linear curve, extended past 1 with a plain power so that
// brighter-than-white channels keep growing: 0.5 gives (0.555 / 1.055)^2.4, about 0.214, and 2
// gives about 5.28. Both upper branches meet at exactly 1. Negative input takes the straight
// segment, so pow never sees a negative base.
float LinearChannel(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

void SendCameraMessage(Camera& camera, const MessageIdentifier& message)
{
    MessageData data;
    camera.SendMessageAny(message, data);
}

// The camera's built-in parameters by storage index, each name resolved once (the name tables
// never change).
struct CameraParamIndices
{
    // These indices reach the device only through SetBuiltinMatrix and SetBuiltinVector, which
    // skip negative values.
    int worldSpaceCameraPos = BuiltinVectorIndex("_WorldSpaceCameraPos");
    int worldToCamera = BuiltinMatrixIndex("_WorldToCamera");
    int cameraToWorld = BuiltinMatrixIndex("_CameraToWorld");
    int time = BuiltinVectorIndex("_Time");
    int sinTime = BuiltinVectorIndex("_SinTime");
    int cosTime = BuiltinVectorIndex("_CosTime");
    int piTime = BuiltinVectorIndex("_PiTime");
    int deltaTime = BuiltinVectorIndex("mirel_DeltaTime");
    int projectionParams = BuiltinVectorIndex("_ProjectionParams");
    int screenParams = BuiltinVectorIndex("_ScreenParams");
    int zBufferParams = BuiltinVectorIndex("_ZBufferParams");
    int colorSpaceGrey = BuiltinVectorIndex("mirel_ColorSpaceGrey");
};

// The indices are built on the first call rather than at program start, so the name lookups don't
// depend on the order in which static objects are initialised.
const CameraParamIndices& CameraParams()
{
    static const CameraParamIndices indices;
    return indices;
}

// Writes straight into the device's parameter storage, 16 floats in the matrix's own element
// order, so no transposition takes place.
void SetBuiltinMatrix(GfxDevice& device, int index, const Matrix4x4f& matrix)
{
    if (index < 0)
        return;
    float* target = device.GetBuiltinParamValues().matrices[index];
    for (int i = 0; i < 16; ++i)
        target[i] = matrix[i];
}

void SetBuiltinVector(GfxDevice& device, int index, float x, float y, float z, float w)
{
    if (index >= 0)
        device.SetBuiltinVector(index, x, y, z, w);
}

Transform* CameraTransform(const Camera& camera)
{
    GameObject* gameObject = camera.GetGameObject();
    return gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
}

// Position and rotation only: scale on the camera's object is left out, so it can't stretch the
// matrices handed to shaders.
Matrix4x4f CameraToWorldTR(const Camera& camera)
{
    Matrix4x4f matrix;
    if (Transform* transform = CameraTransform(camera))
        matrix.SetTR(transform->GetPosition(), transform->GetRotation());
    return matrix;
}
} // namespace

// The clear bits of m_ClearFlags: 1 colour, 2 depth, 4 stencil; 0 clears nothing.
uint32_t GetCameraClearBits(uint32_t clearFlags, bool hasSkybox)
{
    // Colour is left uncleared only if the skybox will paint over it, so 6 means depth and
    // stencil; without a skybox, the same mode needs 7, or old colour would show through. Unknown
    // values clear everything.
    switch (clearFlags)
    {
    case kClearSkybox: return hasSkybox ? 6u : 7u;
    case kClearSolidColor: return 7u;
    case kClearDepthOnly: return 6u;
    case kClearNothing: return 0u;
    default: return 7u;
    }
}

ColorRGBAf GetCameraClearColor(const ColorRGBAf& background, bool linear)
{
    if (!linear)
        return background;
    return ColorRGBAf(LinearChannel(background.r), LinearChannel(background.g), LinearChannel(background.b),
                      background.a);
}

void Camera::Cull(Camera& camera)
{
    CustomCull(camera, camera, false, camera.GetUseOcclusionCulling());
}

// The first camera receives the message and owns the resulting node list, while cullingCamera
// supplies the matrix, position, distances and layer mask. Render draws whatever list this leaves
// behind, so culling has to come first.
void Camera::CustomCull(Camera& camera, Camera& cullingCamera, bool force, bool useOcclusionCulling)
{
    // Emptied before the validity test, so a camera that can't render is left with no nodes rather
    // than those of an earlier cull.
    camera.m_VisibleNodes.clear();
    if (!camera.IsValidToRender())
        return;
    SetInsideCameraRender(true);
    // Sent before the parameters are computed, so a handler that moves the camera or changes its
    // clip distances still affects this cull.
    SendCameraMessage(camera, kOnPreCull);
    CullingParameters parameters;
    CalculateCullingParameters(cullingCamera, parameters);
    // Replaces the value SetupCullingParameters took from the culling camera; the assignment would
    // be lost if it came before that call.
    parameters.useOcclusionCulling = useOcclusionCulling;
    // No managed terrain class exists in this player, so nothing answers "CullAllTerrains".
    GameObject* gameObject = camera.GetGameObject();
    // force overrides only the active and enabled tests. An invalid camera has already returned
    // above, and a disabled one has still had its pre-cull message by now.
    if ((gameObject && gameObject->IsActive() && camera.GetEnabled()) || force)
        CullScene(camera.GetCameraCuller(), parameters, camera.m_VisibleNodes, &camera.m_IntermediateRenderers);
    SetInsideCameraRender(false);
}

// The planes and the position must be filled in before SetupCullingParameters, which reads the
// position to rebuild near and far, or else reads the extracted far plane.
void Camera::CalculateCullingParameters(Camera& camera, CullingParameters& parameters)
{
    const Matrix4x4f& worldToClip = camera.GetWorldToClipMatrix();
    ExtractProjectionPlanes(worldToClip, parameters.cullingPlanes);
    parameters.worldToClipMatrix = worldToClip;
    parameters.position = camera.GetPosition();
    SetupCullingParameters(camera, parameters);
}

void Camera::SetupCullingParameters(Camera& camera, CullingParameters& parameters)
{
    // The camera position measured along its viewing direction. With a custom view matrix it is
    // recovered from the far plane, whose distance is this term plus the far clip.
    float farPlaneTerm;
    if (camera.m_ImplicitWorldToCameraMatrix)
    {
        // Rebuilt exactly: extraction from the combined matrix loses precision at large distances.
        const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
        // View space looks down -z, so forward is the negated z axis. An axis too short to
        // normalise falls back to +z instead of dividing by almost zero.
        Vector3f forward = -cameraToWorld.GetAxisZ();
        const float length = Magnitude(forward);
        forward = length >= 1e-5f ? forward / length : Vector3f(0.0f, 0.0f, 1.0f);
        const Vector3f p = parameters.position;
        const float fp = Dot(forward, p);
        // Both normals point into the frustum, so a point is inside when its signed distance is
        // not negative. With the camera at the origin and near 0.3, a point 1 unit ahead gives 1 -
        // 0.3 = 0.7 and is kept.
        parameters.cullingPlanes[kPlaneFrustumNear] = Plane(forward.x, forward.y, forward.z, -fp - camera.m_NearClip);
        parameters.cullingPlanes[kPlaneFrustumFar] = Plane(-forward.x, -forward.y, -forward.z, fp + camera.m_FarClip);
        farPlaneTerm = fp;
    }
    else
        farPlaneTerm = parameters.cullingPlanes[kPlaneFrustumFar].distance - camera.m_FarClip;

    parameters.lodPosition = parameters.position;
    parameters.lodFieldOfView = camera.m_FieldOfView;
    parameters.orthoSize = camera.m_OrthographicSize;
    parameters.cameraPixelHeight = float(int(camera.GetScreenViewportRect(true).height));
    parameters.cullingPlaneCount = 6;
    parameters.cullingMask = camera.m_CullingMask.m_Bits;
    parameters.isOrthographic = camera.m_Orthographic;
    parameters.useOcclusionCulling = camera.m_OcclusionCulling;
    parameters.lodMasks = nullptr;
    parameters.occlusionBuffer = nullptr;
    if (camera.m_LayerCullSpherical)
    {
        // Spherical culling takes the distances as set, zeros included, since they are radii
        // around the camera and not plane constants.
        for (int i = 0; i < kNumLayers; ++i)
            parameters.layerCullDistances[i] = camera.m_LayerCullDistances[i];
        parameters.layerCull = kLayerCullSpherical;
    }
    else
    {
        for (int i = 0; i < kNumLayers; ++i)
        {
            // Planar culling stores plane constants, not lengths, with a zero distance replaced by
            // the far clip. For a camera at z = 10 looking along +z, a layer distance of 50
            // becomes 60; a point at z = 55 then gives -55 + 60 = 5 and stays visible.
            const float distance = camera.m_LayerCullDistances[i];
            parameters.layerCullDistances[i] = farPlaneTerm + (distance != 0.0f ? distance : camera.m_FarClip);
        }
        parameters.layerCull = kLayerCullPlanar;
    }
}

// The tests run in sequence, each feeding the next: a deferred setting turns into forward, and
// forward turns into vertex when the shader level is below 20. The result is therefore always
// forward or vertex, whatever value was stored.
int Camera::CalculateRenderingPath(const Camera& camera)
{
    int path = camera.m_RenderingPath;
    if (path == kRenderPathPlayerSetting)
    {
        const PlayerSettings* settings = GetPlayerSettingsPtrIfExists();
        path = settings ? settings->m_RenderingPath : kRenderPathForward;
    }
    if (path == kRenderPathDeferred)
        path = kRenderPathForward;
    if (path == kRenderPathForward)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        // Forward needs programmable shaders: true on OpenGL ES 2.0 (level 30), never on 1.1 (level 6).
        if (caps.shaderCaps < 20)
            path = kRenderPathVertex;
    }
    return path == kRenderPathForward ? kRenderPathForward : kRenderPathVertex;
}

bool Camera::GetUsingHDRForRender(const Camera& camera)
{
    if (!camera.m_HDR)
        return false;
    // The format is used as an array index, so its range is checked before the capability table is
    // read.
    const int format = GetGfxDevice().GetDefaultHDRRTFormat();
    if (format < 0 || format >= kRenderTextureFormatCount || !GetGraphicsCaps().supportsRenderTextureFormat[format])
        return false;
    return CurrentAntiAliasing() == 0;
}

bool Camera::GetRenderImmediateObjects(const Camera& camera)
{
    // Deferred never runs here; multisampling with anti-aliasing rules the intermediate texture
    // out; otherwise the after-opaque filters need the scene in a texture of its own.
    if (GetGraphicsCaps().hasMultiSample && CurrentAntiAliasing() > 1)
        return false;
    // True means the scene must go into an intermediate texture, which is why
    // ShouldRenderToScreenDirectly refuses in that case and SetupRender passes the answer to the
    // filters.
    return camera.m_RenderLoop->imageFilters.HasOpaqueFilters();
}

// The filter list lives in the camera's render loop; SetupRender later asks it for the texture the
// scene should be drawn into.
void Camera::AddImageFilter(const ImageFilter& filter)
{
    m_RenderLoop->imageFilters.AddImageFilter(filter);
}

void Camera::RemoveImageFilter(Component* component, ImageFilterCallback callback)
{
    m_RenderLoop->imageFilters.RemoveImageFilter(component, callback);
}

ImageFilters& Camera::GetImageFilters()
{
    return m_RenderLoop->imageFilters;
}

// When this is true, SetupRender leaves the current target texture null and asks the filters for
// none. A target texture, a target colour buffer or an after-opaque filter rules it out first.
bool Camera::ShouldRenderToScreenDirectly(const Camera& camera)
{
    if (GetRenderImmediateObjects(camera) || camera.GetTargetTexture() != nullptr || camera.m_TargetColorBuffer != nullptr)
        return false;
    if (GetGraphicsCaps().hasMultiSample && CurrentAntiAliasing() > 1)
        return true;
    // These two modes keep the colour already on the screen, which a separate intermediate texture
    // would not contain.
    return camera.m_ClearFlags == kClearDepthOnly || camera.m_ClearFlags == kClearNothing;
}

Material* Camera::GetSkyboxMaterial(const Camera&)
{
    // There is no per-camera skybox component: the level's render settings hold the one skybox.
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetSkyboxMaterial().Get() : nullptr;
}

void Camera::RenderSkybox(Camera& camera)
{
    // This is the same mode for which the clear leaves colour alone when a skybox exists, so the
    // two decisions have to stay in step.
    if (camera.m_ClearFlags != kClearSkybox)
        return;
    Skybox::RenderSkybox(GetSkyboxMaterial(camera), camera);
}

// Draws the nodes left by the last cull: depth textures first, then target and matrices, the
// scene, flares and callbacks, image filters and the GUI layer. A shader passed in takes
// precedence over the one stored on the camera.
void Camera::Render(Camera& camera, int renderFlags, Shader* replacementShader, const std::string& replacementTag)
{
    if (!camera.IsValidToRender())
        return;
    // Catches a handler or callback that renders the same camera again midway. The flag is left
    // set on this return because it belongs to the outer call.
    if (camera.m_IsRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camear.CopyFrom) if you wish to do this.",
                            camera.GetInstanceID());
        return;
    }
    camera.m_IsRendering = true;
    // Kept apart from the shader itself, because a replacement stored on the camera still sends
    // the render messages and draws the GUI layer, while one passed by the caller does neither.
    const bool replacementGiven = replacementShader != nullptr;
    Shader* shader = replacementShader;
    std::string tag = replacementTag;
    if (!replacementGiven)
    {
        shader = camera.m_ReplacementShader;
        tag = camera.m_ReplacementTag;
    }
    SetInsideCameraRender(true);

    const Vector3f position = camera.GetPosition();
    const TimeManager* time = GetTimeManagerPtrIfExists();
    // Displacement times inverse frame time: 0.5 units in a 0.02 second frame gives 25 units per
    // second. It must be computed before the last position is overwritten, and is zero without a
    // time manager.
    camera.m_Velocity = (position - camera.m_LastPosition) * (time ? time->GetInvDeltaTime() : 0.0f);
    camera.m_LastPosition = position;

    RenderManager* manager = GetRenderManagerPtr();
    if (manager)
        manager->SetCurrentCamera(&camera);
    // Comes before the main set-up because these passes bind their own textures and reload the
    // matrices. In the reverse order the scene would be drawn into the wrong target, and its
    // shaders would lack this frame's depth.
    UpdateDepthTextures(camera);
    SetupRender(camera, renderFlags | kRenderFlagPrepareImageFilters);
    DoRender(camera, replacementGiven, shader, tag);

    // A disabled camera rendered by hand without this flag gets the bare scene: no flares, image
    // filters or GUI layer.
    const bool extras = (renderFlags & kRenderFlagExplicitShaderReplace) != 0 || camera.GetEnabled();
    if (extras)
    {
        // Tests the effective shader, so a replacement stored on the camera also suppresses flares
        // and render-object callbacks. The image filters run either way.
        if (shader == nullptr)
            RenderFlaresAndRenderObjects(camera);
        RenderLoop::RenderImageFilters(*camera.m_RenderLoop, camera.GetTargetTexture(), false);
    }
    // The filters have delivered the image to the camera's own target by now, so the intermediate
    // texture stops being the current one before the GUI layer is drawn.
    camera.m_CurrentTargetTexture = camera.GetTargetTexture();
    camera.m_IsRendering = false;
    if (extras && !replacementGiven)
        RenderGUILayer(camera);

    SetInsideCameraRender(false);
    // Scratch resources go last: the intermediate renderers were handed to the cull that filled
    // the visible nodes, and the depth textures may be sampled by any of the passes above.
    camera.m_IntermediateRenderers.Clear(0);
    RenderLoop::ReleaseTemporaryTextures(*camera.m_RenderLoop);
    ReleaseDepthTextures(camera);
}

void Camera::RenderFlaresAndRenderObjects(Camera& camera)
{
    // Flares need an enabled flare layer on the camera's object; the render-object callbacks run
    // regardless of it.
    if (FlareLayer* layer = camera.QueryComponent<FlareLayer>())
        if (layer->GetEnabled())
            GetFlareManager().RenderFlares();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->InvokeOnRenderObjectCallbacks();
}

namespace
{
// Supplied from outside through SetGUILayerRenderFunction, so the camera code needs no GUI types.
// While it is null, no GUI layer is drawn.
GUILayerRenderFunction g_GUILayerRender = nullptr;
const int kGUILayerClassID = 92;
} // namespace

DECLARE_ENGINE_HOOK(SetGUILayerRenderFunction);
void SetGUILayerRenderFunction(GUILayerRenderFunction function)
{
    g_GUILayerRender = function;
}

GUILayerRenderFunction GetGUILayerRenderFunction()
{
    return g_GUILayerRender;
}

void Camera::RenderGUILayer(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObject();
    if (!gameObject || !g_GUILayerRender)
        return;
    // The layer is found by class ID, so the cast is valid only as long as the class with that ID
    // derives from Behaviour.
    Behaviour* layer = static_cast<Behaviour*>(gameObject->QueryComponentDerivedFrom(kGUILayerClassID));
    if (layer && layer->GetEnabled())
        g_GUILayerRender(*layer);
}

// Chooses the target texture, then loads the matrices and shader parameters. With flags 0, as the
// depth passes call it, no target is bound and no viewport set, so the caller's active texture
// stays in place.
void Camera::SetupRender(Camera& camera, int renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    // Decided before the filters are checked, since their support test depends on it.
    camera.m_UsingHDR = GetUsingHDRForRender(camera);

    ImageFilters& filters = camera.m_RenderLoop->imageFilters;
    if (renderFlags & kRenderFlagPrepareImageFilters)
        filters.CheckSupport(GetRenderImmediateObjects(camera), camera.m_UsingHDR);

    camera.m_CurrentTargetTexture = nullptr;
    if (!ShouldRenderToScreenDirectly(camera))
    {
        // The filters are asked only after CheckSupport has had its chance to run. If they name no
        // texture, the camera's own target is used, and null there means the screen or explicit
        // buffers.
        RenderTexture* filterTarget =
            (renderFlags & kRenderFlagSetRenderTargetFinal) ? filters.GetFinalTarget() : filters.GetFirstTarget();
        camera.m_CurrentTargetTexture = filterTarget != nullptr ? filterTarget : camera.GetTargetTexture();
    }

    RenderManager* manager = GetRenderManagerPtr();
    if (manager)
        manager->SetCurrentViewPort(RoundToPixelRect(camera.GetScreenViewportRect(false)));

    if (renderFlags & kRenderFlagSetRenderTarget)
    {
        // With render textures disabled, or when creation yields null, the code falls through to
        // the camera's explicit buffers instead of binding an unusable texture.
        RenderTexture* target = RenderTexture::IsEnabled() ? RenderTexture::EnsureCreated(camera.m_CurrentTargetTexture)
                                                           : nullptr;
        camera.m_CurrentTargetTexture = target;
        RenderSurfaceHandle color = nullptr;
        RenderSurfaceHandle depth = nullptr;
        int face = -1;
        if (target)
        {
            color = target->GetColorSurfaceHandle();
            depth = target->GetDepthSurfaceHandle();
            face = target->GetDimension() == 4 ? camera.m_TargetCubeFace : -1;
        }
        else
        {
            // These handles may come from a texture; recording it as the current target makes the
            // viewport choice below treat the draw as going into a texture, not to the screen.
            color = camera.m_TargetColorBuffer;
            depth = camera.m_TargetDepthBuffer;
            camera.m_CurrentTargetTexture = camera.m_TargetBuffersOriginatedFrom;
        }
        int width = 0, height = 0;
        if (color)
            device.GetRenderSurfaceSize(color, &width, &height);
        SetRenderTargets(1, &color, depth, camera.m_CurrentTargetTexture, width, height, face, 1);

        // On screen the rectangle is the one just stored in the render manager; in a texture it
        // comes from the camera rectangle.
        RectInt viewport = camera.m_CurrentTargetTexture == nullptr && manager
                               ? manager->GetCurrentViewPort()
                               : RoundToPixelRect(camera.GetCameraRect());
        // Must follow SetRenderTargets, because the flip is skipped when the device has an active
        // render texture.
        SetGLViewport(device, viewport);
        device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    }
    // Both matrices have to be on the device before the shader parameters are set, as the world
    // clip planes are derived from the device's copies.
    device.SetProjectionMatrix(camera.GetProjectionMatrix().GetPtr());
    device.SetViewMatrix(camera.GetWorldToCameraMatrix().GetPtr());
    SetCameraShaderProps(camera);
}

void Camera::ClearNoSkybox(Camera& camera, uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color,
                           bool hasSkybox)
{
    (void)camera;
    const uint32_t bits = GetCameraClearBits(clearFlags, hasSkybox);
    if (bits == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const auto start = std::chrono::steady_clock::now();
    RectInt pixels = RoundToPixelRect(rect);
    SetGLViewport(device, pixels);
    // A clear ignores the viewport and would wipe the whole target, so the scissor confines it to
    // the camera's rectangle. It is switched off again straight after, or later draws would be cut
    // to the same area.
    device.SetScissorRect(pixels.x, pixels.y, pixels.width, pixels.height);
    device.Clear(bits, color.GetPtr(), 1.0f, 0);
    device.DisableScissor();
    // Measures the time spent issuing the clear on the CPU, in nanoseconds, added to the frame's
    // running total.
    device.GetFrameStats().GetDraw().clearTicks +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

void Camera::DoRender(Camera& camera, bool replacementGiven, Shader* replacementShader, const std::string& replacementTag)
{
    if (!camera.IsValidToRender())
        return;
    // Goes out after the target and matrices are set but before the clear, so anything a handler
    // draws inside the camera's rectangle can be cleared away.
    if (!replacementGiven)
        SendCameraMessage(camera, kOnPreRender);
    GfxDevice& device = GetGfxDevice();
    const bool linear = InLinearColorSpace();
    // Conversion on write matters only for the clear here: a linear 0.214 is encoded back to about
    // 0.5 in an sRGB target. The active texture decides, or the project's colour space when
    // drawing to the screen, and it is off again before the scene is drawn.
    if (RenderTexture* active = RenderTexture::GetActive())
        device.SetSRGBWrite(active->GetSRGB());
    else
        device.SetSRGBWrite(linear);
    // A replacement shader counts as having no skybox, so skybox mode then clears colour as well.
    const bool hasSkybox = replacementShader == nullptr && GetSkyboxMaterial(camera) != nullptr;
    ClearNoSkybox(camera, camera.m_ClearFlags, camera.GetCameraRect(), GetCameraClearColor(camera.m_BackGroundColor, linear),
                  hasSkybox);
    device.SetSRGBWrite(false);
    DoRenderLoop(*camera.m_RenderLoop, CalculateRenderingPath(camera), camera.m_VisibleNodes, false, replacementShader,
                 replacementShader ? replacementTag : std::string());
    if (!replacementGiven)
        SendCameraMessage(camera, kOnPostRender);
    device.SetNormalizationBackface(0, false);
}

void Camera::UpdateDepthTextures(Camera& camera)
{
    static const ShaderKeyword softParticles = ShaderKeywordMap::GetOrCreate("SOFTPARTICLES_ON");
    // Switched off first, so the early exits for no depth mode or missing support can't leave soft
    // particles on from the previous camera.
    g_ShaderKeywords.Disable(softParticles);
    const QualitySettings::QualitySetting* quality = CurrentQuality();
    const bool soft = quality && quality->softParticles;
    const uint32_t mode = camera.m_DepthTextureMode;
    if (mode == 0)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The format tested is the one requested for the depth texture below; without it, the
    // depth-normals texture is not made either.
    if (!RenderTexture::IsEnabled() || caps.shaderCaps < 20 || !caps.supportsRenderTextureFormat[1])
        return;
    if (soft && (mode & kDepthTextureDepth))
        g_ShaderKeywords.Enable(softParticles);
    if (!camera.IsValidToRender())
        return;
    bool ran = false;
    // Pixels no object covers keep the clear colour. The two textures are independent, so both may
    // be made in one frame, each with its own pass over the visible nodes.
    if (mode & kDepthTextureDepth)
    {
        RenderWithShaderReplacement(camera, camera.m_DepthTexture, 1, "Hidden/Camera-DepthTexture",
                                    ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), "_CameraDepthTexture");
        ran = true;
    }
    if (mode & kDepthTextureDepthNormals)
    {
        RenderWithShaderReplacement(camera, camera.m_DepthNormalsTexture, 0, "Hidden/Camera-DepthNormalTexture",
                                    ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), "_CameraDepthNormalsTexture");
        ran = true;
    }
    // Each pass leaves its own texture active, so the target chosen by SetupRender is made active
    // again.
    if (ran)
        RenderTexture::SetActive(camera.m_CurrentTargetTexture);
}

// The slot is a reference to the camera's field, so the texture outlives this call and
// ReleaseDepthTextures can hand it back. If the shader or the pool is missing, nothing is drawn
// and the global texture property is left alone.
void Camera::RenderWithShaderReplacement(Camera& camera, RenderTexture*& slot, int format, const char* shaderName,
                                         const ColorRGBAf& clearColor, const char* globalTextureName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader(shaderName) : nullptr;
    if (!shader || !shader->IsSupported())
        return;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (!pool)
        return;
    // A texture still held from before goes back to the pool first; overwriting the pointer would
    // lose it.
    if (slot)
    {
        pool->ReleaseTemporary(slot);
        slot = nullptr;
    }
    slot = pool->GetTemporary(-1, -1, 1, format);
    if (!slot)
        return;
    RenderTexture::SetActive(slot);
    GfxDevice& device = GetGfxDevice();
    device.Clear(7, clearColor.GetPtr(), 1.0f, 0);
    // Flags of 0 load the camera's matrices and parameters without rebinding, so drawing continues
    // into the slot's texture.
    SetupRender(camera, 0);
    SetInsideCameraRender(true);
    // Draws the same visible nodes as the main pass, choosing the replacement's subshader by each
    // material's RenderType tag.
    RenderSceneShaderReplacement(camera.m_VisibleNodes, shader, "RenderType");
    SetInsideCameraRender(false);
    device.SetNormalizationBackface(0, false);
    RenderTexture::SetGlobalShaderProperty(slot, FastPropertyName(globalTextureName));
}

void Camera::ReleaseDepthTextures(Camera& camera)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // The slots are cleared even without a pool, so neither can point to a texture the camera no
    // longer holds.
    for (RenderTexture** slot : {&camera.m_DepthTexture, &camera.m_DepthNormalsTexture})
    {
        if (*slot && pool)
            pool->ReleaseTemporary(*slot);
        *slot = nullptr;
    }
}

// Fills the parameters from the device, the transform and the time manager. SetupRender calls it
// on every set-up, so the depth passes and the main pass each get fresh values.
void Camera::SetCameraShaderProps(Camera& camera)
{
    GfxDevice& device = GetGfxDevice();
    const CameraParamIndices& params = CameraParams();
    const Vector3f position = camera.GetPosition();
    SetBuiltinVector(device, params.worldSpaceCameraPos, position.x, position.y, position.z, 0.0f);
    // Built from the transform, not from the camera's view matrix, so a custom view matrix doesn't
    // show up in these two parameters.
    const Matrix4x4f cameraToWorld = CameraToWorldTR(camera);
    Matrix4x4f worldToCamera;
    Matrix4x4f::Invert(cameraToWorld, worldToCamera);
    SetBuiltinMatrix(device, params.worldToCamera, worldToCamera);
    SetBuiltinMatrix(device, params.cameraToWorld, cameraToWorld);
    if (Prismal::GlobalProperties)
    {
        Matrix4x4f reflection = cameraToWorld;
        // Only the rotation matters for directions, so the position is dropped. The flip sits on
        // the right and acts first: a view direction of (0, 0, -1) becomes (0, 0, 1) and is then
        // rotated into the world.
        reflection.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        reflection = reflection * flip;
        static const int reflectionID = FastPropertyName::GetID("_Reflection");
        Prismal::GlobalProperties->SetArray(reflectionID, 16, reflection.GetPtr());
    }
    SetCameraWorldClipPlanes();

    const TimeManager* time = GetTimeManagerPtrIfExists();
    const float t = time ? float(time->GetCurTime()) : 0.0f;
    // At t = 10 this stores 0.5, 10, 20 and 30.
    SetBuiltinVector(device, params.time, t / 20.0f, t, t * 2.0f, t * 3.0f);
    SetBuiltinVector(device, params.sinTime, std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    SetBuiltinVector(device, params.cosTime, std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    const float pi = 3.14159265358979f;
    // Wrapping at pi keeps the values small as time grows, which preserves shader precision: t =
    // 10 gives about 0.575 and 2t gives about 1.150.
    SetBuiltinVector(device, params.piTime, std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi),
                     std::fmod(4.0f * t, pi));
    // The lower bound keeps the reciprocals finite, so they stay between 5 and 200. A paused game,
    // or one without a time manager, reports 0.005 and 200.
    auto clampDelta = [](float value) { return std::min(std::max(value, 0.005f), 0.2f); };
    const float dt = clampDelta(time ? time->GetDeltaTime() : 0.0f);
    const float sdt = clampDelta(time ? time->GetSmoothDeltaTime() : 0.0f);
    SetBuiltinVector(device, params.deltaTime, dt, 1.0f / dt, sdt, 1.0f / sdt);

    const float nearClip = camera.GetProjectionNear();
    const float farClip = camera.GetProjectionFar();
    SetBuiltinVector(device, params.projectionParams, device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, nearClip, farClip,
                     1.0f / farClip);
    const Rectf screen = camera.GetScreenViewportRect(true);
    // The last two are one plus the size of a pixel: a width of 1280 gives 1.00078125.
    SetBuiltinVector(device, params.screenParams, screen.width, screen.height, 1.0f + 1.0f / screen.width,
                     1.0f + 1.0f / screen.height);
    // Terms for turning a depth value z into linear depth as 1 / (x * z + y). With near 0.3 and
    // far 1000 the ratio is about 3333.3, so z = 0 gives 0.0003, which is near / far, and z = 1
    // gives 1. The last two are divided by far, so they yield distance instead.
    const double ratio = double(farClip) / double(nearClip);
    SetBuiltinVector(device, params.zBufferParams, float(1.0 - ratio), float(ratio), float((1.0 - ratio) / farClip),
                     float(ratio / farClip));
    // The power is the upper sRGB branch applied to 0.5, about 0.214, matching LinearChannel(0.5);
    // w stays 0.5 in both colour spaces.
    const float grey = InLinearColorSpace() ? std::pow(0.526066f, 2.4f) : 0.5f;
    SetBuiltinVector(device, params.colorSpaceGrey, grey, grey, grey, 0.5f);
}
