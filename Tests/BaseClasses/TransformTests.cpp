// Transform: local pose, hierarchy and re-parenting, change notification, path lookup, repair
// after loading, the serialized fields, and the world-space values and cached matrices.
#include "Runtime/BaseClasses/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"
#include "Tests/TestSupport/FieldRecordingTransfer.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Used wherever a comparison names no tolerance. Inverse matrices and the deep chain, where
// rounding adds up over many products, pass 1e-3 instead.
const float kTolerance = 1e-4f;
const float kPi = 3.14159265f;

// The axis is normalised here, so callers can write simple directions such as (1, 2, 3). It must
// not be zero. Angles are given in degrees and converted to the radians that AxisAngleToQuaternion
// takes.
Quaternionf AxisRotation(float x, float y, float z, float degrees)
{
    return AxisAngleToQuaternion(Normalize(Vector3f(x, y, z)), degrees * kPi / 180.0f);
}

::testing::AssertionResult Near(const Vector3f& expected, const Vector3f& actual, float tolerance = kTolerance)
{
    // The test asks for success, not for failure: a NaN makes its comparison false and so ends in
    // the failure below.
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << "), got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

::testing::AssertionResult SameRotation(const Quaternionf& expected, const Quaternionf& actual)
{
    if (CompareRotationApproximately(expected, actual, kTolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
                                         << expected.w << "), got (" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ", " << actual.w << ")";
}

::testing::AssertionResult NearMatrix(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance = kTolerance)
{
    // The tolerance grows with the expected element once that exceeds 1: for 50 it is 0.005
    // instead of 0.0001. The negated comparison also reports a NaN in the actual matrix.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance * std::max(1.0f, std::fabs(expected[i]))))
            return ::testing::AssertionFailure() << "element " << i << ": expected " << expected[i] << ", got " << actual[i];
    return ::testing::AssertionSuccess();
}

// Built from the local getters alone, so the reference does not depend on the cached world
// matrices that it is used to check.
Matrix4x4f ReferenceTRS(const Transform& t)
{
    Matrix4x4f m;
    m.SetTRS(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
    return m;
}

// The reference local-to-world matrix: the math records' TRS matrices multiplied root first.
Matrix4x4f ComposedReference(const Transform& t)
{
    Matrix4x4f world = ReferenceTRS(t);
    for (const Transform* a = t.GetParent(); a; a = a->GetParent())
        world = ReferenceTRS(*a) * world;
    return world;
}

// Builds hierarchies of live GameObjects with transforms and destroys them afterwards.
class TransformTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Unlink first, so that destroying one GameObject never reaches another through its children.
        for (int id : m_Created)
        {
            // Objects are looked up by ID again, because a test may have destroyed one. The lookup
            // result and the transform are both checked before use.
            GameObject* gameObject = dynamic_pptr_cast<GameObject>(FindObjectInIDMap(id));
            Transform* t = gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
            if (t)
            {
                t->GetChildrenInternal().clear();
                t->SetParentInternal(nullptr);
            }
        }
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
            if (Object* object = FindObjectInIDMap(*it))
                DestroyObjectHighLevel(object);
        // The event list is shared between tests, and destroying the objects may add to it, so it
        // is emptied last.
        TestEvents().clear();
    }

    // The transform is produced, reset and attached before the GameObject is activated, so
    // activation already finds it in place. The ID is recorded for TearDown, which is why tests
    // create their objects through this helper.
    GameObject* MakeGameObject(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        Transform* t = static_cast<Transform*>(Object::Produce(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        t->Reset();
        gameObject->AddComponentInternal(t);
        gameObject->Activate();
        m_Created.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // A transform under parent (keeping its local values), with a local pose.
    Transform* Make(const char* name, Transform* parent = nullptr, const Vector3f& position = Vector3f(0, 0, 0),
                    const Quaternionf& rotation = Quaternionf::identity(), const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Transform* t = MakeGameObject(name)->QueryComponent<Transform>();
        if (parent)
        {
            // The second argument 0 keeps the local values instead of the world pose. The pose is
            // set after linking, so position, rotation and scale are relative to the parent.
            EXPECT_TRUE(t->SetParent(parent, 0));
        }
        t->SetLocalPosition(position);
        t->SetLocalRotation(rotation);
        t->SetLocalScale(scale);
        return t;
    }

    // A transform whose GameObject records the OnTransformChanged flags it receives.
    TestRecordingComponent* Listen(Transform& t, const char* label)
    {
        return AttachComponent<TestRecordingComponent>(*t.GetGameObject(), label);
    }

    // IDs instead of pointers, since an ID can still be looked up after its object is gone.
    std::vector<int> m_Created;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Local pose

TEST(TransformScaleType, ClassifiesTheLocalScale)
{
    struct Case
    {
        Vector3f scale;
        int type;
    };
    // The results are bits: 0 for unit scale, 1 for uniform, 2 for non-uniform, and 4 added when
    // the axes have an odd number of negative signs. So (-1, -1, 1) gives 2 and (-1, 1, 1) gives
    // 6. A negative scale never counts as uniform: (-2, -2, -2) is 6. A deviation of 0.00005 from
    // 1 still counts as unit, 0.0002 does not.
    const Case cases[] = {
        {{1, 1, 1}, 0},          {{1, 1, 1.00005f}, 0}, {{1, 1, 1.0002f}, 2},  {{-2, -2, -2}, 6},
        {{-1, -1, 1}, 2},        {{2, 2, 2}, 1},        {{0.5f, 0.5f, 0.5f}, 1}, {{2, -2, 2}, 6},
        {{1, -1, -1}, 2},        {{0, 0, 0}, 1},        {{3, 1, 1}, 2},         {{-1, 1, 1}, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << ", " << c.scale.y << ", " << c.scale.z);
        EXPECT_EQ(c.type, Transform::ClassifyScale(c.scale));
    }
}

TEST_F(TransformTest, LocalSettersStoreNormaliseAndClassify)
{
    Transform* t = Make("t");
    // A quaternion of length 2 is stored with length 1. One of length 0.000001 is too short to
    // give a direction and is replaced by the identity.
    t->SetLocalRotation(Quaternionf(0, 0, 2, 0));
    EXPECT_TRUE(SameRotation(Quaternionf(0, 0, 1, 0), t->GetLocalRotation()));
    t->SetLocalRotation(Quaternionf(0, 0, 0.000001f, 0));
    EXPECT_EQ(Quaternionf::identity(), t->GetLocalRotation());

    t->SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_EQ(2, t->GetScaleType());

    // Local Euler angles are in degrees, while EulerToQuaternion takes radians, hence the factor
    // for the expected value.
    t->SetLocalEulerAngles(Vector3f(10, 20, 30));
    EXPECT_TRUE(Near(Vector3f(10, 20, 30), t->GetLocalEulerAngles(), 1e-3f));
    EXPECT_TRUE(SameRotation(EulerToQuaternion(Vector3f(10, 20, 30) * (kPi / 180.0f)), t->GetLocalRotation()));
}

TEST_F(TransformTest, ResetRestoresTheIdentityPoseAndNotifies)
{
    Transform* t = Make("t", nullptr, Vector3f(1, 2, 3), AxisRotation(0, 1, 0, 40), Vector3f(2, 3, 4));
    TestRecordingComponent* listener = Listen(*t, "t");
    t->Reset();
    EXPECT_EQ(Vector3f(0, 0, 0), t->GetLocalPosition());
    EXPECT_EQ(Quaternionf::identity(), t->GetLocalRotation());
    EXPECT_EQ(Vector3f(1, 1, 1), t->GetLocalScale());
    EXPECT_EQ(0, t->GetScaleType());
    // 0x2B combines 0x20, the flag of a changed parent, with 0x0B, the value that a change of
    // scale sends.
    EXPECT_EQ(0x2B, listener->m_LastInt);
}

// ---------------------------------------------------------------------------------------------
// Hierarchy

TEST_F(TransformTest, HierarchyQueries)
{
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* b = Make("b", root);
    Transform* c = Make("c", root);
    Transform* leaf = Make("leaf", b);

    EXPECT_EQ(3, root->GetChildrenCount());
    EXPECT_EQ(b, root->GetChild(1));
    EXPECT_EQ(root, leaf->GetRoot());
    EXPECT_EQ(root, root->GetRoot());
    EXPECT_EQ(2, leaf->GetDepth());
    EXPECT_EQ(0, root->GetDepth());
    // A transform counts as a child of itself, and of any ancestor, not just its direct parent.
    // Null is accepted and gives false.
    EXPECT_TRUE(leaf->IsChildOf(leaf));
    EXPECT_TRUE(leaf->IsChildOf(root));
    EXPECT_FALSE(leaf->IsChildOf(a));
    EXPECT_FALSE(root->IsChildOf(leaf));
    EXPECT_FALSE(leaf->IsChildOf(nullptr));

    // The middle entry is searched, the last one popped.
    b->RemoveFromParent();
    // Removing the middle child closes the gap and keeps the order of the others, so indices after
    // it shift down by one.
    ASSERT_EQ(2, root->GetChildrenCount());
    EXPECT_EQ(a, root->GetChild(0));
    EXPECT_EQ(c, root->GetChild(1));
    c->RemoveFromParent();
    ASSERT_EQ(1, root->GetChildrenCount());
    EXPECT_EQ(a, root->GetChild(0));
    // Already unlisted: nothing happens.
    c->RemoveFromParent();
    EXPECT_EQ(1, root->GetChildrenCount());
}

TEST_F(TransformTest, SetParentRefusesCyclesAndChangesNothing)
{
    Transform* root = Make("root", nullptr, Vector3f(1, 0, 0));
    Transform* child = Make("child", root, Vector3f(0, 2, 0));
    Transform* grandchild = Make("grandchild", child, Vector3f(0, 0, 3));

    LogCapture log;
    // All three calls would close a loop: a transform under itself, under its grandchild, and
    // under its child with the local values kept. They are refused without a log message, unlike
    // the refusal during activation.
    EXPECT_FALSE(root->SetParent(root));
    EXPECT_FALSE(root->SetParent(grandchild));
    EXPECT_FALSE(child->SetParent(grandchild, 0));
    EXPECT_TRUE(log.NothingLogged());

    EXPECT_EQ(nullptr, root->GetParent());
    EXPECT_EQ(root, child->GetParent());
    EXPECT_EQ(1, root->GetChildrenCount());
    EXPECT_EQ(1, child->GetChildrenCount());
    // With no rotation or scale the world position is the sum of the three local ones, (1, 0, 0) +
    // (0, 2, 0) + (0, 0, 3). It would differ if a refused call had altered a link or a local
    // value.
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), grandchild->GetPosition()));
}

namespace
{
// The hook is a plain function that gets just the component, so the test hands it the two
// transforms and takes back the result through these variables. They must be set before the
// deactivation starts.
Transform* gMovedWhileActivating = nullptr;
Transform* gActivatingParent = nullptr;
bool gRefusedWhileActivating = false;

void TryToReparentDuringDeactivation(TestRecordingComponent&)
{
    gRefusedWhileActivating = !gMovedWhileActivating->SetParent(gActivatingParent);
}
} // namespace

TEST_F(TransformTest, SetParentIsRefusedWhileTheParentIsBeingActivated)
{
    gActivatingParent = Make("parent");
    gMovedWhileActivating = Make("moved");
    TestRecordingComponent* hook = Listen(*gActivatingParent, "parent");
    // The hook runs from inside Deactivate, at the moment when the parent's GameObject is between
    // its two states. A child added then could miss the change, so SetParent has to refuse it and
    // log one error.
    hook->m_OnDeactivate = &TryToReparentDuringDeactivation;

    LogCapture log;
    gActivatingParent->GetGameObject()->Deactivate(kDefaultDeactivate);
    EXPECT_TRUE(gRefusedWhileActivating);
    EXPECT_TRUE(log.ExactlyOneError("Cannot change GameObject hierarchy while activating or deactivating the parent."));
    EXPECT_EQ(nullptr, gMovedWhileActivating->GetParent());
    EXPECT_EQ(0, gActivatingParent->GetChildrenCount());
}

TEST_F(TransformTest, SetParentIsRefusedSilentlyOnceDestructionHasBegun)
{
    Transform* parent = Make("parent");
    Transform* child = Make("child");
    // This marks the GameObject as being destroyed but leaves the object alive, so both directions
    // can be tried: as the transform that moves and as the new parent.
    child->GetGameObject()->WillDestroyGameObject();
    LogCapture log;
    EXPECT_FALSE(child->SetParent(parent));
    EXPECT_FALSE(parent->SetParent(child));
    EXPECT_TRUE(log.NothingLogged());
    EXPECT_EQ(nullptr, child->GetParent());
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseUnderARotatedNonUniformlyScaledParent)
{
    // A parent turned about z with a non-uniform scale; the child's world rotation keeps the two
    // frames axis-aligned, so its world scale survives exactly.
    Transform* parent = Make("parent", nullptr, Vector3f(5, -1, 2), AxisRotation(0, 0, 1, 90), Vector3f(1, 3, 1));
    Transform* child = Make("child", nullptr, Vector3f(1, 2, 3), AxisRotation(1, 0, 0, 90), Vector3f(2, 1, 1));
    Vector3f position = child->GetPosition();
    Quaternionf rotation = child->GetRotation();
    Vector3f lossyScale = child->GetLossyScale();

    // SetParent keeps the world pose by default, so the local values must be recomputed. The world
    // offset (-4, 3, 1) is turned back by 90 degrees to (3, 4, 1) and divided by (1, 3, 1), which
    // gives the local position (3, 4/3, 1).
    ASSERT_TRUE(child->SetParent(parent));
    EXPECT_EQ(parent, child->GetParent());
    EXPECT_TRUE(Near(position, child->GetPosition()));
    EXPECT_TRUE(SameRotation(rotation, child->GetRotation()));
    EXPECT_TRUE(Near(lossyScale, child->GetLossyScale()));
    EXPECT_TRUE(NearMatrix(ComposedReference(*child), child->GetLocalToWorldMatrix()));

    // Under an arbitrary rotation position and rotation still hold (shear cannot be kept).
    Transform* tilted = Make("tilted", nullptr, Vector3f(-3, 4, 0), AxisRotation(1, 2, 3, 37), Vector3f(2, 0.5f, 1.5f));
    position = child->GetPosition();
    rotation = child->GetRotation();
    ASSERT_TRUE(child->SetParent(tilted));
    EXPECT_TRUE(Near(position, child->GetPosition()));
    EXPECT_TRUE(SameRotation(rotation, child->GetRotation()));

    // And back to the root.
    ASSERT_TRUE(child->SetParent(nullptr));
    EXPECT_EQ(nullptr, child->GetParent());
    EXPECT_EQ(0, tilted->GetChildrenCount());
    // A root has no parent frame, so its local position must equal the world position that was
    // kept.
    EXPECT_TRUE(Near(position, child->GetLocalPosition()));
}

TEST_F(TransformTest, ReparentingWithoutKeepingTheWorldPoseKeepsTheLocalValues)
{
    Transform* parent = Make("parent", nullptr, Vector3f(10, 0, 0), AxisRotation(0, 1, 0, 90), Vector3f(2, 2, 2));
    Transform* child = Make("child", nullptr, Vector3f(1, 0, 0));
    ASSERT_TRUE(child->SetParent(parent, 0));
    EXPECT_EQ(Vector3f(1, 0, 0), child->GetLocalPosition());
    // The local (1, 0, 0) is scaled to (2, 0, 0), turned about y to (0, 0, -2) and moved by (10,
    // 0, 0).
    EXPECT_TRUE(Near(Vector3f(10, 0, -2), child->GetPosition()));
}

// ---------------------------------------------------------------------------------------------
// Notification

TEST_F(TransformTest, ChangesReachEveryDescendantWithPlusOne)
{
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    Transform* grandchild = Make("grandchild", child);
    Transform* other = Make("other");
    TestRecordingComponent* childListener = Listen(*child, "child");
    TestRecordingComponent* grandchildListener = Listen(*grandchild, "grandchild");
    // The mask belongs to the transform whose own GameObject has a listener. The root keeps 0
    // although transforms below it listen.
    EXPECT_EQ(Transform::kSupportsTransformChanged, child->GetChangeMessageMask());
    EXPECT_EQ(0, root->GetChangeMessageMask());

    // Caches start out invalid, so they are filled first. Otherwise the checks for invalidation
    // would pass without any change having arrived.
    root->GetLocalToWorldMatrix();
    grandchild->GetLocalToWorldMatrix();
    other->GetLocalToWorldMatrix();
    for (Transform* t : {root, child, grandchild, other})
        t->SetHasChanged(false);

    struct Case
    {
        const char* what;
        void (*change)(Transform&);
        int childFlags;
    };
    const Case cases[] = {
        {"position", [](Transform& t) { t.SetLocalPosition(Vector3f(1, 2, 3)); }, 1},
        {"rotation", [](Transform& t) { t.SetLocalRotation(AxisRotation(0, 1, 0, 30)); }, 2},
        {"scale", [](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); }, 11},
        {"world rotation", [](Transform& t) { t.SetRotation(AxisRotation(1, 0, 0, 30)); }, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change(*child);
        EXPECT_EQ(c.childFlags, childListener->m_LastInt);
        // A rotation or scale of the parent also moves what hangs below it, so descendants get the
        // position flag 1 added by OR: 2 becomes 3, while 1 and 11 already contain it.
        EXPECT_EQ(c.childFlags | 1, grandchildListener->m_LastInt);
        EXPECT_TRUE(child->GetHasChanged());
        EXPECT_TRUE(grandchild->GetHasChanged());
        EXPECT_FALSE(child->IsWorldMatrixValid());
        EXPECT_FALSE(grandchild->IsWorldMatrixValid());
        // Changes travel downwards only. The parent and an unrelated root keep their flags and
        // their cached matrices.
        EXPECT_FALSE(root->GetHasChanged());
        EXPECT_TRUE(root->IsWorldMatrixValid());
        EXPECT_FALSE(other->GetHasChanged());
        // Fills the caches again, for the child too as an ancestor, so that the next case has
        // something to invalidate.
        grandchild->GetLocalToWorldMatrix();
    }
}

TEST_F(TransformTest, TheLastNotificationOfAReparentingCarriesTheParentFlag)
{
    Transform* oldParent = Make("old");
    Transform* newParent = Make("new", nullptr, Vector3f(1, 1, 1), AxisRotation(0, 0, 1, 45), Vector3f(1, 2, 3));
    Transform* moved = Make("moved", oldParent);
    Transform* below = Make("below", moved);
    TestRecordingComponent* movedListener = Listen(*moved, "moved");
    TestRecordingComponent* belowListener = Listen(*below, "below");

    ASSERT_TRUE(moved->SetParent(newParent));
    // The listener keeps just the last value it was sent. With the world pose kept, that is 0x20
    // alone for the moved transform, and 0x21 below it, where the position flag is added.
    EXPECT_EQ(0x20, movedListener->m_LastInt);
    EXPECT_EQ(0x21, belowListener->m_LastInt);

    ASSERT_TRUE(moved->SetParent(oldParent, 0));
    // Without keeping the pose, position, rotation and scale may all change in the world, so the
    // value is 0x2B. It already contains the position flag, so the child gets the same number.
    EXPECT_EQ(0x2B, movedListener->m_LastInt);
    EXPECT_EQ(0x2B, belowListener->m_LastInt);
}

TEST_F(TransformTest, ReparentingReevaluatesActivityDownTheSubtree)
{
    Transform* inactiveParent = Make("inactive");
    // The inactive parent does not touch the child's own setting: below it the child is inactive,
    // and it becomes active again as soon as it is a root.
    inactiveParent->GetGameObject()->Deactivate(kDefaultDeactivate);
    Transform* moved = Make("moved");
    Transform* below = Make("below", moved);
    Listen(*below, "below");
    ASSERT_TRUE(below->GetGameObject()->IsActive());
    TestEvents().clear();

    ASSERT_TRUE(moved->SetParent(inactiveParent));
    EXPECT_FALSE(moved->GetGameObject()->IsActive());
    EXPECT_FALSE(below->GetGameObject()->IsActive());
    // Exactly one message: a subtree that was walked twice would tell the component twice.
    EXPECT_EQ(1, std::count(TestEvents().begin(), TestEvents().end(), "deactivate 0 below"));

    ASSERT_TRUE(moved->SetParent(nullptr));
    EXPECT_TRUE(moved->GetGameObject()->IsActive());
    EXPECT_TRUE(below->GetGameObject()->IsActive());
}

TEST_F(TransformTest, RemovingTheLastListenerStopsTheMessages)
{
    Transform* t = Make("t");
    TestRecordingComponent* listener = Listen(*t, "t");
    EXPECT_EQ(8, t->GetChangeMessageMask());
    GameObject* gameObject = t->GetGameObject();
    // Removing the component has to recompute the mask, or the transform would go on sending
    // messages that nobody receives. The removed component no longer belongs to the GameObject, so
    // the test destroys it itself at the end.
    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(listener));
    EXPECT_EQ(0, t->GetChangeMessageMask());
    TestEvents().clear();
    t->SetLocalPosition(Vector3f(4, 5, 6));
    EXPECT_TRUE(TestEvents().empty());
    DestroySingleObject(listener);
}

TEST_F(TransformTest, BroadcastReachesParentsBeforeChildrenInOrder)
{
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* a1 = Make("a1", a);
    Transform* b = Make("b", root);
    // The listeners are attached in an order unlike that of the tree, so the expected sequence can
    // come only from the walk: a parent, then the whole subtree of its first child, then the next
    // child.
    for (Transform* t : {b, a1, root, a})
        Listen(*t, t->GetName());
    // Attaching and activating components may have recorded events, so the list is emptied right
    // before the broadcast.
    TestEvents().clear();
    MessageData data;
    data.SetInt(7);
    root->BroadcastMessageAny(kOnTransformChanged, data);
    EXPECT_EQ((std::vector<std::string>{"transform root", "transform a", "transform a1", "transform b"}), TestEvents());
}

// ---------------------------------------------------------------------------------------------
// Path lookup

TEST_F(TransformTest, FindWalksSegmentsAndTriesLaterSiblingsOfTheSameName)
{
    Transform* root = Make("root");
    // The first "a" has a child "bb" but no "b". So "a/b" is found just when the search returns
    // from the first "a" and tries the second, and "b" must not match as the beginning of "bb".
    Transform* firstA = Make("a", root);
    Transform* secondA = Make("a", root);
    Transform* b = Make("b", secondA);
    Transform* unnamed = Make("", b);
    Make("bb", firstA);

    EXPECT_EQ(firstA, root->Find("a"));
    EXPECT_EQ(b, root->Find("a/b"));
    // A slash at the end asks for one more segment, the empty one, and the child without a name
    // matches it.
    EXPECT_EQ(unnamed, root->Find("a/b/"));
    EXPECT_EQ(nullptr, root->Find("a/c"));
    EXPECT_EQ(nullptr, root->Find("A"));
    EXPECT_EQ(nullptr, root->Find("a/b/c"));
    EXPECT_EQ(nullptr, root->Find(nullptr));

    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // ".." steps to the parent and gives null at a root. Only the exact segment does so: ".a" and
    // "..a" are looked up as ordinary names. After stepping up, the search still tries all
    // siblings, so "../a/b" from the first "a" reaches the "b" below the second.
    const Case parentCases[] = {
        {root, "..", nullptr},        {root, "../a", nullptr},     {b, "..", secondA},
        {b, "../..", root},           {b, "../../a/b", b},          {firstA, "../a/b", b},
        {b, "../b", b},               {root, ".a", nullptr},        {root, "..a", nullptr},
    };
    for (const Case& c : parentCases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.expected, c.from->Find(c.path));
    }
}

TEST_F(TransformTest, FindGivesUpBeyond2000NestedLevels)
{
    Transform* root = Make("root");
    Transform* t = root;
    std::string path;
    // Pass i adds segment i + 1, so i == 1998 tests a path of 1999 segments, while the complete
    // path has 2001 and goes beyond the limit on nested calls.
    for (int i = 0; i < 2001; ++i)
    {
        t = Make("n", t);
        path += i == 0 ? "n" : "/n";
        if (i == 1998)
        {
            EXPECT_EQ(t, root->Find(path.c_str())); // 1999 segments: 2000 nested calls at most
        }
    }
    EXPECT_EQ(nullptr, root->Find(path.c_str()));
    EXPECT_EQ(t, t->GetParent()->Find("n")); // the counter is back to zero afterwards
}

TEST_F(TransformTest, FindGameObjectByPathMatchesWholeNamesAmongActiveObjects)
{
    // The nested Cube is created before the root Cube, and it holds a child "2" but no "Part". The
    // order decides which Cube a plain name finds first, and the children show whether the search
    // moves on to the other one.
    Transform* holder = Make("Holder");
    Transform* nestedCube = Make("Cube", holder);
    Make("2", nestedCube);
    Transform* cube = Make("Cube");
    Transform* part = Make("Part", cube);

    // The path must not be matched against "Cube" and "2" joined without a slash.
    EXPECT_EQ(nullptr, FindGameObjectByPath("Cube2"));
    // A leading slash restricts the first segment to roots, so the nested Cube is skipped although
    // it comes first.
    EXPECT_EQ(cube, FindGameObjectByPath("/Cube"));
    EXPECT_EQ(nestedCube, FindGameObjectByPath("Cube")); // the first active one named Cube
    EXPECT_EQ(nestedCube, FindGameObjectByPath("Holder/Cube"));
    // The first Cube has no Part, so the search must go on to the next object with that name
    // instead of giving up.
    EXPECT_EQ(part, FindGameObjectByPath("Cube/Part"));
    EXPECT_EQ(part, FindGameObjectByPath("/Cube/Part"));
    // Here a slash at the end is ignored, unlike in Transform::Find, where it asks for a child
    // with an empty name.
    EXPECT_EQ(cube, FindGameObjectByPath("/Cube/"));
    EXPECT_EQ(nullptr, FindGameObjectByPath("/Holder/Part"));
    EXPECT_EQ(nullptr, FindGameObjectByPath(""));
    EXPECT_EQ(nullptr, FindGameObjectByPath("/"));
    EXPECT_EQ(nullptr, FindGameObjectByPath(nullptr));
    // A path with a leading slash makes Find leave its own subtree and search the roots, so the
    // transform it is called on does not matter.
    EXPECT_EQ(holder, cube->Find("/Holder"));

    // Tagged objects are searched first; inactive ones are not found.
    Transform* tagged = Make("Cube");
    tagged->GetGameObject()->SetTag(5);
    EXPECT_EQ(tagged, FindGameObjectByPath("Cube"));
    tagged->GetGameObject()->Deactivate(kDefaultDeactivate);
    EXPECT_EQ(nestedCube, FindGameObjectByPath("Cube"));
    cube->GetGameObject()->Deactivate(kDefaultDeactivate);
    // Both roots named Cube are inactive now, and the Cube that is still active is not a root.
    EXPECT_EQ(nullptr, FindGameObjectByPath("/Cube"));
}

// ---------------------------------------------------------------------------------------------
// Repair after loading and serialized form

TEST_F(TransformTest, CheckConsistencyZeroesNonFiniteValuesAndRepairsLinks)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Transform* parent = Make("parent");
    Transform* t = Make("t");
    Transform* stranger = Make("stranger");
    Transform* foster = Make("foster");
    Transform* adopted = Make("adopted", foster);

    FieldRecordingTransfer writer;
    // Recording an intact transform first gives a valid list of fields, in which the test then
    // damages chosen values.
    t->Transfer(writer);
    std::vector<RecordedField> fields = writer.Fields();
    // The components of a vector or quaternion follow its own record directly, so component 1 of
    // "m_LocalPosition" is its y, two records after the group. The group name has to be present in
    // the list.
    auto set = [&fields](const char* group, int component, float value) {
        int depth0 = -1;
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name == group)
                depth0 = int(i);
        fields[size_t(depth0 + 1 + component)].number = value;
    };
    set("m_LocalPosition", 1, nan);
    set("m_LocalScale", 2, -inf);
    // A quaternion of four zeros has no direction to normalise, so the check must replace it by
    // the identity.
    for (int i = 0; i < 4; ++i)
        set("m_LocalRotation", i, 0.0f);
    // The three children stand for three cases: an ID with no object behind it, a transform that
    // belongs to another parent, and one that will name t as its parent.
    for (RecordedField& field : fields)
    {
        if (field.name == "m_Father")
            field.ids = {parent->GetInstanceID()};
        if (field.name == "m_Children")
            field.ids = {-99998, adopted->GetInstanceID(), stranger->GetInstanceID()};
    }
    FieldRecordingTransfer reader = FieldRecordingTransfer::Reader(fields);
    t->Transfer(reader);
    ASSERT_TRUE(reader.Mismatches().empty());
    // The stranger names t as its parent, so it stays; the adopted one has another parent.
    stranger->SetParentInternal(t);

    LogCapture log;
    t->CheckConsistency();
    // Just the y component was NaN, and it is set to 0 on its own. The others were 0 already.
    EXPECT_EQ(Vector3f(0, 0, 0), t->GetLocalPosition());
    EXPECT_EQ(0.0f, t->GetLocalScale().z);
    EXPECT_FALSE(std::signbit(t->GetLocalScale().z) && t->GetLocalScale().z != 0.0f);
    EXPECT_EQ(Quaternionf::identity(), t->GetLocalRotation());
    EXPECT_EQ(parent, t->GetParent());
    // The parent did not list t, but t names it as its father, so the check adds the missing
    // entry. The child's link decides, and the list of children follows it.
    ASSERT_EQ(1, parent->GetChildrenCount());
    EXPECT_EQ(t, parent->GetChild(0));
    ASSERT_EQ(1, t->GetChildrenCount());
    EXPECT_EQ(stranger, t->GetChild(0));
    // The two errors are those for the dropped children. Repairing the numbers and adding the
    // entry to the parent are not logged.
    EXPECT_EQ(2u, log.Count());
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "CheckConsistency: Transform child can't be loaded"));
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "CheckConsistency: Transform child has another parent"));
    // Dropping a child from the wrong list must leave the child's own link to its real parent
    // alone.
    EXPECT_EQ(foster, adopted->GetParent());
}

