#include "Classes/EngineWiring.h"

#include "Classes/AppController.h"
#include "Classes/DisplayManager.h"
#include "Classes/GraphicsFrameSteps.h"
#include "Classes/NativeMessageDelivery.h"
#include "Classes/NativeMessageScriptReceiver.h"
#include "Classes/RenderingFrameSteps.h"
#include "Classes/ScreenManager.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ShellSettings.h"
#include "External/prismal/Runtime/ShaderState.h"
#include "Platform/Shell/NativeMessageQueue.h"
#include "Platform/Shell/ScriptMessageHook.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderingLevelHook.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/DisplayServices.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptExecutionOrder.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Serialize/LevelRenderingHook.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Textures/Assets/TextureClasses.h"

#include <cstring>

// Not in this table: a module's own hooks that it fills when its class is set up and empties at its
// clean-up, because the module's own tests boot that class without this program and need them.
// Each pair sits in one function of the module:
//   RenderManager::PostInitializeClass / CleanupClass   camera steps, pixel-size, back-buffer and
//                                                        render-object queries, finishRendering
//   ShaderSystem::Install                                shader start steps, sRGB query, shader reload
//   TextureClasses::PostInitializeClass / CleanupClass   texture queries, upload step, pool steps,
//                                                        quality and super-size calls
//   AudioManager and AnimationManager class set-up       their frame steps
//   InitializePhysicsWithVersion                         the mesh collider's SDK, capsule heights
//   InstallIntegrateLoadedLevel, AppendPhysicsBindings   level integration, collisions to scripts
//   InstallMonoScriptingHost (at the runtime's start)    scripting host, liveness marker, the
//                                                        collection after a level load
//   MeshRenderer::PostInitializeClass / CleanupClass   the mesh data's device calls (upload,
//                                                        buffer release, fences) and the batch
//                                                        renderer's draw for mesh renderers
//   ProceduralMaterialSystem::CreateForTesting           its steps (the program never makes one)
// Hooks inside one library (the clip-changed hook of animations, the materials' texture-environment
// callback) are that library's business.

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
    TABLE_SLOT(ScreenshotServices, GetScreenshotServices, renderSuperSizeTile),
    TABLE_SLOT(ScreenshotServices, GetScreenshotServices, getWindowRect),
    TABLE_SLOT(ScreenshotServices, GetScreenshotServices, readPixels),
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
};

// ---- the wiring -----------------------------------------------------------------------------
// One line per slot: the slot, the provider the shipped program gives it.

struct Line
{
    const char* slot;
    const char* provider;
    void (*install)();
    unsigned part = kEngineWiringCore;
};

#define WIRE(setter, provider, ...) {#setter, #provider, [] { setter(provider); }, ##__VA_ARGS__}
#define WIRE_TABLE(table, accessor, field, provider, ...)                                                              \
    {#table "." #field, #provider, [] { accessor().field = provider; }, ##__VA_ARGS__}
#define WIRE_STEP(field, provider, ...) WIRE_TABLE(PlayerLoopSteps, GetPlayerLoopSteps, field, provider, ##__VA_ARGS__)
const unsigned kDevice = kEngineWiringGraphicsDevice;
const unsigned kManaged = kEngineWiringManagedRuntime;

const Line kWiring[] = {
    // Scripting: loaded script components wake (and queue their Start) in their scripts' order.
    WIRE(LoadedObjectActivationQueue::SetExecutionOrderFunction, &ScriptExecutionOrderOf),
    WIRE(SetRegisterInternalCallsCallback, &RegisterInternalCalls, kManaged),
    WIRE_TABLE(PlayerServices, GetPlayerServices, cleanupManagedRuntime, &CleanupMono, kManaged),
    WIRE(SetScriptMessageHook, &SendNativeMessageToScripts, kManaged),
    {"NativeMessageQueue::SetReceiver", "&ReceiveNativeMessage",
     [] { GetNativeMessageQueue().SetReceiver(&ReceiveNativeMessage, nullptr); }},
    WIRE_STEP(nativeMessageQueueDeliverAll, &DeliverAllNativeMessages),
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
    WIRE_TABLE(ScreenshotServices, GetScreenshotServices, renderSuperSizeTile, &RenderingFrameSteps::RenderSuperSizeTile),
    WIRE_TABLE(ScreenshotServices, GetScreenshotServices, getWindowRect, &GetMainWindowRect),
    WIRE_TABLE(ScreenshotServices, GetScreenshotServices, readPixels, &ReadFramePixels),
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
        if (line.part & parts)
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
        slots.push_back(EngineWiringSlot{slot.name, line ? line->provider : nullptr, slot.isSet()});
    }
    return slots;
}

size_t CountEngineWiringLines()
{
    return sizeof(kWiring) / sizeof(kWiring[0]);
}
