// The extent of a GameObject: a shown renderer's boxes, else its MeshFilter's mesh through the
// Transform (scale included), else zero. Expected boxes are the corners of the mesh box taken
// through a matrix built with GLM.
#include "MeshTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/GameObjectBounds.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/Quaternion.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Min (0, -1, 1), max (2, 3, 4): centre (1, 1, 2.5), extent (1, 2, 1.5).
MeshPtr OffsetMesh()
{
    // The third vertex lies inside the box of the other two, so those two alone fix the bounds.
    return NewTriangleMesh({{0, -1, 1}, {2, 3, 4}, {1, 0, 2}}, {0, 1, 2});
}
// Centre (0, 0, 0), extent (5, 5, 5): nothing like the other.
MeshPtr LargeMesh()
{
    return NewTriangleMesh({{-5, -5, -5}, {5, 5, 5}, {5, -5, 5}}, {0, 1, 2});
}

const glm::vec3 kPosition(1.0f, 2.0f, 3.0f);
// A different factor on each axis, so that a scale left out or applied to the wrong axis shows in
// the box.
const glm::vec3 kScale(2.0f, 1.0f, 0.5f);
// Turning about z mixes x and y and leaves z to scale and position. For OffsetMesh the world box
// has centre z 3 + 2.5 * 0.5 = 4.25 and extent z 1.5 * 0.5 = 0.75, while extent x becomes 2 * cos
// 30 + 2 * sin 30, about 2.73.
const float kAngleDegrees = 30.0f; // about z

// The box around the eight corners of (centre, extent) under translate × rotate × scale.
AABB ExpectedWorldBox(const AABB& local)
{
    // Each GLM call multiplies on the right, so the order written here is the reverse of what
    // happens to a point: it is scaled first, then turned, then moved.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), kPosition);
    m = glm::rotate(m, glm::radians(kAngleDegrees), glm::vec3(0, 0, 1));
    m = glm::scale(m, kScale);
    // The limits start inside out, so the first corner replaces both of them.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (int k = 0; k < 8; ++k)
    {
        // The three low bits of k choose the side on each axis: k = 5, binary 101, gives +x, -y,
        // +z. Counting to 7 visits all eight corners once.
        const glm::vec3 corner(local.m_Center.x + ((k & 1) ? local.m_Extent.x : -local.m_Extent.x),
                               local.m_Center.y + ((k & 2) ? local.m_Extent.y : -local.m_Extent.y),
                               local.m_Center.z + ((k & 4) ? local.m_Extent.z : -local.m_Extent.z));
        const glm::vec3 p = glm::vec3(m * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // AABB takes a centre and half sizes, not a minimum and a maximum.
    const glm::vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
    return AABB(Vector3f(c.x, c.y, c.z), Vector3f(e.x, e.y, e.z));
}

// The expected box and the engine's box come from separate float calculations, hence a tolerance
// in place of equality.
void ExpectBox(const AABB& expected, const AABB& actual, float tolerance = 1e-4f)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(expected.m_Center[i], actual.m_Center[i], tolerance) << "centre " << i;
        EXPECT_NEAR(expected.m_Extent[i], actual.m_Extent[i], tolerance) << "extent " << i;
    }
}

class GameObjectBoundsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Objects are remembered by instance ID and looked up again, so one that a test has
        // already destroyed is skipped and not reached through a stale pointer.
        for (int id : m_Created)
            if (Object* object = FindObjectInIDMap(id))
                DestroyObjectHighLevel(object, true);
    }
    // An active object at kPosition, turned and non-uniformly scaled.
    GameObject& NewPlacedObject()
    {
        GameObject* gameObject = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        gameObject->SetName("Measured");
        // The Transform has to be added before it can be queried and placed below.
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        Transform* transform = gameObject->QueryComponent<Transform>();
        transform->SetPosition(Vector3f(kPosition.x, kPosition.y, kPosition.z));
        // The quaternion helper is given radians, while the shared constant is in degrees for the
        // GLM side to convert itself.
        transform->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kAngleDegrees * 3.14159265f / 180.0f));
        transform->SetLocalScale(Vector3f(kScale.x, kScale.y, kScale.z));
        gameObject->Activate();
        // Registering the ID hands the clean-up to TearDown; the returned reference must not be
        // used after that.
        m_Created.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    template<class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        // The error string is passed along so that a refused component reports the reason in the
        // failure message.
        T* component = static_cast<T*>(AddComponent(gameObject, T::GetClassIDStatic(), nullptr, &error));
        EXPECT_NE(nullptr, component) << error;
        return component;
    }
    std::vector<int> m_Created;
};
} // namespace