TEST_F(TransformTest, CheckConsistencyCutsLoopsOfParentsFromDamagedFiles)
{
    struct Case
    {
        const char* what;
        int loopLength;    // transforms in the loop of parents
        bool checkedOnLoop; // the checked transform is one of them (else it hangs below the loop)
    };
    const Case cases[] = {{"own parent", 1, true}, {"two", 2, true}, {"three", 3, true}, {"below a loop", 2, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Transform*> loop;
        for (int i = 0; i < c.loopLength; ++i)
            loop.push_back(Make("loop"));
        for (int i = 0; i < c.loopLength; ++i)
        {
            // Transform i gets i + 1 as its parent, and the last one gets the first. With a length
            // of 1 the transform becomes its own parent. The child lists are filled to match, so
            // the loop is the only damage.
            Transform* parent = loop[size_t((i + 1) % c.loopLength)];
            loop[size_t(i)]->SetParentInternal(parent);
            parent->GetChildrenInternal().push_back(Transform::TransformRef(loop[size_t(i)]));
        }
        Transform* checked = loop[0];
        if (!c.checkedOnLoop)
        {
            checked = Make("below");
            checked->SetParentInternal(loop[0]);
            loop[0]->GetChildrenInternal().push_back(Transform::TransformRef(checked));
        }

        LogCapture log;
        // The check has to notice the loop while walking up and end after a bounded number of
        // steps, also when the checked transform hangs below the loop and is never met again.
        checked->CheckConsistency();
        EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "CheckConsistency: Transform is its own ancestor. Making it a root"));
        // Every walk up ends at a root now, and the children mirror the parents.
        Transform* root = checked->GetRoot();
        EXPECT_EQ(nullptr, root->GetParent());
        // A checked transform that lies on the loop is the one that is cut free, so it must be the
        // root afterwards.
        if (c.checkedOnLoop)
        {
            EXPECT_EQ(checked, root);
        }
        for (Transform* t : loop)
            for (int i = 0; i < t->GetChildrenCount(); ++i)
                EXPECT_EQ(t, t->GetChild(i)->GetParent());
        int deepest = 0;
        for (Transform* t : loop)
            deepest = std::max(deepest, t->GetDepth());
        // Cutting one link turns a loop of n transforms into a chain with depths 0 to n - 1. With
        // three transforms the deepest is at 2.
        EXPECT_EQ(c.loopLength - 1, deepest);
        if (c.checkedOnLoop)
        {
            EXPECT_EQ(0, checked->GetDepth());
        }
        else
        {
            // Which link of the loop was cut is left open, so the depth below it can be anything
            // from 1, under the new root, to the length of the loop.
            EXPECT_GE(checked->GetDepth(), 1);
            EXPECT_LE(checked->GetDepth(), c.loopLength);
        }
        // The notification visits all descendants, so it would not come to an end if a loop were
        // left in the child lists.
        root->SendTransformChanged(Transform::kPositionChanged);
    }
}

