// The level editor's hover cursor with a piece selected and the pointer resting on another piece
// of a 200-piece level: µs per LevelEditor.UpdateCursor, which casts the overlay camera's ray at
// the controls' layer, tests the selection's handles and rectangles, and casts the main camera's
// ray into the level. Beside it, Bullet's rayTest of the main ray on a collision world of the same
// boxes: the ratio shows what the two rays through the engine and the script add to one bare ray.
// And the save every edit pays: µs and managed bytes of capturing the edited kind and
// LevelEditor.SaveLevelText (the level text built and written by the level store) after one move
// of a decoration in a 200-piece level.
#include "Game/GameAOT.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Tests/TestSupport/PhysicsSlots.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <benchmark/benchmark.h>

#include <mono/metadata/tokentype.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const float kUnlimitedRay = 1e18f; // the physics layer's far point of a ray without a limit
const int kGameImage = 2, kBenchImage = 3;
const float kSpacing = 1.5f;      // as LevelEditorCursorScenes.Spacing
const float kCameraX = 20.0f;     // as LevelEditorCursorScenes.CameraX

void RegisterScripts(MonoImage* image, MonoImage* engine)
{
    MonoClass* behaviour = mono_class_from_name(engine, "MirelEngine", "MonoBehaviour");
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= types; ++row)
        if (MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row))
            if (klass != behaviour && mono_class_is_subclass_of(klass, behaviour, false))
                CreateMonoScriptForClass(klass);
}

MonoManager* StartEngine()
{
    static MonoManager* engine = []() -> MonoManager* {
        StartObjectModel();
        RegisterMirelEngineAOTModule();
        RegisterGameAOTModule();
        static ScopedManagedHostSlots managedHost;
        static ScopedPhysicsSlots physics;
        static ScopedRecordingGfxDevice device;   // the editor paints its frame textures at awake
        std::string error;
        MonoManager* manager = StartManagedRuntimeWithAssemblies(
            {MIREL_EDITOR_CURSOR_BENCH_DATA_DIR,
             {"MirelEngine.dll", "", "MirelGame.dll", "MirelEditorCursorBench.dll"},
             &RegisterInternalCalls},
            error);
        if (!manager || !manager->GetImage(kGameImage) || !manager->GetImage(kBenchImage))
            return static_cast<MonoManager*>(nullptr);
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        // The screen the GUI rectangles flip by, as large as the cameras' default window.
        ScreenManager* screen = new ScreenManager();
        screen->SetWidthAndHeight(128, 128);
        SetScreenManager(screen);
        // The pieces' tag and the one the hover compares with, as the project's tag table has them.
        RegisterTag(0, "Untagged");
        RegisterTag(20000, "Obstacle");
        RegisterTag(20001, "NotEditable");
        DeviceProfile desktop;
        DeviceProfile::ForName("desktop", desktop);
        SetDeviceProfileForTests(desktop);
        RegisterScripts(manager->GetImage(kGameImage), manager->GetImage(0));
        RegisterScripts(manager->GetImage(kBenchImage), manager->GetImage(0));
        return manager;
    }();
    return engine;
}

MonoMethod* SceneMethod(MonoManager& manager, const char* method, const char* scenes = "LevelEditorCursorScenes")
{
    MonoClass* found = mono_class_from_name(manager.GetImage(kBenchImage), "MirelBench", scenes);
    return found ? mono_class_get_method_from_name(found, method, -1) : nullptr;
}

// Null when the call threw (or returned null), with the exception's text in `thrown`.
MonoObject* Invoke(MonoMethod* method, void* self, void** arguments, std::string* thrown = nullptr)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, self, arguments, &exception);
    if (exception && thrown)
    {
        MonoString* text = mono_object_to_string(exception, nullptr);
        *thrown = text ? ScriptingStringToCppString(text) : "an exception";
    }
    return exception ? nullptr : result;
}

bool Run(MonoMethod* method, void* self, std::string& thrown)
{
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, self, nullptr, &exception);
    if (!exception)
        return true;
    MonoString* text = mono_object_to_string(exception, nullptr);
    thrown = text ? ScriptingStringToCppString(text) : "an exception";
    return false;
}

int Columns(int count)
{
    int columns = 1;
    while (columns * columns < count)
        ++columns;
    return columns;
}

