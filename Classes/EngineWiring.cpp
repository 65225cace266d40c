#include "Classes/EngineWiring.h"

#include "Classes/AppController.h"
#include "Classes/DisplayManager.h"
#include "Classes/GraphicsFrameSteps.h"
#include "Classes/HardwareStatistics.h"
#include "Classes/NativeMessageDelivery.h"
#include "Classes/NativeMessageScriptReceiver.h"
#include "Classes/RenderingFrameSteps.h"
#include "Classes/ScreenManager.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ShellSettings.h"
#include "Classes/SoftwareCursor.h"
#include "Classes/TouchInput.h"
#include "External/prismal/Runtime/ShaderState.h"
#include "Platform/Media/MediaHost.h"
#include "Platform/Services/FullScreenAd.h"
#include "Platform/Shell/NativeMessageQueue.h"
#include "Platform/Shell/ScriptMessageHook.h"
#include "Platform/Shell/TouchKeyboard.h"
#include "Platform/Web/WebConnection.h"
#include "Runtime/Utilities/WebStream.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderingLevelHook.h"
#include "Runtime/ExportGenerated/GUIEventServices.h"
#include "Runtime/Camera/ScriptImageFilters.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/ExportGenerated/ScriptingCollision.h"
#include "Runtime/Filters/CollisionMeshData.h"
#include "Runtime/Filters/GameObjectBounds.h"
#include "Runtime/Filters/MeshDeviceCalls.h"
#include "Runtime/Filters/MeshVBO.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Misc/DisplayServices.h"
#include "Runtime/Physics/LocalBoundsQuery.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourScriptingHost.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptExecutionOrder.h"
#include "Runtime/Particles/MeshParticleEmitter.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Player/PlayerLevels.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Social/GameCenter.h"
#include "Runtime/Scripting/ScriptingLivenessMarker.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Serialize/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/LevelRenderingHook.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Assets/ShaderSystem.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Assets/TextureClasses.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialSystem.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <cstring>
#include <set>

// Every hook setter a library declares registers itself where it is defined (DECLARE_ENGINE_HOOK);
// each is either a slot of this table or one of the deliberately empty hooks at the end, with the
// reason it is filled elsewhere or not at all, and the wiring's test fails on any other. Hooks
// inside one library (the clip-changed hook of animations, the materials' texture-environment
// callback) are that library's business, and so is the batched draw a renderer class registers
// for its own kind with the batch renderer at its set-up (MeshRenderer for kind 1); the particle
// system renderer has its kind wired here. The engine's own test suites boot its classes without
// this program; each fills, for its scope, the few slots it needs (Tests/TestSupport/*Slots.h).