TEST_F(TransformTest, CheckConsistencyDropsListedChildrenThatNameNoParent)
{
    Transform* t = Make("t");
    Transform* orphan = Make("orphan");
    // The first entry has no parent at all, and the second is the transform itself. Both fail the
    // same rule, that a listed child must name this transform as its parent.
    t->GetChildrenInternal().push_back(Transform::TransformRef(orphan));
    t->GetChildrenInternal().push_back(Transform::TransformRef(t));

    LogCapture log;
    t->CheckConsistency();
    EXPECT_EQ(0, t->GetChildrenCount());
    EXPECT_EQ(2u, log.CountMatching(kLogTypeError, "CheckConsistency: Transform child has another parent"));
    // With itself still in its list, the transform would notify itself over and over.
    t->SendTransformChanged(Transform::kPositionChanged);
}

TEST_F(TransformTest, TransferVisitsThePoseThenChildrenAndFatherUnlessCloning)
{
    Transform* parent = Make("parent");
    Transform* t = Make("t", parent, Vector3f(1, 2, 3), AxisRotation(0, 1, 0, 90), Vector3f(2, 2, 2));
    Transform* child = Make("child", t);

    FieldRecordingTransfer writer;
    t->Transfer(writer);
    // The order is part of the stored form. The components checked next belong to the rotation (x,
    // y, z, w), then the position and the scale.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale", "m_Children",
                                        "m_Father"}),
              writer.NamesAtDepth(0));
    EXPECT_EQ((std::vector<std::string>{"x", "y", "z", "w", "x", "y", "z", "x", "y", "z"}), writer.NamesAtDepth(1));
    for (const char* pose : {"m_LocalRotation", "m_LocalPosition", "m_LocalScale"})
        EXPECT_EQ(0x800 | 0x200000, writer.Find(pose)->metaFlags) << pose;
    EXPECT_EQ(0x10041, writer.Find("m_Children")->metaFlags);
    EXPECT_EQ(0x10001, writer.Find("m_Father")->metaFlags);
    EXPECT_EQ(std::vector<int>{child->GetInstanceID()}, writer.Find("m_Children")->ids);
    EXPECT_EQ(std::vector<int>{parent->GetInstanceID()}, writer.Find("m_Father")->ids);
    EXPECT_EQ(std::vector<int>{t->GetGameObject()->GetInstanceID()}, writer.Find("m_GameObject")->ids);

    FieldRecordingTransfer cloning(FieldRecordingTransfer::kWrite, TransferOptionCloning);
    // With the cloning option the links to the GameObject, the children and the father are left
    // out, so that Transfer carries the pose alone.
    t->Transfer(cloning);
    EXPECT_EQ((std::vector<std::string>{"m_LocalRotation", "m_LocalPosition", "m_LocalScale"}), cloning.NamesAtDepth(0));

    // Reading restores the pose, classifies the scale and leaves the links tagged until used.
    Transform* copy = Make("copy");
    FieldRecordingTransfer reader = FieldRecordingTransfer::Reader(writer.Fields());
    copy->Transfer(reader);
    ASSERT_TRUE(reader.Mismatches().empty());
    EXPECT_EQ(t->GetLocalPosition(), copy->GetLocalPosition());
    EXPECT_EQ(t->GetLocalRotation(), copy->GetLocalRotation());
    // The scale type is not among the stored fields, so reading has to derive it again from the
    // scale (2, 2, 2).
    EXPECT_EQ(1, copy->GetScaleType());
    ASSERT_EQ(1, copy->GetChildrenCount());
    // A tagged reference holds just an ID. The first access through GetChild resolves it to the
    // object and stores the pointer, which is why the tag is gone afterwards.
    EXPECT_TRUE(copy->GetChildrenInternal()[0].IsTagged());
    EXPECT_EQ(child, copy->GetChild(0));
    EXPECT_FALSE(copy->GetChildrenInternal()[0].IsTagged());
    EXPECT_EQ(parent, copy->GetParent());
    // The copy names a child and a father that still belong to t. Its links are cut so that
    // nothing reaches them through the copy.
    copy->GetChildrenInternal().clear();
    copy->SetParentInternal(nullptr);
}

