// The game's tap input on the desktop player, where it casts a ray every frame so that hovering
// highlights buttons: µs per TapInput.Update over a grid of 100 or 1,000 box-collider buttons with
// the pointer at the screen's centre, over the button there (the ray through the camera, the
// physics query, the button's component lookup and the states of every listed button). Beside
// it, Bullet's rayTest of the same ray on a collision world of the same boxes: the ratio shows
// what the script and the engine add to the ray itself.
#include "Benchmarks/ManagedExceptions.h"
#include "Game/GameAOT.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Tests/TestSupport/PhysicsSlots.h"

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
const float kSpacing = 1.5f;       // as TapInputScenes.Spacing
const float kCameraZ = -100.0f;    // as TapInputScenes.Make places its camera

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
        std::string error;
        MonoManager* manager = StartManagedRuntimeWithAssemblies(
            {MIREL_TAP_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelGame.dll", "MirelTapBench.dll"}, &RegisterInternalCalls},
            error);
        if (!manager || !manager->GetImage(kGameImage) || !manager->GetImage(kBenchImage))
            return static_cast<MonoManager*>(nullptr);
        // The time, input and physics managers in their slots beside the scripts' manager.
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        // The desktop player: the tap input casts its ray whether or not a button is held.
        DeviceProfile desktop;
        DeviceProfile::ForName("desktop", desktop);
        SetDeviceProfileForTests(desktop);
        RegisterScripts(manager->GetImage(kGameImage), manager->GetImage(0));
        RegisterScripts(manager->GetImage(kBenchImage), manager->GetImage(0));
        return manager;
    }();
    return engine;
}

MonoMethod* SceneMethod(MonoManager& manager, const char* method)
{
    MonoClass* found = mono_class_from_name(manager.GetImage(kBenchImage), "MirelBench", "TapInputScenes");
    return found ? mono_class_get_method_from_name(found, method, -1) : nullptr;
}

// Null when the call threw (or returned null).
MonoObject* Invoke(MonoMethod* method, void* self, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, self, arguments, &exception);
    return bench_managed::ReportThrown(exception, "a tap benchmark call") ? nullptr : result;
}

// Runs a method without a result; false, with the exception's text in `thrown`, when it threw.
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

// The scene of one size, kept while runs of that size follow, with the pointer at the centre of
// its camera's pixel rectangle.
MonoObject* TapInputOver(MonoManager& manager, int count)
{
    static int madeCount = -1;
    static uint32_t madeHandle = 0;
    if (madeHandle && madeCount == count)
        return mono_gchandle_get_target(madeHandle);
    if (madeHandle)
        mono_gchandle_free(madeHandle);
    madeHandle = 0;
    MonoMethod* make = SceneMethod(manager, "Make");
    MonoMethod* centreX = SceneMethod(manager, "CentreX");
    MonoMethod* centreY = SceneMethod(manager, "CentreY");
    void* arguments[] = {&count};
    MonoObject* tap = make && centreX && centreY ? Invoke(make, nullptr, arguments) : nullptr;
    if (!tap)
        return nullptr;
    madeCount = count;
    madeHandle = mono_gchandle_new(tap, true);
    void* tapArgument[] = {tap};
    MonoObject* x = Invoke(centreX, nullptr, tapArgument);
    MonoObject* y = Invoke(centreY, nullptr, tapArgument);
    if (!x || !y)
        return nullptr;
    GetInputManager().SetMousePosition(Vector2f(*static_cast<float*>(mono_object_unbox(x)), *static_cast<float*>(mono_object_unbox(y))));
    return tap;
}

// The grid of TapInputScenes.Make: `columns` to a row, the middle column and row at 0.
int Columns(int count)
{
    int columns = 1;
    while (columns * columns < count)
        ++columns;
    return columns;
}

void TapUpdateOnMirel(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    const int count = int(state.range(0));
    MonoObject* tap = manager ? TapInputOver(*manager, count) : nullptr;
    MonoClass* tapClass = manager ? mono_class_from_name(manager->GetImage(kGameImage), "", "TapInput") : nullptr;
    MonoMethod* update = tapClass ? mono_class_get_method_from_name(tapClass, "Update", 0) : nullptr;
    MonoMethod* hovered = manager ? SceneMethod(*manager, "Hovered") : nullptr;
    if (!tap || !update || !hovered)
    {
        state.SkipWithError("the tap input scene could not be made");
        return;
    }
    std::string thrown;
    for (auto _ : state)
        if (!Run(update, tap, thrown))
        {
            state.SkipWithError(("TapInput.Update threw " + thrown).c_str());
            return;
        }
    // The ray must have found the button under the pointer, and only that one shows it.
    const int columns = Columns(count);
    const std::string expected = "Button " + std::to_string(columns / 2 * columns + columns / 2);
    void* arguments[] = {tap};
    MonoObject* id = Invoke(hovered, nullptr, arguments);
    if (!id || ScriptingStringToCppString(reinterpret_cast<MonoString*>(id)) != expected)
        state.SkipWithError(("the pointer does not hover " + expected).c_str());
    state.SetItemsProcessed(state.iterations());
}

struct BulletButtonWorld
{
    explicit BulletButtonWorld(int count)
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration), shape(btVector3(0.5f, 0.5f, 0.5f))
    {
        const int columns = Columns(count);
        for (int i = 0; i < count; ++i)
        {
            objects.emplace_back(new btCollisionObject());
            objects.back()->setCollisionShape(&shape);
            const btVector3 at(float(i % columns - columns / 2) * kSpacing, float(i / columns - columns / 2) * kSpacing, 0.0f);
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }
    ~BulletButtonWorld()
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
    BulletButtonWorld bullet(int(state.range(0)));
    // The camera's ray through the screen's centre, as long as the engine casts it: the ray query has
    // no distance limit, and the physics layer ends an unlimited ray kUnlimitedRay along (a
    // shorter ray is cheaper for Bullet's convex cast, so it would compare less work), with the
    // convex cast the physics layer asks for.
    const btVector3 from(0.0f, 0.0f, kCameraZ), to(0.0f, 0.0f, kCameraZ + kUnlimitedRay);
    int hits = 0;
    for (auto _ : state)
    {
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        callback.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        bullet.world.rayTest(from, to, callback);
        hits += callback.hasHit() ? 1 : 0;
    }
    if (hits != int(state.iterations()))
        state.SkipWithError("the ray missed the button at the origin");
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(TapUpdateOnMirel)->Name("TapInputUpdate@mirel")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RayOnBullet)->Name("TapInputUpdate@bullet-ray")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