namespace
{
// ---- providers that are only the sum of two others -----------------------------------------

// After a device reset the textures upload again first; the dynamic fonts then rebuild their
// glyph textures over them.
void ReloadTexturesThenFonts()
{
    TextureClasses::ReloadAfterDeviceReset();
    Font::RebuildDynamicFontsAfterDeviceReset();
}

// Before the script assemblies change, the loading thread finishes what it has and stops, so that
// no thread uses scripts meanwhile; the next load starts it again.
void FinishLoadsAndStopLoadingThread()
{
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    StopPreloadManager();
}

AnimationTargetWriters SkinnedRendererTargetWriters()
{
    AnimationTargetWriters writers;
    writers.setBlendShapeWeight = &SkinnedMeshRenderer::WriteBlendShapeWeight;
    return writers;
}

// ---- the slots ------------------------------------------------------------------------------
// Every slot the shipped program needs filled: how to tell whether it holds anything, and how to
// empty it at shut-down. A slot without a line in the wiring below stays empty, and the wiring's
// test names it.

struct Slot
{
    const char* name;
    bool (*isSet)();
    void (*clear)();
};

#define FUNCTION_SLOT(setter, getter) {#setter, [] { return getter() != nullptr; }, [] { setter(nullptr); }}
#define TABLE_SLOT(table, accessor, field)                                                                             \
    {#table "." #field, [] { return accessor().field != nullptr; }, [] { accessor().field = nullptr; }}
#define STEP_SLOT(field) TABLE_SLOT(PlayerLoopSteps, GetPlayerLoopSteps, field)

const Slot kSlots[] = {
    // Scripting
    FUNCTION_SLOT(LoadedObjectActivationQueue::SetExecutionOrderFunction,
                  LoadedObjectActivationQueue::GetExecutionOrderFunction),
    FUNCTION_SLOT(SetRegisterInternalCallsCallback, GetRegisterInternalCallsCallback),
    TABLE_SLOT(PlayerServices, GetPlayerServices, cleanupManagedRuntime),
    FUNCTION_SLOT(SetScriptMessageHook, GetScriptMessageHook),
    {"NativeMessageQueue::SetReceiver", [] { return GetNativeMessageQueue().GetReceiver() != nullptr; },
     [] { GetNativeMessageQueue().SetReceiver(nullptr, nullptr); }},
    STEP_SLOT(nativeMessageQueueDeliverAll),
    // The web streams' step goes with the transfers that feed them: none outlives the wiring.
    {"PlayerLoopSteps.updateWebStreams", [] { return GetPlayerLoopSteps().updateWebStreams != nullptr; },
     [] {
         GetPlayerLoopSteps().updateWebStreams = nullptr;
         ShutdownWebTransfers();
     }},
    STEP_SLOT(processGameCenterCallbacks),
    TABLE_SLOT(PlayerServices, GetPlayerServices, startHardwareStatisticsReport),
    FUNCTION_SLOT(SetCollisionToScripting, GetCollisionToScripting),
    FUNCTION_SLOT(SetScriptingHost, GetScriptingHost),
    FUNCTION_SLOT(SetScriptReferenceMarker, GetScriptReferenceMarker),
    {"AddCleanupAfterLevelLoadFunction(CollectManagedHeapAfterLevelLoad)",
     [] { return HasCleanupAfterLevelLoadFunction(&CollectManagedHeapAfterLevelLoad); },
     [] { RemoveCleanupAfterLevelLoadFunction(&CollectManagedHeapAfterLevelLoad); }},
    FUNCTION_SLOT(SetStopLoadingThreadForReloadCallback, GetStopLoadingThreadForReloadCallback),
    FUNCTION_SLOT(SetWaitingForLoadsHook, GetWaitingForLoadsHook),
    // Levels
    FUNCTION_SLOT(SetIntegrateLoadedLevelFunction, GetIntegrateLoadedLevelFunction),
    FUNCTION_SLOT(SetTransferNameConversionReceiver, GetTransferNameConversionReceiver),
    // Graphics device frame
    STEP_SLOT(gfxIsInsideFrame),
    STEP_SLOT(gfxBeginFrame),
    STEP_SLOT(gfxEndFrame),
    STEP_SLOT(gfxPresentFrame),
    STEP_SLOT(gfxResetFrameStats),
    // Rendering
    FUNCTION_SLOT(Prismal::SetSceneFogModeQuery, Prismal::GetSceneFogModeQuery),
    STEP_SLOT(rendererSceneApplyPendingChanges),
    STEP_SLOT(rendererProcessPendingUpdates),
    STEP_SLOT(skinnedMeshUpdateAll),
    FUNCTION_SLOT(SetLevelRenderingHook, GetLevelRenderingHook),
    FUNCTION_SLOT(SetRendererVisibleFunction, GetRendererVisibleFunction),
    FUNCTION_SLOT(SetBlendShapeCountFunction, GetBlendShapeCountFunction),
    {"SetAnimationTargetWriters", [] { return GetAnimationTargetWriters().setBlendShapeWeight != nullptr; },
     [] { SetAnimationTargetWriters(AnimationTargetWriters()); }},
    FUNCTION_SLOT(SetWindowRectHook, GetWindowRectHook),
    FUNCTION_SLOT(SetDetachCamerasHook, GetDetachCamerasHook),
    FUNCTION_SLOT(SetImageFilterHooks, GetImageFilterHooks),
    TABLE_SLOT(ScreenshotServices, GetScreenshotServices, renderSuperSizeTile),
    TABLE_SLOT(ScreenshotServices, GetScreenshotServices, getWindowRect),
    TABLE_SLOT(ScreenshotServices, GetScreenshotServices, readPixels),
    FUNCTION_SLOT(SetGUILayerRenderFunction, GetGUILayerRenderFunction),
    STEP_SLOT(sendMouseEvents),
    // Render manager
    STEP_SLOT(renderOffscreenCameras),
    STEP_SLOT(renderCameras),
    STEP_SLOT(clearIntermediateRenderers),
    FUNCTION_SLOT(SetCurrentCameraPixelSizeQuery, GetCurrentCameraPixelSizeQuery),
    FUNCTION_SLOT(SetBackBufferRectQuery, GetBackBufferRectQuery),
    FUNCTION_SLOT(SetAddRenderObjectBehaviourFunction, GetAddRenderObjectBehaviourFunction),
    TABLE_SLOT(EngineInitializationSteps, GetEngineInitializationSteps, finishRendering),
    // Shaders
    TABLE_SLOT(EngineInitializationSteps, GetEngineInitializationSteps, initializeShaderGlobals),
    TABLE_SLOT(EngineInitializationSteps, GetEngineInitializationSteps, createDefaultShader),
    TABLE_SLOT(EngineInitializationSteps, GetEngineInitializationSteps, unloadDefaultShader),
    FUNCTION_SLOT(SetGraphicsSRGBSupportQuery, GetGraphicsSRGBSupportQuery),
    FUNCTION_SLOT(SetReloadShadersFunction, GetReloadShadersFunction),
    // Textures
    FUNCTION_SLOT(SetMaterialTextureQuery, GetMaterialTextureQuery),
    FUNCTION_SLOT(Prismal::SetDefaultTextureIDProvider, Prismal::GetDefaultTextureIDProvider),
    {"Prismal::SetTexEnvUserCalls", [] { return Prismal::GetTexEnvUserCalls().add != nullptr; },
     [] { Prismal::SetTexEnvUserCalls(Prismal::TexEnvUserCalls()); }},
    FUNCTION_SLOT(PreloadManager::SetMainThreadStep, PreloadManager::GetMainThreadStep),
    // Procedural materials
    {"ProceduralMaterialSystem::Create", [] { return GetProceduralMaterialSystem() != nullptr; },
     [] { ProceduralMaterialSystem::Destroy(); }},
    STEP_SLOT(proceduralMaterialUpdate),
    {"SetProceduralLoadingCalls", [] { return GetProceduralLoadingCalls().waitForPending != nullptr; },
     [] { SetProceduralLoadingCalls(ProceduralLoadingCalls()); }},
    FUNCTION_SLOT(Texture::SetProceduralReloadFunction, Texture::GetProceduralReloadFunction),
    FUNCTION_SLOT(SetUploadQueuedTexturesFunction, GetUploadQueuedTexturesFunction),
    TABLE_SLOT(EngineInitializationSteps, GetEngineInitializationSteps, createTemporaryRenderTexturePool),
    TABLE_SLOT(EngineInitializationSteps, GetEngineInitializationSteps, destroyTemporaryRenderTexturePool),
    STEP_SLOT(temporaryRenderTexturesGarbageCollect),
    {"SetQualityTextureCalls", [] { return GetQualityTextureCalls().setAnisoLimit != nullptr; },
     [] { SetQualityTextureCalls(QualityTextureCalls()); }},
    TABLE_SLOT(ScreenshotServices, GetScreenshotServices, beginSuperSize),
    TABLE_SLOT(ScreenshotServices, GetScreenshotServices, endSuperSize),
    // Audio and animation
    STEP_SLOT(audioFixedUpdate),
    STEP_SLOT(audioUpdate),
    TABLE_SLOT(PlayerServices, GetPlayerServices, audioSetPause),
    {"AudioFilterServices", [] { return GetAudioFilterServices().create != nullptr; },
     [] { GetAudioFilterServices() = AudioFilterServices(); }},
    STEP_SLOT(animationManagerUpdate),
    STEP_SLOT(animatorFixedUpdateEvaluate),
    STEP_SLOT(animatorFixedUpdateApply),
    STEP_SLOT(animatorUpdateEvaluate),
    STEP_SLOT(animatorUpdateApply),
    // Meshes
    {"SetMeshDeviceCalls", [] { return GetMeshDeviceCalls().updateBuffer != nullptr; },
     [] { SetMeshDeviceCalls(MeshDeviceCalls()); }},
    // Physics
    FUNCTION_SLOT(SetCollisionMeshSDKFunction, GetCollisionMeshSDKFunction),
    TABLE_SLOT(PrimitiveServices, GetPrimitiveServices, setCapsuleHeight),
    FUNCTION_SLOT(SetLocalBoundsFunction, GetLocalBoundsFunction),
    // Text
    STEP_SLOT(textMeshGeneratorGarbageCollect),
    FUNCTION_SLOT(SetFlushTextCacheFunction, GetFlushTextCacheFunction),
    FUNCTION_SLOT(SetReloadTexturesFunction, GetReloadTexturesFunction),
    // Displays
    TABLE_SLOT(DisplayServices, GetDisplayServices, getSystemSize),
    TABLE_SLOT(DisplayServices, GetDisplayServices, getRenderingBuffers),
    TABLE_SLOT(DisplayServices, GetDisplayServices, setRenderingResolution),
    // Screen
    TABLE_SLOT(EngineInitializationSteps, GetEngineInitializationSteps, createScreenManager),
    TABLE_SLOT(EngineInitializationSteps, GetEngineInitializationSteps, releaseScreenManager),
    {"SetQualitySettingsServices", &HasQualitySettingsServices, [] { SetQualitySettingsServices(nullptr); }},
    STEP_SLOT(screenApplyPendingChanges),
    TABLE_SLOT(PlayerServices, GetPlayerServices, setDisplayLinkFrameRate),
    TABLE_SLOT(PlayerServices, GetPlayerServices, resetInputQueues),
    TABLE_SLOT(PlayerServices, GetPlayerServices, hideTouchKeyboard),
    // Legacy particles
    STEP_SLOT(particleEmitterUpdateAll),
    {"AddCleanupAfterLevelLoadFunction(ParticleEmitter::UpdateAllEmitters)",
     [] { return HasCleanupAfterLevelLoadFunction(&ParticleEmitter::UpdateAllEmitters); },
     [] { RemoveCleanupAfterLevelLoadFunction(&ParticleEmitter::UpdateAllEmitters); }},
    // Particle systems
    STEP_SLOT(particleSystemBeginUpdateAll),
    STEP_SLOT(particleSystemEndUpdateAll),
    STEP_SLOT(particleSystemSyncJobs),
    FUNCTION_SLOT(SetRendererRefreshSyncFunction, GetRendererRefreshSyncFunction),
    {"AddCleanupAfterLevelLoadFunction(ParticleSystem::UpdateAllAfterLevelLoad)",
     [] { return HasCleanupAfterLevelLoadFunction(&ParticleSystem::UpdateAllAfterLevelLoad); },
     [] { RemoveCleanupAfterLevelLoadFunction(&ParticleSystem::UpdateAllAfterLevelLoad); }},
    FUNCTION_SLOT(SetMeshEmitterMeshHook, GetMeshEmitterMeshHook),
    {"SetParticleSystemRendererHooks", [] { return GetParticleSystemRendererHooks().find != nullptr; },
     [] { SetParticleSystemRendererHooks(ParticleSystemRendererHooks()); }},
    {"BatchRenderer::SetBatchedDraw(kRendererParticleSystem)",
     [] { return BatchRenderer::GetBatchedDraw(kRendererParticleSystem) != nullptr; },
     [] { BatchRenderer::SetBatchedDraw(kRendererParticleSystem, nullptr); }},
    // Immediate-mode GUI
    TABLE_SLOT(EngineInitializationSteps, GetEngineInitializationSteps, initGUIManager),
    TABLE_SLOT(EngineInitializationSteps, GetEngineInitializationSteps, cleanupGUIManager),
    STEP_SLOT(guiSendQueuedEvents),
    STEP_SLOT(guiLastEventUsed),
    STEP_SLOT(guiRepaint),
    FUNCTION_SLOT(SetMakeMasterEventCurrentFunction, GetMakeMasterEventCurrentFunction),
    // Software cursor
    FUNCTION_SLOT(SetDefaultCursorHook, GetDefaultCursorHook),
    STEP_SLOT(updateCursorInsideWindow),
    STEP_SLOT(drawSoftwareCursor),
    TABLE_SLOT(EngineInitializationSteps, GetEngineInitializationSteps, releaseCursorRecord),
    TABLE_SLOT(PlayerServices, GetPlayerServices, screenSystemPause),
    TABLE_SLOT(PlayerServices, GetPlayerServices, screenReleaseCursor),
    // Shell
    {"SetMediaHost", [] { return GetMediaHost().setPlayerPause != nullptr; }, [] { SetMediaHost(MediaHost()); }},
    {"FullScreenAd::InstallEnginePause", [] { return GetFullScreenAd().GetEnginePause() != nullptr; },
     [] { GetFullScreenAd().InstallEnginePause(nullptr); }},
};

// ---- the wiring -----------------------------------------------------------------------------
// One line per slot: the slot, the provider the shipped program gives it.

struct Line
{
    const char* slot;
    const char* provider;
    void (*install)();
    unsigned part = kEngineWiringCore;
    bool (*when)() = nullptr; // null: always
    const char* condition = nullptr;
};

#define WIRE(setter, provider, ...) {#setter, #provider, [] { setter(provider); }, ##__VA_ARGS__}
#define WIRE_TABLE(table, accessor, field, provider, ...)                                                              \
    {#table "." #field, #provider, [] { accessor().field = provider; }, ##__VA_ARGS__}
#define WIRE_STEP(field, provider, ...) WIRE_TABLE(PlayerLoopSteps, GetPlayerLoopSteps, field, provider, ##__VA_ARGS__)
const unsigned kDevice = kEngineWiringGraphicsDevice;
const unsigned kManaged = kEngineWiringManagedRuntime;
const unsigned kShell = kEngineWiringShell;
const unsigned kCore = kEngineWiringCore;

const Line kWiring[] = {
    // Scripting: loaded script components wake (and queue their Start) in their scripts' order.
    WIRE(LoadedObjectActivationQueue::SetExecutionOrderFunction, &ScriptExecutionOrderOf),
    WIRE(SetRegisterInternalCallsCallback, &RegisterInternalCalls, kManaged),
    WIRE_TABLE(PlayerServices, GetPlayerServices, cleanupManagedRuntime, &CleanupMono, kManaged),
    WIRE(SetScriptMessageHook, &SendNativeMessageToScripts, kManaged),
    {"NativeMessageQueue::SetReceiver", "&ReceiveNativeMessage",
     [] { GetNativeMessageQueue().SetReceiver(&ReceiveNativeMessage, nullptr); }},
    WIRE_STEP(nativeMessageQueueDeliverAll, &DeliverAllNativeMessages),
    // Downloads that carry a web-stream container mark their levels ready once per frame.
    WIRE_STEP(updateWebStreams, &UpdateAllWebStreams),
    // Game Center results reach the scripts on the main thread, at the frame's end.
    WIRE_STEP(processGameCenterCallbacks, &ProcessGameCenterCallbacks, kManaged),
    WIRE_TABLE(PlayerServices, GetPlayerServices, startHardwareStatisticsReport, &StartHardwareStatisticsReport),
    // Collision messages hand scripts a managed Collision.
    WIRE(SetCollisionToScripting, &CollisionToScripting, kManaged),
    // The object model reaches scripts through the scripting host; unused-asset collection counts
    // what scripts hold; a level load ends with a collection of the managed heap.
    WIRE(SetScriptingHost, GetMonoBehaviourScriptingHost(), kManaged),
    WIRE(SetScriptReferenceMarker, GetScriptingLivenessMarker(), kManaged),
    {"AddCleanupAfterLevelLoadFunction(CollectManagedHeapAfterLevelLoad)", "&CollectManagedHeapAfterLevelLoad",
     [] { AddCleanupAfterLevelLoadFunction(&CollectManagedHeapAfterLevelLoad); }, kManaged},
    WIRE(SetStopLoadingThreadForReloadCallback, &FinishLoadsAndStopLoadingThread),
    // Levels: a single load keeps the objects marked to survive it. Data stored under a field's
    // old name reads into the field it has now.
    WIRE(SetIntegrateLoadedLevelFunction, &IntegrateLoadedLevel),
    WIRE(SetTransferNameConversionReceiver, &AddDeclaredFieldRename),
    // Graphics device frame
    WIRE_STEP(gfxIsInsideFrame, &GraphicsFrameSteps::IsGfxInsideFrame, kDevice),
    WIRE_STEP(gfxBeginFrame, &GraphicsFrameSteps::BeginGfxFrame, kDevice),
    WIRE_STEP(gfxEndFrame, &GraphicsFrameSteps::EndGfxFrame, kDevice),
    WIRE_STEP(gfxPresentFrame, &GraphicsFrameSteps::PresentGfxFrame, kDevice),
    WIRE_STEP(gfxResetFrameStats, &GraphicsFrameSteps::ResetGfxFrameStats, kDevice),
    // Rendering: passes without a fog mode of their own take the level's.
    WIRE(Prismal::SetSceneFogModeQuery, &GetCurrentFogMode),
    WIRE_STEP(rendererSceneApplyPendingChanges, &RendererSceneApplyPendingChanges),
    WIRE_STEP(rendererProcessPendingUpdates, &UpdateAllRenderers),
    WIRE_STEP(skinnedMeshUpdateAll, &RenderingFrameSteps::SkinAllVisibleMeshes),
    WIRE(SetLevelRenderingHook, &RenderingFrameSteps::LevelHook()),
    WIRE(SetRendererVisibleFunction, &RenderingFrameSteps::RendererIsVisibleInScene),
    WIRE(SetBlendShapeCountFunction, &SkinnedMeshRenderer::BlendShapeCountOf),
    WIRE(SetAnimationTargetWriters, SkinnedRendererTargetWriters()),
    WIRE(SetWindowRectHook, &RenderingFrameSteps::SetWindowRectOfRenderManager),
    WIRE(SetDetachCamerasHook, &RenderingFrameSteps::DetachCamerasFromBuffers),
    // Scripts with OnRenderImage filter the picture of the camera on their GameObject.
    WIRE(SetImageFilterHooks, &GetScriptImageFilterHooks()),
    WIRE_TABLE(ScreenshotServices, GetScreenshotServices, renderSuperSizeTile, &RenderingFrameSteps::RenderSuperSizeTile),
    WIRE_TABLE(ScreenshotServices, GetScreenshotServices, getWindowRect, &GetMainWindowRect),
    WIRE_TABLE(ScreenshotServices, GetScreenshotServices, readPixels, &ReadFramePixels),
    // GUI: cameras draw their GUI layer's elements; scripts get the mouse messages of what the
    // pointer is over.
    WIRE(SetGUILayerRenderFunction, &GUILayer::RenderLayerOfCamera),
    WIRE_STEP(sendMouseEvents, &SendMouseEventsToScripts, kManaged),
    // Render manager: the cameras render in the loop; the texture pool, the render textures and the
    // behaviours' OnRenderObject ask it about the camera being rendered.
    WIRE_STEP(renderOffscreenCameras, &RenderManagerCalls::RenderOffscreenCameras),
    WIRE_STEP(renderCameras, &RenderManagerCalls::RenderCameras),
    WIRE_STEP(clearIntermediateRenderers, &RenderManagerCalls::ClearIntermediateRenderers),
    WIRE(SetCurrentCameraPixelSizeQuery, &RenderManagerCalls::CurrentCameraPixelSize),
    WIRE(SetBackBufferRectQuery, &RenderManagerCalls::BackBufferRect),
    WIRE(SetAddRenderObjectBehaviourFunction, &RenderManagerCalls::AddRenderObjectBehaviour),
    WIRE_TABLE(EngineInitializationSteps, GetEngineInitializationSteps, finishRendering, &RenderManagerCalls::FinishRendering),
    // Shaders: the graphics start sets the shader globals and the colour space, then makes the
    // default shader; the player settings ask the device about sRGB.
    WIRE_TABLE(EngineInitializationSteps, GetEngineInitializationSteps, initializeShaderGlobals,
               &ShaderSystem::InitializeGlobalsAtGraphicsStart),
    WIRE_TABLE(EngineInitializationSteps, GetEngineInitializationSteps, createDefaultShader, &ShaderSystem::CreateDefaultShader),
    WIRE_TABLE(EngineInitializationSteps, GetEngineInitializationSteps, unloadDefaultShader, &ShaderSystem::UnloadDefaultShader),
    WIRE(SetGraphicsSRGBSupportQuery, &ShaderSystem::DeviceHasSRGB),
    WIRE(SetReloadShadersFunction, &Shader::ReloadAllShaders),
    // Textures: materials describe and list their textures through the texture classes; level
    // loads upload the queued textures on the main thread; the temporary pool lives from the
    // engine's start to its end and is collected every frame.
    WIRE(SetMaterialTextureQuery, &TextureClasses::DescribeTexture),
    WIRE(Prismal::SetDefaultTextureIDProvider, &GetDefaultTextureIDForDimension),
    WIRE(Prismal::SetTexEnvUserCalls, TextureClasses::TexEnvUserCalls()),
    WIRE(PreloadManager::SetMainThreadStep, &ProceduralMaterialSystem::LoadingMainThreadStep),
    // Procedural materials: the generation system and its worker live from the engine's start to
    // its end; each frame starts by integrating finished images; level loads wait for their
    // materials' generation; texture reloads regenerate them.
    {"ProceduralMaterialSystem::Create", "ProceduralMaterialSystem::Create(true)",
     [] { ProceduralMaterialSystem::Create(true); }},
    WIRE_STEP(proceduralMaterialUpdate, &ProceduralMaterialSystem::PlayerLoopStep),
    WIRE(SetProceduralLoadingCalls, ProceduralMaterialSystem::LoadingCalls()),
    WIRE(Texture::SetProceduralReloadFunction, &ProceduralMaterial::ReloadAll),
    WIRE(SetUploadQueuedTexturesFunction, &Texture2D::ProcessAsyncUploadQueue),
    WIRE_TABLE(EngineInitializationSteps, GetEngineInitializationSteps, createTemporaryRenderTexturePool,
               &TextureClasses::CreatePool),
    WIRE_TABLE(EngineInitializationSteps, GetEngineInitializationSteps, destroyTemporaryRenderTexturePool,
               &DestroyTemporaryRenderTexturePool),
    WIRE_STEP(temporaryRenderTexturesGarbageCollect, &TextureClasses::CollectPool),
    WIRE(SetQualityTextureCalls, TextureClasses::QualityCalls()),
    WIRE_TABLE(ScreenshotServices, GetScreenshotServices, beginSuperSize, &TextureClasses::BeginSuperSize),
    WIRE_TABLE(ScreenshotServices, GetScreenshotServices, endSuperSize, &TextureClasses::EndSuperSize),
    // Audio and animation: their managers' frame steps; script components filter audio.
    WIRE_STEP(audioFixedUpdate, &AudioManagerCalls::FixedUpdate),
    WIRE_STEP(audioUpdate, &AudioManagerCalls::Update),
    WIRE_TABLE(PlayerServices, GetPlayerServices, audioSetPause, &AudioManagerCalls::SetPause),
    {"AudioFilterServices", "AudioFilterScriptServices()", [] { GetAudioFilterServices() = AudioFilterScriptServices(); }},
    WIRE_STEP(animationManagerUpdate, &AnimationManagerUpdateStep),
    WIRE_STEP(animatorFixedUpdateEvaluate, &AnimatorFixedUpdateEvaluateStep),
    WIRE_STEP(animatorFixedUpdateApply, &AnimatorFixedUpdateApplyStep),
    WIRE_STEP(animatorUpdateEvaluate, &AnimatorUpdateEvaluateStep),
    WIRE_STEP(animatorUpdateApply, &AnimatorUpdateApplyStep),
    // Meshes keep their vertices in the graphics device's buffers.
    WIRE(SetMeshDeviceCalls, GfxDeviceMeshCalls()),
    // Physics: meshes cook their collision shapes in the physics module's SDK; primitive capsules
    // take their height through it.
    WIRE(SetCollisionMeshSDKFunction, &GetPhysicsSDK),
    WIRE_TABLE(PrimitiveServices, GetPrimitiveServices, setCapsuleHeight, &SetCapsuleHeightOfPrimitive),
    WIRE(SetLocalBoundsFunction, &CalculateLocalAABB),
    // Text
    WIRE_STEP(textMeshGeneratorGarbageCollect, &TextMeshGenerator::GarbageCollect),
    WIRE(SetFlushTextCacheFunction, &TextMeshGenerator::Flush),
    WIRE(SetReloadTexturesFunction, &ReloadTexturesThenFonts),
    // Displays: the engine's display calls reach the shell's display manager.
    WIRE_TABLE(DisplayServices, GetDisplayServices, getSystemSize, &GetDisplaySystemSize),
    WIRE_TABLE(DisplayServices, GetDisplayServices, getRenderingBuffers, &GetDisplayRenderingBufferHandles),
    WIRE_TABLE(DisplayServices, GetDisplayServices, setRenderingResolution, &SetDisplayRenderingResolution),
    // Screen
    WIRE_TABLE(EngineInitializationSteps, GetEngineInitializationSteps, createScreenManager, &CreateScreenManagerStep),
    WIRE_TABLE(EngineInitializationSteps, GetEngineInitializationSteps, releaseScreenManager, &ReleaseScreenManager),
    WIRE(SetQualitySettingsServices, &GetScreenQualityServices()),
    WIRE_STEP(screenApplyPendingChanges, &ApplyScreenChanges),
    WIRE_TABLE(PlayerServices, GetPlayerServices, setDisplayLinkFrameRate, &SetDisplayLinkFrameRate),
    // Touches: the player's clean-up empties the touch table and the accelerometer queue.
    WIRE_TABLE(PlayerServices, GetPlayerServices, resetInputQueues, &ResetInputQueues),
    // The on-screen keyboard: a level load ends the request on screen.
    WIRE_TABLE(PlayerServices, GetPlayerServices, hideTouchKeyboard, &HideTouchKeyboard),
    // Legacy particles: every frame, and once more after each level load; a MeshFilter feeds the
    // mesh emitter beside it.
    WIRE_STEP(particleEmitterUpdateAll, &ParticleEmitter::UpdateAllEmitters),
    {"AddCleanupAfterLevelLoadFunction(ParticleEmitter::UpdateAllEmitters)", "&ParticleEmitter::UpdateAllEmitters",
     [] { AddCleanupAfterLevelLoadFunction(&ParticleEmitter::UpdateAllEmitters); }},
    WIRE(SetMeshEmitterMeshHook, &MeshParticleEmitter::SetMeshOfNeighbour),
    // Particle systems: prepared before LateUpdate, finished after the legacy particles; the
    // renderer refresh and the level load's post-processing wait for their jobs first.
    WIRE_STEP(particleSystemBeginUpdateAll, &ParticleSystem::BeginUpdateAll),
    WIRE_STEP(particleSystemEndUpdateAll, &ParticleSystem::EndUpdateAll),
    WIRE_STEP(particleSystemSyncJobs, &ParticleSystem::SyncJobs),
    WIRE(SetRendererRefreshSyncFunction, &ParticleSystem::SyncJobs),
    {"AddCleanupAfterLevelLoadFunction(ParticleSystem::UpdateAllAfterLevelLoad)", "&ParticleSystem::UpdateAllAfterLevelLoad",
     [] { AddCleanupAfterLevelLoadFunction(&ParticleSystem::UpdateAllAfterLevelLoad); }},
    // Particle system renderers: the systems find the renderer beside them and hand it their
    // bounds; the render loops batch runs of billboard renderers (mesh-mode ones draw alone).
    WIRE(SetParticleSystemRendererHooks, ParticleSystemRenderer::GetHooks()),
    {"BatchRenderer::SetBatchedDraw(kRendererParticleSystem)", "&ParticleSystemRenderer::RenderMultiple",
     [] {
         BatchRenderer::SetBatchedDraw(kRendererParticleSystem, &ParticleSystemRenderer::RenderMultiple,
                                       &ParticleSystemRenderer::MayBatch);
     }},
    // Immediate-mode GUI: queued input once a frame, a repaint after the cameras; each pass makes
    // the scripts' master event current first.
    WIRE_TABLE(EngineInitializationSteps, GetEngineInitializationSteps, initGUIManager, &InitGUIManager),
    WIRE_TABLE(EngineInitializationSteps, GetEngineInitializationSteps, cleanupGUIManager, &CleanupGUIManager),
    WIRE_STEP(guiSendQueuedEvents, &GUIManagerSendQueuedEvents),
    WIRE_STEP(guiLastEventUsed, &GUIManagerLastEventUsed),
    WIRE_STEP(guiRepaint, &GUIManagerRepaint),
    WIRE(SetMakeMasterEventCurrentFunction, &MakeScriptingMasterEventCurrent),
    // Software cursor: the player settings' default cursor becomes the current one; a profile with
    // a pointer keeps track of it inside the window and draws it over each frame. A pause by the
    // system and the quit let the cursor go.
    WIRE(SetDefaultCursorHook, &SetDefaultCursor),
    WIRE_STEP(updateCursorInsideWindow, &UpdateCursorInsideWindow, kCore, &ProfileDrawsCursor, "a profile with a pointer"),
    WIRE_STEP(drawSoftwareCursor, &DrawSoftwareCursor, kDevice, &ProfileDrawsCursor, "a profile with a pointer"),
    WIRE_TABLE(EngineInitializationSteps, GetEngineInitializationSteps, releaseCursorRecord, &ReleaseCursorRecord),
    WIRE_TABLE(PlayerServices, GetPlayerServices, screenSystemPause, &ScreenCursorAtSystemPause),
    WIRE_TABLE(PlayerServices, GetPlayerServices, screenReleaseCursor, &ReleaseScreenCursor),
    // Shell: movies and full-screen ads pause the engine through the shell's run loop.
    WIRE(SetMediaHost, ShellMediaHost(), kShell),
    // The splash's spinner turns while the first scene loads.
    WIRE(SetWaitingForLoadsHook, &TurnSplashSpinner, kShell),
    {"FullScreenAd::InstallEnginePause", "&SetShellEnginePaused",
     [] { GetFullScreenAd().InstallEnginePause(&SetShellEnginePaused); }, kShell},
};

// Declared hooks that this table leaves to others, each with the reason.
const EngineWiringEmptyHook kDeliberatelyEmpty[] = {
    {"SetProceduralMaterialCloneFunction", "procedural materials fill it at their class's set-up, inside their own library"},
    {"SetLightEffectsCalls", "the flare and halo managers of the same library fill it as they are made"},
    {"AnimationClip::SetAnimationClipChangedHook", "animations fill it at their class's set-up, inside the same library"},
    {"Prismal::SetTexEnvChangedCallback", "materials fill it once, as the first is made, with a function of their own library that lives as long as the process"},
    {"SetRenderingSurfaceHooks", "the platform graphics device fills it as it makes its surface and empties it as it destroys it, in every host that makes one"},
    {"SetLogPreprocessCallback", "the managed runtime fills it at its start and empties it at its clean-up"},
    {"SetAddGUIScriptFunction", "the GUI manager fills it for its life: the table's initGUIManager and cleanupGUIManager lines"},
    {"SetKeyboardShellHost", "the shell's input layer fills it with the keyboard it installs at start-up and empties it at quit"},
    {"SetConsoleOutputCallback", "main sets it before anything is printed, only when standard output is closed"},
    {"PlayerServices.queueFirstSceneLoad", "a test's replacement for the first scene's load; empty, the player queues the real one"},
    {"PrimitiveServices.setSharedMesh", "mesh filters fill it at their class's set-up, for the primitives of their own library's meshes"},
    {"PrimitiveServices.setMaterial", "mesh filters fill it at their class's set-up, beside the primitive's mesh"},
};


const Line* FindLine(const char* slot)
{
    for (const Line& line : kWiring)
        if (std::strcmp(line.slot, slot) == 0)
            return &line;
    return nullptr;
}
} // namespace

void InstallEngineWiring(unsigned parts)
{
    for (const Line& line : kWiring)
        if ((line.part & parts) && (!line.when || line.when()))
            line.install();
}

void RemoveEngineWiring()
{
    for (const Slot& slot : kSlots)
        slot.clear();
}

std::vector<EngineWiringSlot> ListEngineWiringSlots()
{
    std::vector<EngineWiringSlot> slots;
    for (const Slot& slot : kSlots)
    {
        const Line* line = FindLine(slot.name);
        const bool holds = !line || !line->when || line->when();
        slots.push_back(EngineWiringSlot{slot.name, line ? line->provider : nullptr, line ? line->condition : nullptr,
                                         holds, slot.isSet()});
    }
    return slots;
}

size_t CountEngineWiringLines()
{
    return sizeof(kWiring) / sizeof(kWiring[0]);
}

std::vector<EngineWiringEmptyHook> ListDeliberatelyEmptyHooks()
{
    return std::vector<EngineWiringEmptyHook>(std::begin(kDeliberatelyEmpty), std::end(kDeliberatelyEmpty));
}

std::vector<std::string> FindUnwiredDeclaredHooks()
{
    // A slot is the setter's name, or the setter's name and the argument it is filled for.
    auto isSlotOf = [](const char* slot, const std::string& hook) {
        const size_t length = hook.size();
        return std::strncmp(slot, hook.c_str(), length) == 0 && (slot[length] == '\0' || slot[length] == '(');
    };
    std::vector<std::string> unwired;
    std::set<std::string> seen;
    for (const HookDeclaration* declaration : ListDeclaredHooks())
    {
        const std::string hook = declaration->name;
        if (!seen.insert(hook).second)
            continue;
        bool wired = false;
        for (const Slot& slot : kSlots)
            if (isSlotOf(slot.name, hook) && FindLine(slot.name))
                wired = true;
        for (const EngineWiringEmptyHook& empty : kDeliberatelyEmpty)
            if (hook == empty.hook)
                wired = true;
        if (!wired)
            unwired.push_back(hook + " (declared in " + declaration->file + ")");
    }
    return unwired;
}