TEST_F(TransformTest, RemappingPassesChildrenThenFatherAndStoresTheResultsTagged)
{
    Transform* parent = Make("parent");
    Transform* t = Make("t", parent);
    Transform* child = Make("child", t);
    Transform* replacement = Make("replacement");

    std::vector<int> seen;
    FieldRecordingTransfer remapper = FieldRecordingTransfer::Remapper(
        [&](int id) {
            seen.push_back(id);
            // One ID is exchanged and the others come back unchanged, so the checks below can tell
            // a stored result from an old link that was never rewritten.
            return id == child->GetInstanceID() ? replacement->GetInstanceID() : id;
        },
        true);
    t->Transfer(remapper);
    EXPECT_EQ((std::vector<int>{t->GetGameObject()->GetInstanceID(), child->GetInstanceID(), parent->GetInstanceID()}), seen);
    // Remapping may run before the new object can be used, so the result is kept as a tagged ID
    // and resolved at the first access.
    ASSERT_TRUE(t->GetChildrenInternal()[0].IsTagged());
    EXPECT_EQ(replacement->GetInstanceID(), t->GetChildrenInternal()[0].GetInstanceID());
    EXPECT_EQ(replacement, t->GetChild(0));
    EXPECT_EQ(parent, t->GetParent());
}

