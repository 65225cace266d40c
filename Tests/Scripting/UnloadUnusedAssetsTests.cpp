// Unused-asset collection over a scene of C# behaviours: which loaded assets and run-time objects
// survive (roots, hide flags, references of assets, script fields, statics and coroutine locals)
// and what the console reports.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingLivenessMarker.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace
{
// Kept at namespace scope because the console callback is a plain function with no user argument.
// Text accumulates until it is cleared, so a test that checks a second report has to clear it
// first.
std::string s_Console;
void CaptureConsole(int, const char* format, va_list arguments)
{
    // A message longer than 1023 characters is cut off here, still with its terminating zero.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, arguments);
    s_Console += text;
}

class UnloadUnusedAssetsTest : public ScriptSceneFixture
{
protected:
    // The first collection runs before the capture starts, so its own report cannot satisfy a
    // test's search of the console text.
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        // Objects of earlier tests in this process are none of these tests' business.
        UnloadUnusedAssets(true);
        s_Console.clear();
        SetConsoleOutputCallback(&CaptureConsole);
    }
    // The callback goes first, so that nothing the base class prints while tearing down is
    // captured.
    void TearDown() override
    {
        SetConsoleOutputCallback(nullptr);
        ScriptSceneFixture::TearDown();
    }

    // A persistent object stands for a loaded asset, any other for one made at run time. Nothing
    // else holds the result: a test either lets a collection unload it or destroys it itself.
    template<class T>
    T* New(bool persistent, int hideFlags = 0)
    {
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        object->SetIsPersistent(persistent);
        object->SetHideFlags(hideFlags);
        return object;
    }

    // Looks the object up by ID and never touches its memory, so it can be asked about an object
    // that has already been unloaded. Pointers to such objects must not be used for this.
    static bool Alive(int instanceID) { return FindObjectInIDMap(instanceID) != nullptr; }

    MonoClass* CollectorClass() { return TestScriptClass("CollectorScript"); }
    // Stores the object's managed wrapper in a static field of the script class, or clears the
    // field when the object is null. For a field of reference type Mono expects the reference
    // itself as the value, not the address of a variable holding it.
    void SetStatic(const char* name, Object* object)
    {
        MonoObject* wrapper = object ? GetScriptingWrapperForObject(object) : nullptr;
        MonoClassField* field = mono_class_get_field_from_name(CollectorClass(), name);
        mono_field_static_set_value(mono_class_vtable(mono_domain_get(), CollectorClass()), field, wrapper);
    }
};
} // namespace

