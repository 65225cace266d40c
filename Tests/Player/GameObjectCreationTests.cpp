// Creating GameObjects from code: the empty GameObject with a Transform, components by name,
// and the five primitives with their component order and the mesh, collider and material steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Tests/Player/PlayerTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Creates GameObjects through CreateGameObject, CreateGameObjectWithTransform and CreatePrimitive
// and compares the name, active state, component order and log with what is expected. For
// primitives, the mesh, capsule height and material services are swapped for recorders that add a
// line of text to one shared list, so the steps can be checked without real meshes or materials.
// The recorders capture nothing, which is why the list is a global, and it has to be cleared
// before each primitive.
std::vector<std::string> gPrimitiveCalls;

// Names come out in component index order, so comparing the result with a list checks count and
// order at once.
std::vector<std::string> ComponentClasses(GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(Object::ClassIDToString(gameObject.GetComponentClassIDAtIndex(i)));
    return names;
}

// Callers compare two results, so objects that existed before the test do not matter.
int LiveGameObjectCount()
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(GameObject::GetClassIDStatic(), &ids, false);
    return int(ids.size());
}

// The service table is shared by the whole process, so it goes back to a default-constructed one
// after each test and no recorder outlives its test.
class PrimitiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gPrimitiveCalls.clear();
        PrimitiveServices& services = GetPrimitiveServices();
        // The mesh argument has no name and is ignored: the test sees that the step ran and on
        // which component, not which mesh was given.
        services.setSharedMesh = [](Object& filter, Object*) {
            gPrimitiveCalls.push_back("mesh on " + Object::ClassIDToString(filter.GetClassIDVirtual()));
        };
        // std::to_string prints six decimals, so a height of 2 is recorded as "height 2.000000 on
        // CapsuleCollider".
        services.setCapsuleHeight = [](Object& capsule, float height) {
            gPrimitiveCalls.push_back("height " + std::to_string(height) + " on " +
                                      Object::ClassIDToString(capsule.GetClassIDVirtual()));
        };
        services.setMaterial = [](Object& renderer, Object*, int index) {
            gPrimitiveCalls.push_back("material " + std::to_string(index) + " on " +
                                      Object::ClassIDToString(renderer.GetClassIDVirtual()));
        };
    }
    void TearDown() override { GetPrimitiveServices() = PrimitiveServices(); }
};
} // namespace

TEST(GameObjectCreation, ScriptCreatedGameObjectIsActiveWithOnlyATransform)
{
    struct Case
    {
        const char* name;
        // A null name gives the default name, while an empty string is a real name and stays
        // empty.
        const char* expected;
    } cases[] = {{nullptr, "New Game Object"}, {"Truck", "Truck"}, {"", ""}};
    for (const Case& c : cases)
    {
        // The trace uses the expected name because c.name is null in the first case.
        SCOPED_TRACE(c.expected);
        GameObject& gameObject = CreateGameObjectWithTransform(c.name);
        EXPECT_EQ(std::string(c.expected), gameObject.GetName());
        EXPECT_EQ(std::vector<std::string>{"Transform"}, ComponentClasses(gameObject));
        EXPECT_TRUE(gameObject.IsActive());
        EXPECT_LT(gameObject.GetInstanceID(), 0);
        DestroyObjectHighLevel(&gameObject);
    }
}

TEST(GameObjectCreation, ComponentsThatCannotBeAddedAreLoggedAndTheRestAdded)
{
    LogCapture capture;
    // The unknown class stands between two good ones, so the test shows that creation goes on past
    // it.
    GameObject& gameObject = CreateGameObject("Mixed", "Transform", "NoSuchClass", "MeshFilter", nullptr);
    EXPECT_EQ(1u, capture.CountMatching(kLogTypeError, "NoSuchClass"));
    // One matching error and a total of one together mean that nothing else was logged.
    EXPECT_EQ(1u, capture.Count());
    EXPECT_EQ((std::vector<std::string>{"Transform", "MeshFilter"}), ComponentClasses(gameObject));
    DestroyObjectHighLevel(&gameObject);
}

TEST_F(PrimitiveTest, EachPrimitiveHasItsComponentsInOrderAndItsSteps)
{
    struct Case
    {
        int type;
        const char* name;
        std::vector<std::string> components;
        // Capsule and Cylinder both carry a CapsuleCollider, so they alone have the height step,
        // between the mesh and the material.
        std::vector<std::string> calls;
    } cases[] = {
        {kPrimitiveSphere, "Sphere", {"Transform", "MeshFilter", "SphereCollider", "MeshRenderer"},
         {"mesh on MeshFilter", "material 0 on MeshRenderer"}},
        {kPrimitiveCapsule, "Capsule", {"Transform", "MeshFilter", "CapsuleCollider", "MeshRenderer"},
         {"mesh on MeshFilter", "height 2.000000 on CapsuleCollider", "material 0 on MeshRenderer"}},
        {kPrimitiveCylinder, "Cylinder", {"Transform", "MeshFilter", "CapsuleCollider", "MeshRenderer"},
         {"mesh on MeshFilter", "height 2.000000 on CapsuleCollider", "material 0 on MeshRenderer"}},
        {kPrimitiveCube, "Cube", {"Transform", "MeshFilter", "BoxCollider", "MeshRenderer"},
         {"mesh on MeshFilter", "material 0 on MeshRenderer"}},
        {kPrimitivePlane, "Plane", {"Transform", "MeshFilter", "MeshCollider", "MeshRenderer"},
         {"mesh on MeshFilter", "material 0 on MeshRenderer"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp runs once for all five primitives; without this the Sphere's lines would still
        // stand before the Capsule's.
        gPrimitiveCalls.clear();
        LogCapture capture;
        GameObject* primitive = CreatePrimitive(c.type);
        ASSERT_NE(nullptr, primitive);
        EXPECT_EQ(std::string(c.name), primitive->GetName());
        EXPECT_EQ(c.components, ComponentClasses(*primitive));
        EXPECT_EQ(c.calls, gPrimitiveCalls);
        EXPECT_TRUE(primitive->IsActive());
        EXPECT_TRUE(capture.NothingLogged());
        DestroyObjectHighLevel(primitive);
    }
}

TEST_F(PrimitiveTest, ValuesOutsideTheTableCreateNothing)
{
    // Counted beforehand, so an object made and then left behind would show even though the call
    // returned null.
    const int before = LiveGameObjectCount();
    for (int type : {5, -1, 1000})
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(nullptr, CreatePrimitive(type));
    }
    EXPECT_EQ(before, LiveGameObjectCount());
    EXPECT_TRUE(gPrimitiveCalls.empty());
}