// ---------------------------------------------------------------------------------------------
// World space

TEST_F(TransformTest, WorldValuesMatchTheComposedLocalMatrices)
{
    // The chain mixes a non-uniform, a uniform, a unit and a mirrored scale, so that the world
    // values are checked against each kind of step.
    Transform* a = Make("a", nullptr, Vector3f(1, -2, 3), AxisRotation(1, 1, 0, 30), Vector3f(2, 1, 0.5f));
    Transform* b = Make("b", a, Vector3f(0.5f, 4, -1), AxisRotation(0, 1, 2, -75), Vector3f(1.5f, 1.5f, 1.5f));
    Transform* c = Make("c", b, Vector3f(-3, 0, 2), AxisRotation(3, -1, 1, 120), Vector3f(1, 1, 1));
    Transform* d = Make("d", c, Vector3f(2, 2, 2), AxisRotation(0, 0, 1, 10), Vector3f(-1, 2, 1));

    // The deepest transform comes first and fills the caches of its ancestors, so the later passes
    // also check matrices that were stored on the way.
    for (Transform* t : {d, a, c, b})
    {
        SCOPED_TRACE(t->GetName());
        Matrix4x4f reference = ComposedReference(*t);
        Matrix4x4f world;
        t->CalculateTransformMatrix(world);
        EXPECT_TRUE(NearMatrix(reference, world));
        EXPECT_TRUE(t->IsWorldMatrixValid());
        EXPECT_TRUE(NearMatrix(reference, t->GetLocalToWorldMatrix())); // from the cache

        EXPECT_TRUE(Near(reference.GetPosition(), t->GetPosition()));
        Vector3f point(0.25f, -1.5f, 2.0f);
        // Points go through the full chain with scale and translation. Directions, further down,
        // are turned by the world rotation alone and keep their length.
        EXPECT_TRUE(Near(reference.MultiplyPoint3(point), t->TransformPoint(point)));
        EXPECT_TRUE(Near(point, t->InverseTransformPoint(t->TransformPoint(point))));

        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::Invert(reference, inverse));
        // The reference comes from a general matrix inversion, which loses more precision, hence
        // the wider tolerance.
        EXPECT_TRUE(NearMatrix(inverse, t->GetWorldToLocalMatrix(), 1e-3f));

        Matrix3x3f rotation;
        QuaternionToMatrix3x3(t->GetRotation(), rotation);
        Vector3f direction(0, 0, 1);
        EXPECT_TRUE(Near(rotation.MultiplyVector3(direction), t->TransformDirection(direction)));
        EXPECT_TRUE(Near(direction, t->InverseTransformDirection(t->TransformDirection(direction))));

        Vector3f position;
        Quaternionf q;
        t->GetPositionAndRotation(position, q);
        EXPECT_TRUE(Near(t->GetPosition(), position));
        EXPECT_TRUE(SameRotation(t->GetRotation(), q));
        Matrix4x4f rigid;
        rigid.SetTR(position, q);
        // The matrices without scale are built from the world position and rotation alone, in both
        // directions, whatever scales lie in the chain.
        EXPECT_TRUE(NearMatrix(rigid, t->GetLocalToWorldMatrixNoScale()));
        Matrix4x4f rigidInverse;
        rigidInverse.SetTRInverse(position, q);
        EXPECT_TRUE(NearMatrix(rigidInverse, t->GetWorldToLocalMatrixNoScale()));
    }

    // A change high up invalidates the caches below, and the next query sees the new pose.
    a->SetLocalPosition(Vector3f(9, 9, 9));
    EXPECT_FALSE(d->IsWorldMatrixValid());
    EXPECT_TRUE(NearMatrix(ComposedReference(*d), d->GetLocalToWorldMatrix()));
}

