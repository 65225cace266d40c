// Managed wrappers of engine objects: creation on demand, the handle that keeps them in place
// across collections, and equality once the engine object is gone.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Creates engine objects, asks for their managed wrappers and checks the link between the two from
// both ends. The object holds a GC handle to its wrapper, while the wrapper holds the object's
// pointer and instance ID. Destroying the object clears the pointer but leaves the ID, and from
// then on the wrapper compares equal to null. An object is produced, reset and named here, in that
// order, and the test that asked for it must destroy it through DestroyObjectHighLevel.
GameObject* NewGameObject(const char* name)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    return gameObject;
}
}

TEST(ScriptingWrappers, AWrapperIsMadeOnceAndCarriesTheObjectsIdentity)
{
    GameObject* gameObject = NewGameObject("wrapped");
    MonoObject* wrapper = GetScriptingWrapperForObject(gameObject);
    ASSERT_NE(wrapper, nullptr);
    // Asking again gives the same managed object, so scripts can compare wrappers by reference
    // while the engine object lives.
    EXPECT_EQ(GetScriptingWrapperForObject(gameObject), wrapper);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), gameObject->GetInstanceID());
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), gameObject);
    EXPECT_EQ(ScriptingWrapperToObject(wrapper), gameObject);
    EXPECT_NE(gameObject->GetGCHandle(), 0u);
    // Closes the circle: wrapper to object through the cached pointer, and object to wrapper
    // through the handle.
    EXPECT_EQ(ScriptingGCHandleGetTarget(gameObject->GetGCHandle()), wrapper);

    // A second wrapper racing in loses: the object keeps the first one.
    MonoObject* late = InstantiateScriptingWrapperForClassID(1);
    // The return value is the wrapper to go on with, which need not be the one passed in.
    EXPECT_EQ(ConnectScriptingWrapperToObject(late, gameObject), wrapper);
    // The losing wrapper was never given an identity; its ID stays 0, so it refers to no object.
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(late), 0);
    DestroyObjectHighLevel(gameObject);
}

TEST(ScriptingWrappers, ThePinnedHandleKeepsTheWrapperInPlaceAcrossCollections)
{
    GameObject* gameObject = NewGameObject("pinned");
    MonoObject* wrapper = GetScriptingWrapperForObject(gameObject);
    const int instanceID = gameObject->GetInstanceID();
    // Churn the young generation so that an unpinned object would be moved or collected.
    for (int round = 0; round < 4; ++round)
    {
        // The strings are dropped at once, 80,000 over the four rounds, to fill the space where
        // new objects are placed.
        for (int i = 0; i < 20000; ++i)
            mono_string_new(mono_domain_get(), "churn the nursery");
        // Rounds 0 and 2 collect only the youngest generation, and rounds 1 and 3 the oldest as
        // well, so both kinds of collection run twice.
        mono_gc_collect(round % 2 ? mono_gc_max_generation() : 0);
    }
    // Compares the handle's target with the raw address taken before the collections; had the
    // wrapper moved, the two would differ.
    EXPECT_EQ(ScriptingGCHandleGetTarget(gameObject->GetGCHandle()), wrapper);
    EXPECT_EQ(gameObject->GetCachedScriptingObject(), FromMono(wrapper));
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), instanceID);
    DestroyObjectHighLevel(gameObject);
}

TEST(ScriptingWrappers, ADestroyedObjectsWrapperEqualsNullAndOtherDeadWrappers)
{
    GameObject* first = NewGameObject("first");
    GameObject* second = NewGameObject("second");
    GameObject* live = NewGameObject("live");
    MonoObject* firstWrapper = GetScriptingWrapperForObject(first);
    MonoObject* secondWrapper = GetScriptingWrapperForObject(second);
    MonoObject* liveWrapper = GetScriptingWrapperForObject(live);
    // Keep the wrappers reachable after their engine objects drop their handles.
    const uint32_t keepFirst = mono_gchandle_new(firstWrapper, true);
    const uint32_t keepSecond = mono_gchandle_new(secondWrapper, true);
    // Read now because the engine object can't be asked for its ID once it has been destroyed.
    const int firstID = first->GetInstanceID();

    // While both objects live, two wrappers are equal only if they stand for the same object, and
    // neither equals null.
    EXPECT_FALSE(CompareBaseObjects(firstWrapper, secondWrapper));
    EXPECT_TRUE(CompareBaseObjects(firstWrapper, firstWrapper));
    EXPECT_FALSE(CompareBaseObjects(firstWrapper, nullptr));

    DestroyObjectHighLevel(first);
    DestroyObjectHighLevel(second);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(firstWrapper), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(firstWrapper), firstID); // kept after destruction
    EXPECT_EQ(ScriptingWrapperToObject(firstWrapper), nullptr);

    struct Case
    {
        MonoObject* lhs;
        MonoObject* rhs;
        bool equal;
    };
    // A wrapper whose object is gone counts as null on either side, so two dead wrappers are equal
    // even though their IDs differ. A live one equals neither null nor a dead one.
    const Case cases[] = {
        {firstWrapper, nullptr, true},
        {nullptr, firstWrapper, true},
        {firstWrapper, secondWrapper, true},
        {firstWrapper, liveWrapper, false},
        {liveWrapper, nullptr, false},
        {nullptr, nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lhs << " vs " << c.rhs);
        EXPECT_EQ(CompareBaseObjects(c.lhs, c.rhs), c.equal);
    }
    // Freed only after the loop, because the table holds raw pointers that the collector doesn't
    // follow.
    mono_gchandle_free(keepFirst);
    mono_gchandle_free(keepSecond);
    DestroyObjectHighLevel(live);
}

TEST(ScriptingWrappers, NullAndUnwrappableObjectsGiveNull)
{
    EXPECT_EQ(GetScriptingWrapperForObject(nullptr), nullptr);
    EXPECT_EQ(ScriptingWrapperToObject(nullptr), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(nullptr), 0);
    EXPECT_EQ(InstanceIDToScriptingWrapper(0), nullptr);
    GameObject* gameObject = NewGameObject("by id");
    // C++ doesn't fix which argument is evaluated first, so either call may be the one that
    // creates the wrapper; the result is equal both ways.
    EXPECT_EQ(InstanceIDToScriptingWrapper(gameObject->GetInstanceID()), GetScriptingWrapperForObject(gameObject));
    DestroyObjectHighLevel(gameObject);
}