// Eleven objects cover the rules in one collection. Hide flag 4 keeps an object whether it was
// loaded or made at run time, and a reference keeps its target only if the object holding it is
// itself kept. An empty run-time game object stays without any flag, while a scriptable object
// needs one.
TEST_F(UnloadUnusedAssetsTest, UnreachableAssetsGoWhileRootsHideFlagsAndTheirReferencesStay)
{
    struct Case
    {
        const char* label;
        int id;
        bool survives;
    };
    TextAsset* loose = New<TextAsset>(true);
    TextAsset* dontSave = New<TextAsset>(true, 4);
    TextAsset* runtimeLoose = New<TextAsset>(false);
    TextAsset* runtimeDontSave = New<TextAsset>(false, 4);
    // A kept asset keeps what it refers to; an unreferenced one goes with what it alone refers to
    // (loaded transforms of a prefab, linked through their child lists).
    Transform* keeper = New<Transform>(true, 4);
    Transform* kept = New<Transform>(true);
    keeper->GetChildrenInternal().push_back(Transform::TransformRef(kept));
    Transform* unused = New<Transform>(true);
    Transform* onlyFromUnused = New<Transform>(true);
    unused->GetChildrenInternal().push_back(Transform::TransformRef(onlyFromUnused));
    GameObject& emptyGameObject = NewGameObject("runtime, no components");
    MonoBehaviour* scriptable = New<MonoBehaviour>(false);
    MonoBehaviour* dontSaveScriptable = New<MonoBehaviour>(false, 4);
    // The IDs are read here, while every object still exists; after the collection five of the
    // pointers above dangle.
    const Case cases[] = {
        {"loaded and unreferenced", loose->GetInstanceID(), false},
        {"loaded, hide flag 4", dontSave->GetInstanceID(), true},
        {"run-time and unreferenced", runtimeLoose->GetInstanceID(), false},
        {"run-time, hide flag 4", runtimeDontSave->GetInstanceID(), true},
        {"referenced by a kept asset", kept->GetInstanceID(), true},
        {"unreferenced asset with a reference", unused->GetInstanceID(), false},
        {"referenced only by an unloaded asset", onlyFromUnused->GetInstanceID(), false},
        {"run-time game object", emptyGameObject.GetInstanceID(), true},
        {"run-time scriptable object", scriptable->GetInstanceID(), false},
        {"run-time scriptable object, hide flag 4", dontSaveScriptable->GetInstanceID(), true},
    };
    UnloadUnusedAssets(true);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(Alive(test.id), test.survives);
    }
    // The five are loose, runtimeLoose, unused, onlyFromUnused and scriptable. The count also
    // catches an extra object being unloaded that the table does not list.
    EXPECT_NE(s_Console.find("\nUnloading 5 unused Assets to reduce memory usage. Loaded Objects now: "), std::string::npos)
        << s_Console;
    EXPECT_NE(s_Console.find("MarkObjects: "), std::string::npos);

    s_Console.clear();
    // A second collection, this time without script references, finds nothing more to unload: the
    // survivors do not depend on the mode.
    UnloadUnusedAssets(false);
    EXPECT_NE(s_Console.find("\nUnloading 0 unused Assets"), std::string::npos) << s_Console;
    // The child link is cut before the transforms are destroyed one by one, so keeper no longer
    // refers to kept when it goes.
    keeper->GetChildrenInternal().clear();
    for (Object* object : {static_cast<Object*>(dontSave), static_cast<Object*>(runtimeDontSave), static_cast<Object*>(keeper),
                           static_cast<Object*>(kept), static_cast<Object*>(dontSaveScriptable)})
        DestroySingleObject(object);
}

TEST_F(UnloadUnusedAssetsTest, AnAssetInAScriptFieldSurvivesWithAndWithoutTheManagedWalk)
{
    GameObject& truck = NewGameObject("truck");
    MonoBehaviour* behaviour = AddScript(truck, "CollectorScript");
    ASSERT_NE(behaviour, nullptr);
    // Each pass creates its own pair of assets, because both are gone by its end: dropped after
    // the first collection and held after the second.
    for (bool includeScripts : {true, false})
    {
        SCOPED_TRACE(includeScripts ? "with script references" : "through the script-field transfer");
        TextAsset* held = New<TextAsset>(true);
        TextAsset* dropped = New<TextAsset>(true);
        MonoClassField* field = mono_class_get_field_from_name(CollectorClass(), "m_Asset");
        mono_field_set_value(behaviour->GetInstance(), field, GetScriptingWrapperForObject(held));
        // A wrapper alone (not stored anywhere the walk looks) keeps nothing.
        GetScriptingWrapperForObject(dropped);
        // IDs only from here: an unloaded asset's memory is gone.
        const int heldID = held->GetInstanceID(), droppedID = dropped->GetInstanceID();
        UnloadUnusedAssets(includeScripts);
        EXPECT_TRUE(Alive(heldID));
        EXPECT_FALSE(Alive(droppedID));
        EXPECT_TRUE(Alive(behaviour->GetInstanceID()));
        EXPECT_TRUE(Alive(behaviour->GetScriptPPtr().GetInstanceID())) << "the behaviour keeps its script";
        // Clearing the field takes away the only reference to held. That the next collection
        // unloads it shows that the field, and not the wrapper or anything else, kept it alive
        // before.
        mono_field_set_value(behaviour->GetInstance(), field, nullptr);
        UnloadUnusedAssets(includeScripts);
        EXPECT_FALSE(Alive(heldID));
    }
}