TEST_F(TransformTest, ChildOfAScaledRotatedParent)
{
    Transform* parent = Make("parent", nullptr, Vector3f(3, 4, 5), AxisRotation(0, 0, 1, 90), Vector3f(2, 2, 2));
    Transform* child = Make("child", parent, Vector3f(1, 0, 0));
    // The local (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved by (3, 4, 5).
    EXPECT_TRUE(Near(Vector3f(3, 6, 5), child->GetPosition()));

    // Lossy scale of (2, 1, 1) turned 90 degrees about z under a (1, 3, 1) parent.
    Transform* scaled = Make("scaled", nullptr, Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(1, 3, 1));
    Transform* turned = Make("turned", scaled, Vector3f(0, 0, 0), AxisRotation(0, 0, 1, 90), Vector3f(2, 1, 1));
    // The turn lays the child's x axis along the parent's y axis, so its 2 meets the parent's 3
    // and gives 6. The child's y axis lies along the parent's x and stays 1.
    EXPECT_TRUE(Near(Vector3f(6, 1, 1), turned->GetLossyScale()));
}

TEST_F(TransformTest, ADeepChainCachesTheStackAndOneIterativeAncestor)
{
    std::vector<Transform*> chain;
    Transform* parent = nullptr;
    for (int i = 0; i < 40; ++i)
    {
        parent = Make("link", parent, Vector3f(0.1f * i, 1, 0), AxisRotation(1, 0, i % 3, 7.0f + i), Vector3f(1, 1.01f, 1));
        chain.push_back(parent);
    }
    // If a matrix were already cached, the query below could stop there and the pattern of valid
    // caches would prove nothing.
    for (Transform* t : chain)
        ASSERT_FALSE(t->IsWorldMatrixValid());

    Matrix4x4f world;
    chain.back()->CalculateTransformMatrix(world);
    EXPECT_TRUE(NearMatrix(ComposedReference(*chain.back()), world, 1e-3f));
    // Index 39 is the transform: it and its 30 nearest ancestors (39..9), the 31st ancestor (8)
    // computed iteratively, and the 8 above it (0..7) left uncached.
    for (int i = 0; i < 40; ++i)
    {
        SCOPED_TRACE(i);
        // A single query fills these caches, so a change to the number of ancestors handled on the
        // stack moves the boundary at 8 and has to be followed here.
        EXPECT_EQ(i >= 8, chain[size_t(i)]->IsWorldMatrixValid());
    }
    EXPECT_TRUE(NearMatrix(ComposedReference(*chain[8]), chain[8]->GetLocalToWorldMatrix(), 1e-3f));

    // Point conversions through a chain longer than the inline buffer of the inverse walk.
    Vector3f point(0.5f, -2.0f, 1.0f);
    EXPECT_TRUE(Near(world.MultiplyPoint3(point), chain.back()->TransformPoint(point), 1e-3f));
    EXPECT_TRUE(Near(point, chain.back()->InverseTransformPoint(chain.back()->TransformPoint(point)), 1e-3f));
}