void UpdateCursorOnMirel(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    const int count = int(state.range(0));
    MonoMethod* make = manager ? SceneMethod(*manager, "Make") : nullptr;
    MonoMethod* aim = manager ? SceneMethod(*manager, "Aim") : nullptr;
    MonoMethod* hovered = manager ? SceneMethod(*manager, "HoveredPiece") : nullptr;
    MonoClass* editorClass = manager ? mono_class_from_name(manager->GetImage(kGameImage), "", "LevelEditor") : nullptr;
    MonoMethod* update = editorClass ? mono_class_get_method_from_name(editorClass, "UpdateCursor", 0) : nullptr;
    void* countArgument[] = {const_cast<int*>(&count)};
    std::string thrown;
    MonoObject* editor = make && aim && hovered && update ? Invoke(make, nullptr, countArgument, &thrown) : nullptr;
    if (!editor)
    {
        state.SkipWithError(("the editor scene could not be made: " + thrown).c_str());
        return;
    }
    const uint32_t handle = mono_gchandle_new(editor, true);
    void* editorArgument[] = {editor};
    Invoke(aim, nullptr, editorArgument);
    for (auto _ : state)
        if (!Run(update, editor, thrown))
        {
            state.SkipWithError(("LevelEditor.UpdateCursor threw " + thrown).c_str());
            mono_gchandle_free(handle);
            return;
        }
    // The pointer rests on the piece at the origin: the middle of the grid.
    const int columns = Columns(count);
    const std::string expected = "Piece " + std::to_string(columns / 2 * columns + columns / 2);
    MonoObject* name = Invoke(hovered, nullptr, editorArgument);
    const std::string found = name ? ScriptingStringToCppString(reinterpret_cast<MonoString*>(name)) : "nothing";
    if (found != expected)
        state.SkipWithError(("the cursor does not rest on " + expected + " but on " + found).c_str());
    mono_gchandle_free(handle);
    state.SetItemsProcessed(state.iterations());
}

void SaveAfterEditOnMirel(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    const int count = int(state.range(0));
    MonoMethod* make = manager ? SceneMethod(*manager, "Make", "LevelEditorSaveScenes") : nullptr;
    MonoMethod* edit = manager ? SceneMethod(*manager, "Edit", "LevelEditorSaveScenes") : nullptr;
    MonoMethod* stored = manager ? SceneMethod(*manager, "StoredText", "LevelEditorSaveScenes") : nullptr;
    void* countArgument[] = {const_cast<int*>(&count)};
    std::string thrown;
    MonoObject* editor = make && edit && stored ? Invoke(make, nullptr, countArgument, &thrown) : nullptr;
    if (!editor)
    {
        state.SkipWithError(("the editor scene could not be made: " + thrown).c_str());
        return;
    }
    const uint32_t handle = mono_gchandle_new(editor, true);
    void* editorArgument[] = {editor};
    MonoString* before = reinterpret_cast<MonoString*>(Invoke(stored, nullptr, editorArgument));
    const std::string first = before ? ScriptingStringToCppString(before) : "";
    int one = 1;
    void* editArguments[] = {editor, &one};
    long long bytes = 0;
    for (auto _ : state)
    {
        MonoObject* result = Invoke(edit, nullptr, editArguments, &thrown);
        if (!result)
        {
            state.SkipWithError(("the edit threw " + thrown).c_str());
            mono_gchandle_free(handle);
            return;
        }
        bytes = *static_cast<long long*>(mono_object_unbox(result));
    }
    // An odd number of edits leaves the decoration moved: the store must hold another text.
    if (state.iterations() % 2 == 1)
    {
        MonoString* after = reinterpret_cast<MonoString*>(Invoke(stored, nullptr, editorArgument));
        if (!after || first.empty() || ScriptingStringToCppString(after) == first)
            state.SkipWithError("the edit did not reach the level store");
    }
    mono_gchandle_free(handle);
    state.counters["managed_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations());
}

struct BulletLevelWorld
{
    explicit BulletLevelWorld(int count)
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration), shape(btVector3(0.5f, 0.5f, 0.5f))
    {
        const int columns = Columns(count);
        for (int i = 0; i < count; ++i)
        {
            objects.emplace_back(new btCollisionObject());
            objects.back()->setCollisionShape(&shape);
            const btVector3 at(0.0f, float(i / columns - columns / 2) * kSpacing, float(i % columns - columns / 2) * kSpacing);
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }
    ~BulletLevelWorld()
    {
        for (std::unique_ptr<btCollisionObject>& object : objects)
            world.removeCollisionObject(object.get());
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    btBoxShape shape;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

void RayOnBullet(benchmark::State& state)
{
    BulletLevelWorld bullet(int(state.range(0)));
    // The main camera's ray through the screen's centre, as long as the engine casts it: the ray
    // query has no distance limit, and the physics layer ends an unlimited ray kUnlimitedRay along
    // (a shorter ray is cheaper for Bullet's convex cast, so it would compare less work), with the
    // convex cast the physics layer asks for.
    const btVector3 from(kCameraX, 0.0f, 0.0f), to(kCameraX - kUnlimitedRay, 0.0f, 0.0f);
    int hits = 0;
    for (auto _ : state)
    {
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        callback.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        bullet.world.rayTest(from, to, callback);
        hits += callback.hasHit() ? 1 : 0;
    }
    if (hits != int(state.iterations()))
        state.SkipWithError("the ray missed the piece at the origin");
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(UpdateCursorOnMirel)->Name("LevelEditorUpdateCursor@mirel")->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(RayOnBullet)->Name("LevelEditorUpdateCursor@bullet-ray")->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveAfterEditOnMirel)->Name("LevelEditorSaveLevelTextAfterAnEdit@mirel")->Arg(200)->Unit(benchmark::kMicrosecond);