// The same two assets go through both modes in turn. The collection with script references has to
// run first, since the one without them unloads both.
TEST_F(UnloadUnusedAssetsTest, StaticFieldsAndSuspendedCoroutinesKeepAssetsOnlyWithScriptReferences)
{
    TextAsset* inStatic = New<TextAsset>(true);
    TextAsset* inCoroutine = New<TextAsset>(true);
    SetStatic("s_Static", inStatic);
    SetStatic("s_ForCoroutine", inCoroutine);
    GameObject& truck = NewGameObject("truck");
    MonoBehaviour* behaviour = AddScript(truck, "CollectorScript");
    ASSERT_NE(behaviour, nullptr);
    Frames(2); // Start runs, takes the asset into a local and waits
    // Guards the checks below: a coroutine that had already ended would have no local left to hold
    // the asset.
    ASSERT_GT(behaviour->GetCoroutineCount(), 0);

    UnloadUnusedAssets(true);
    EXPECT_TRUE(Alive(inStatic->GetInstanceID()));
    EXPECT_TRUE(Alive(inCoroutine->GetInstanceID()));

    // Read while both assets are still alive, as the next collection frees them.
    const int staticID = inStatic->GetInstanceID(), coroutineID = inCoroutine->GetInstanceID();
    UnloadUnusedAssets(false);
    EXPECT_FALSE(Alive(staticID));
    EXPECT_FALSE(Alive(coroutineID));
    // The static still holds the wrapper of an asset that is gone, so it is cleared rather than
    // left behind in the class.
    SetStatic("s_Static", nullptr);
}

// The scriptable object has no game object and no hide flag, so nothing keeps it, although it has
// a live managed instance.
TEST_F(UnloadUnusedAssetsTest, AnUnloadedScriptableObjectHearsOnDisableFirst)
{
    MonoBehaviour* scriptable = New<MonoBehaviour>(false);
    scriptable->SetScript(ScriptFor("CollectorScript"));
    ASSERT_NE(scriptable->GetInstance(), nullptr);
    // Set to zero only after the script is attached and its instance exists, so anything done to
    // the static during that step does not count towards the 1 expected below.
    WriteStaticInt(CollectorClass(), "s_Disabled", 0);
    const int id = scriptable->GetInstanceID();
    UnloadUnusedAssets(true);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(ReadStaticInt(CollectorClass(), "s_Disabled"), 1);
}

namespace
{
// Counts every attempt to load an object on demand.
class CountingPersistentManager : public ReferenceTablePersistentManager
{
public:
    // Returning null makes an attempted load visible in the counter without bringing a new object
    // into the collection.
    Object* ReadObject(int) override
    {
        ++reads;
        return nullptr;
    }
    Object* ReadObjectThreadSafe(int) override
    {
        ++reads;
        return nullptr;
    }
    // Never set back between passes, so the check in the second pass also covers the first.
    int reads = 0;
};
} // namespace

// Marking has to cope with an ID that has no object behind it: the reference is left alone instead
// of being resolved by a load. Both a run-time behaviour and a kept transform carry such an ID,
// and both modes are tried.
TEST_F(UnloadUnusedAssetsTest, MarkingNeverLoadsAReferencedObject)
{
    CountingPersistentManager files;
    const int notLoaded = 50002;
    // Gives the ID an entry in the reference table while no object with that ID exists, so
    // following the reference would mean asking for a load.
    files.Add(notLoaded, 1, 7);
    // A behaviour on a game object that is in a file but not loaded, and one that refers to it.
    MonoBehaviour* onUnloaded = New<MonoBehaviour>(false);
    // The ID alone makes this behaviour a root. An otherwise equal one without a game object is
    // unloaded in the first test of this fixture.
    onUnloaded->SetGameObjectInstanceIDInternal(notLoaded);
    Transform* prefab = New<Transform>(true, 4);
    prefab->SetGameObjectInstanceIDInternal(notLoaded);
    for (bool includeScripts : {true, false})
    {
        SCOPED_TRACE(includeScripts ? "with script references" : "without");
        UnloadUnusedAssets(includeScripts);
        EXPECT_EQ(files.reads, 0);
        EXPECT_TRUE(Alive(onUnloaded->GetInstanceID())) << "a behaviour with a game object is a root";
    }
    // Both IDs go back to 0 before prefab is destroyed, so neither object still names a game
    // object that was never loaded. The behaviour also stops being a root, which leaves it to a
    // later collection.
    onUnloaded->SetGameObjectInstanceIDInternal(0);
    prefab->SetGameObjectInstanceIDInternal(0);
    DestroySingleObject(prefab);
}