TEST_F(TransformTest, TransformTypeBitsCombineOverTheChain)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3f> scales; // root first
        int bits;
    };
    // Over the chain, non-uniform wins over uniform, so 1 and 2 give 2 and not 3. The mirror bit 4
    // is toggled by each mirrored step: two of them cancel and leave 2, while three give 6.
    const Case cases[] = {
        {"unit", {{1, 1, 1}, {1, 1, 1}}, 0},
        {"uniform", {{1, 1, 1}, {2, 2, 2}}, 1},
        {"uniform under non-uniform", {{1, 2, 1}, {2, 2, 2}}, 2},
        {"one mirror", {{1, 1, 1}, {-1, 1, 1}}, 6},
        {"two mirrors", {{-1, 1, 1}, {1, -1, 1}}, 2},
        {"three mirrors", {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}, 6},
        {"mirror above unit", {{-2, -2, -2}, {1, 1, 1}}, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Transform* t = nullptr;
        for (const Vector3f& scale : c.scales)
            t = Make("t", t, Vector3f(1, 0, 0), Quaternionf::identity(), scale);
        Matrix4x4f world;
        EXPECT_EQ(c.bits, t->CalculateTransformMatrix(world));
        EXPECT_EQ(c.bits, t->CalculateTransformMatrix(world)); // again, from the cache
        Vector3f position;
        Quaternionf rotation;
        // Queries that return the type together with other values must agree with the matrix
        // query, since each is a separate way to the same bits.
        EXPECT_EQ(c.bits, t->GetPositionAndRotationWithTransformType(position, rotation));
        Matrix4x4f scaleMatrix;
        float uniformScale = 0.0f;
        EXPECT_EQ(c.bits, t->CalculateTransformMatrixDisableNonUniformScale(world, scaleMatrix, uniformScale));
    }
}

TEST_F(TransformTest, DisablingNonUniformScaleSplitsTheRigidPartFromTheScale)
{
    Transform* parent = Make("parent", nullptr, Vector3f(1, 2, 3), AxisRotation(0, 1, 0, 30), Vector3f(2, 2, 2));
    Transform* uniform = Make("uniform", parent, Vector3f(1, 0, 0), AxisRotation(1, 0, 0, 20), Vector3f(3, 3, 3));
    Matrix4x4f matrix;
    Matrix4x4f scaleMatrix;
    float factor = 0.0f;
    // A uniform scale stays in the matrix: the separate scale matrix keeps its default value and
    // the factor is 2 * 3 = 6.
    EXPECT_EQ(1, uniform->CalculateTransformMatrixDisableNonUniformScale(matrix, scaleMatrix, factor));
    EXPECT_TRUE(NearMatrix(ComposedReference(*uniform), matrix));
    EXPECT_TRUE(NearMatrix(Matrix4x4f(), scaleMatrix));
    EXPECT_FLOAT_EQ(6.0f, factor);

    Transform* stretched = Make("stretched", parent, Vector3f(0, 1, 0), AxisRotation(0, 0, 1, 40), Vector3f(1, 4, 1));
    // As soon as one scale is non-uniform, the matrix holds just rotation and translation, the
    // factor is 1, and the whole scale moves into the second matrix, including the uniform 2 of
    // the parent.
    EXPECT_EQ(2, stretched->CalculateTransformMatrixDisableNonUniformScale(matrix, scaleMatrix, factor));
    EXPECT_TRUE(NearMatrix(stretched->GetLocalToWorldMatrixNoScale(), matrix));
    EXPECT_FLOAT_EQ(1.0f, factor);
    // The order matters: the scale matrix is on the right, so it acts on a point before the
    // rotation and translation do.
    Matrix4x4f recomposed = matrix * scaleMatrix;
    EXPECT_TRUE(NearMatrix(ComposedReference(*stretched), recomposed));
    EXPECT_TRUE(Near(Vector3f(0, 0, 0), scaleMatrix.GetPosition()));

    Matrix4x4f delta;
    EXPECT_EQ(2, stretched->CalculateTransformMatrixScaleDelta(delta));
    EXPECT_TRUE(NearMatrix(scaleMatrix, delta));
    Transform* plain = Make("plain", nullptr, Vector3f(5, 0, 0));
    EXPECT_EQ(0, plain->CalculateTransformMatrixScaleDelta(delta));
    EXPECT_TRUE(NearMatrix(Matrix4x4f(), delta));
}

TEST_F(TransformTest, InverseTransformPointGuardsTinyScalesAndTrustsTheScaleType)
{
    Transform* flat = Make("flat", nullptr, Vector3f(1, 1, 1), Quaternionf::identity(), Vector3f(2, 0, 2));
    // Removing the translation gives (2, 4, 3), and dividing by the scale gives 1 and 1.5 for x
    // and z. The y scale of 0 cannot be divided by, so y becomes 0 instead of infinite.
    EXPECT_TRUE(Near(Vector3f(1, 0, 1.5f), flat->InverseTransformPoint(Vector3f(3, 5, 4))));
    EXPECT_TRUE(Near(Vector3f(3, 1, 4), flat->TransformPoint(Vector3f(1, 7, 1.5f))));

    Transform* almostUnit = Make("almost", nullptr, Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(1, 1, 1.00005f));
    ASSERT_EQ(0, almostUnit->GetScaleType());
    // The scale type says unit, so the inverse skips the division and returns 10000 unchanged. The
    // forward direction does multiply and gives 10000.5, so the two do not cancel exactly for a
    // scale this close to 1.
    EXPECT_FLOAT_EQ(10000.0f, almostUnit->InverseTransformPoint(Vector3f(0, 0, 10000)).z);
    EXPECT_FLOAT_EQ(10000.5f, almostUnit->TransformPoint(Vector3f(0, 0, 10000)).z);
}