TEST_F(GameObjectBoundsTest, AShownRendererGivesItsBoxesAndTheLocalBoxIsTheMeshBox)
{
    MeshPtr mesh = OffsetMesh();
    GameObject& gameObject = NewPlacedObject();
    // Only the filter is given a mesh. That the renderer's box matches it below shows that the
    // renderer draws the mesh of the filter beside it.
    Add<MeshFilter>(gameObject)->SetSharedMesh(PPtr<Mesh>(mesh.get()));
    MeshRenderer* renderer = Add<MeshRenderer>(gameObject);

    AABB world, local;
    ASSERT_TRUE(CalculateWorldAABB(gameObject, world));
    // Exact equality shows that the box is the renderer's own; the GLM comparison after it shows
    // that this box is also right.
    EXPECT_EQ(renderer->GetWorldAABB(), world);
    ExpectBox(ExpectedWorldBox(mesh->GetBounds()), world);
    ASSERT_TRUE(CalculateLocalAABB(gameObject, local));
    ExpectBox(mesh->GetBounds(), local);
}

TEST_F(GameObjectBoundsTest, TheRendererWinsOverTheFilterWhileShownAndTheFilterServesOtherwise)
{
    // The renderer draws another mesh than its filter holds, so that the source shows in the box.
    MeshPtr filterMesh = OffsetMesh();
    MeshPtr rendererMesh = LargeMesh();
    struct Case
    {
        const char* name;
        bool hidden;
        bool inactive;
        bool rendererSource;
    } const cases[] = {
        {"shown", false, false, true},
        {"hidden through its visibility flag", true, false, false},
        {"on an inactive object", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = NewPlacedObject();
        Add<MeshFilter>(gameObject)->SetSharedMesh(PPtr<Mesh>(filterMesh.get()));
        MeshRenderer* renderer = Add<MeshRenderer>(gameObject);
        // Set on the renderer alone, so the filter keeps the small mesh and the two sources give
        // clearly different boxes: extents (5, 5, 5) against (1, 2, 1.5).
        renderer->SetSharedMesh(PPtr<Mesh>(rendererMesh.get()));
        // The enabled field is not what counts: a disabled renderer still gives its boxes.
        renderer->SetEnabled(false);
        // Taking the renderer out of the scene is what hides it here, as SetEnabled(false) has
        // already been applied in every case, the shown one included.
        if (c.hidden)
            renderer->UpdateSceneRegistration(false);
        if (c.inactive)
            gameObject.Deactivate(kDefaultDeactivate);

        // The same mesh must answer both questions, so a world box from one source and a local box
        // from the other would fail.
        const AABB& source = c.rendererSource ? rendererMesh->GetBounds() : filterMesh->GetBounds();
        AABB world, local;
        ASSERT_TRUE(CalculateWorldAABB(gameObject, world));
        ExpectBox(ExpectedWorldBox(source), world);
        ASSERT_TRUE(CalculateLocalAABB(gameObject, local));
        ExpectBox(source, local);
        if (!c.rendererSource)
        {
            // The filter path has to return the mesh box exactly. A box taken to world space and
            // back would pass the tolerance above but could fail here through rounding.
            EXPECT_EQ(filterMesh->GetBounds(), local) << "the mesh box unchanged";
        }
    }
}

TEST_F(GameObjectBoundsTest, WithNeitherSourceTheBoxIsZeroAndTheAnswerFalse)
{
    // The outputs start as a non-zero box, so a zero box afterwards proves that the functions
    // write their result even when they answer false.
    const AABB stale(Vector3f(7, 7, 7), Vector3f(1, 1, 1));
    GameObject& bare = NewPlacedObject();
    GameObject& emptyFilter = NewPlacedObject();
    Add<MeshFilter>(emptyFilter);
    GameObject& hiddenRenderer = NewPlacedObject();
    // Neither source is left here: the renderer is hidden and the object has no MeshFilter to fall
    // back on.
    Add<MeshRenderer>(hiddenRenderer)->UpdateSceneRegistration(false);
    for (GameObject* gameObject : {&bare, &emptyFilter, &hiddenRenderer})
    {
        AABB world = stale, local = stale, through = stale;
        EXPECT_FALSE(CalculateWorldAABB(*gameObject, world));
        EXPECT_FALSE(CalculateLocalAABB(*gameObject, local));
        // This form takes the output first and the object second, and must agree with the other
        // two when there is no box.
        EXPECT_FALSE(GetWorldAABB(through, *gameObject));
        EXPECT_EQ(AABB(), world);
        EXPECT_EQ(AABB(), local);
        EXPECT_EQ(AABB(), through);
    }
}