TEST_F(TransformTest, WorldSettersStoreTheEquivalentLocalValues)
{
    Transform* parent = Make("parent", nullptr, Vector3f(2, 0, 0), AxisRotation(0, 1, 0, 90), Vector3f(2, 2, 2));
    Transform* t = Make("t", parent);
    TestRecordingComponent* listener = Listen(*t, "t");

    // The local position stored for this is (1, 2, 0): scaled by 2, turned about y and moved by
    // (2, 0, 0) it lands on (2, 4, -2).
    t->SetPosition(Vector3f(2, 4, -2));
    EXPECT_TRUE(Near(Vector3f(2, 4, -2), t->GetPosition()));
    EXPECT_EQ(1, listener->m_LastInt);

    Quaternionf world = AxisRotation(1, 0, 0, 45);
    // The ordinary setter normalises, so a factor of 3 leaves no trace. The unnormalised one
    // further down keeps the length of 2, and its caller has to supply a unit quaternion if one is
    // needed.
    t->SetRotation(world * 3.0f);
    EXPECT_TRUE(SameRotation(world, t->GetRotation()));
    EXPECT_NEAR(1.0f, Magnitude(t->GetLocalRotation()), 1e-5f);
    EXPECT_EQ(2, listener->m_LastInt);

    t->SetRotationUnnormalized(world * 2.0f);
    EXPECT_NEAR(2.0f, Magnitude(t->GetLocalRotation()), 1e-4f);

    t->SetPositionAndRotationNormalized(Vector3f(0, 1, 0), world);
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), t->GetPosition()));
    EXPECT_TRUE(SameRotation(world, t->GetRotation()));
    // One message carries both flags, position 1 and rotation 2. Two messages would leave just the
    // second value here.
    EXPECT_EQ(3, listener->m_LastInt);

    t->SetPositionAndRotation(Vector3f(1, 1, 1), world);
    EXPECT_TRUE(Near(Vector3f(1, 1, 1), t->GetPosition()));
    EXPECT_EQ(3, listener->m_LastInt);

    // The local point o lands on the world position.
    t->SetPositionWithLocalOffset(Vector3f(5, 5, 5), Vector3f(0, 0, 1));
    EXPECT_TRUE(Near(Vector3f(5, 5, 5), t->TransformPoint(Vector3f(0, 0, 1))));

    // Taken while the local scale is 1, under a parent of scale 2. After the scale was changed to
    // 7, the setter must divide the parent's 2 out of the stored value to get back to 1.
    Matrix3x3f rotationAndScale = t->GetWorldRotationAndScale();
    t->SetLocalScale(Vector3f(7, 7, 7));
    t->SetWorldRotationAndScale(rotationAndScale);
    EXPECT_TRUE(Near(Vector3f(1, 1, 1), t->GetLocalScale()));
    EXPECT_EQ(11, listener->m_LastInt);
}

TEST_F(TransformTest, SetWorldRotationAndScaleUnderAZeroScaleParentGivesZeroScale)
{
    Transform* parent = Make("parent", nullptr, Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(0, 1, 1));
    Transform* t = Make("t", parent);
    Matrix3x3f identity;
    t->SetWorldRotationAndScale(identity);
    // The parent's x scale of 0 cannot be inverted. All three components become 0, although y and
    // z could have been computed on their own.
    EXPECT_EQ(Vector3f(0, 0, 0), t->GetLocalScale());
}

TEST_F(TransformTest, RotationsAboutAxes)
{
    Transform* parent = Make("parent", nullptr, Vector3f(0, 0, 0), AxisRotation(0, 1, 0, 90));
    Transform* t = Make("t", parent);
    TestRecordingComponent* listener = Listen(*t, "t");
    // The cache is filled, the flag cleared and the listener given a value it is never sent, so
    // that any side effect of the next call is visible.
    t->GetLocalToWorldMatrix();
    t->SetHasChanged(false);
    listener->m_LastInt = -1;

    // An axis of length 0 has no direction. The call must do nothing at all: no new rotation, no
    // changed flag, no lost cache and no message.
    t->RotateAroundLocal(Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(Quaternionf::identity(), t->GetLocalRotation());
    EXPECT_FALSE(t->GetHasChanged());
    EXPECT_TRUE(t->IsWorldMatrixValid());
    EXPECT_EQ(-1, listener->m_LastInt);

    // The axis has length 5 and is normalised first, so its length does not affect the angle,
    // which is in radians.
    t->RotateAroundLocal(Vector3f(0, 0, 5), kPi / 2);
    EXPECT_TRUE(SameRotation(AxisRotation(0, 0, 1, 90), t->GetLocalRotation()));
    EXPECT_EQ(2, listener->m_LastInt);

    // A world axis: turning about world x under a parent turned about y is turning about its -z... in
    // local terms; the world rotation gains the world-axis turn on the left.
    Quaternionf before = t->GetRotation();
    t->RotateAround(Vector3f(1, 0, 0), kPi / 3);
    EXPECT_TRUE(SameRotation(AxisRotation(1, 0, 0, 60) * before, t->GetRotation()));

    t->SetLocalRotation(Quaternionf::identity());
    // The axis passed to this variant has unit length already.
    t->RotateAroundLocalUnitAxis(Vector3f(1, 0, 0), kPi);
    EXPECT_TRUE(SameRotation(AxisRotation(1, 0, 0, 180), t->GetLocalRotation()));
}

TEST_F(TransformTest, ThePhysicsSetterIsSilent)
{
    Transform* parent = Make("parent", nullptr, Vector3f(1, 0, 0));
    Transform* t = Make("t", parent);
    TestRecordingComponent* listener = Listen(*t, "t");
    t->GetLocalToWorldMatrix();
    t->SetHasChanged(false);
    listener->m_LastInt = -1;
    TestEvents().clear();

    // The world position (3, 0, 0) becomes the local (2, 0, 0) under the parent at (1, 0, 0), and
    // the rotation of length 2 is normalised to the identity.
    t->SetPositionAndRotationFromPhysics(Vector3f(3, 0, 0), Quaternionf(0, 0, 0, 2));
    EXPECT_TRUE(Near(Vector3f(2, 0, 0), t->GetLocalPosition()));
    EXPECT_EQ(Quaternionf::identity(), t->GetLocalRotation());
    // The new pose is stored without the changed flag, a message or an invalidated cache. The
    // world matrix made before the call stays marked as valid, so code that uses this setter has
    // to announce the move separately.
    EXPECT_FALSE(t->GetHasChanged());
    EXPECT_TRUE(t->IsWorldMatrixValid());
    EXPECT_EQ(-1, listener->m_LastInt);
    EXPECT_TRUE(TestEvents().empty());
}
