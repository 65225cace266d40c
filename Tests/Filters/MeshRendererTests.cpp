// MeshFilter and MeshRenderer on GameObjects: the filter hands its mesh to the renderer, the
// renderer takes its bounds from the mesh, keeps a scaled copy only under non-uniform scale, and
// forgets a mesh that is destroyed; primitives come with their built-in mesh and default material.
#include "MeshTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstring>
#include <vector>

namespace
{
// Fixture that remembers the objects a test makes by instance ID. Meshes held in a MeshPtr are not
// on this list; they are destroyed by their own pointer.
class MeshRendererTest : public ::testing::Test
{
protected:
    // Looks each ID up again instead of keeping pointers, so an object that is already gone is
    // skipped and not destroyed twice. One test also calls this by hand before its end.
    void TearDown() override
    {
        for (int id : m_Created)
            if (Object* object = FindObjectInIDMap(id))
                DestroyObjectHighLevel(object, true);
    }
    // The Transform is added before Activate, so the object is complete when it becomes active.
    // The reference stays usable until TearDown destroys the object.
    GameObject& NewObject(const char* name)
    {
        // Instance ID 0 is passed instead of a fixed one, so the ID that TearDown needs is read
        // back from the finished object.
        GameObject* gameObject = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        gameObject->SetName(name);
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        gameObject->Activate();
        m_Created.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    // A failed add is reported with the text AddComponent gives, but the test goes on and gets
    // null: the fatal ASSERT macros cannot be used in a function that returns a value.
    template<class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        T* component = static_cast<T*>(AddComponent(gameObject, T::GetClassIDStatic(), nullptr, &error));
        EXPECT_NE(nullptr, component) << error;
        return component;
    }
    // One triangle whose corners span (-1, -2, -3) to (1, 2, 3), so its bounds have centre 0 and
    // extent (1, 2, 3). The three extents differ, so mixed-up axes would show.
    static MeshPtr Box()
    {
        return NewTriangleMesh({{-1, -2, -3}, {1, 2, 3}, {1, -2, 3}}, {0, 1, 2});
    }
    std::vector<int> m_Created;
};
} // namespace

// The mesh is set while no renderer exists, so the renderer has to pick it up at the moment it is
// added.
TEST_F(MeshRendererTest, FilterHandsItsMeshToARendererAddedLater)
{
    MeshPtr mesh = Box();
    GameObject& gameObject = NewObject("Shown");
    MeshFilter* filter = Add<MeshFilter>(gameObject);
    filter->SetSharedMesh(PPtr<Mesh>(mesh.get()));
    MeshRenderer* renderer = Add<MeshRenderer>(gameObject);
    EXPECT_EQ(mesh->GetInstanceID(), renderer->GetSharedMesh().GetInstanceID());
    EXPECT_EQ(mesh.get(), renderer->GetRenderMesh());
    // The object is neither moved nor scaled, so the world box must have the mesh's own extent,
    // (1, 2, 3).
    const AABB& box = renderer->GetWorldAABB();
    EXPECT_TRUE(CompareApproximately(mesh->GetBounds().GetExtent(), box.GetExtent()));
}

TEST_F(MeshRendererTest, FilterWithoutGameObjectRefusesAMesh)
{
    MeshPtr mesh = Box();
    // Made directly and not through NewObject, so the filter belongs to no GameObject and is not
    // on the cleanup list; the test destroys it itself at the end.
    MeshFilter* filter =
        static_cast<MeshFilter*>(Object::Produce(MeshFilter::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    {
        // The capture covers only the refused call, so the count of one entry is about
        // SetSharedMesh alone.
        LogCapture log;
        filter->SetSharedMesh(PPtr<Mesh>(mesh.get()));
        ASSERT_EQ(1u, log.Count());
        EXPECT_NE(std::string::npos, log.Entries()[0].message.find("MeshFilter::SetSharedMesh"));
    }
    // Instance ID 0 is the empty reference: the refusal must leave the filter without a mesh, not
    // merely log.
    EXPECT_EQ(0, filter->GetSharedMesh().GetInstanceID());
    DestroySingleObject(filter);
}

// Takes one renderer from uniform to non-uniform scale and back, so both the making and the
// dropping of the copy are seen.
TEST_F(MeshRendererTest, ScaledCopyOnlyUnderNonUniformScale)
{
    MeshPtr mesh = Box();
    GameObject& gameObject = NewObject("Scaled");
    Add<MeshFilter>(gameObject)->SetSharedMesh(PPtr<Mesh>(mesh.get()));
    MeshRenderer* renderer = Add<MeshRenderer>(gameObject);
    Transform& transform = *gameObject.QueryComponent<Transform>();

    transform.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(mesh.get(), renderer->GetRenderMesh()) << "uniform scale draws the mesh itself";
    // One axis that differs is enough to make the scale non-uniform.
    transform.SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    Mesh* copy = renderer->GetRenderMesh();
    // Fatal checks, because the vertices read next say something about scaling only if this is a
    // separate mesh.
    ASSERT_NE(mesh.get(), copy);
    ASSERT_TRUE(renderer->HasScaledMesh());
    // Vertex 0 is (-1, -2, -3); scaled by (2, 1, 1) its x becomes -2 while its y stays -2.
    const std::vector<Vector3f> scaled = VerticesOf(*copy);
    ASSERT_EQ(3u, scaled.size());
    EXPECT_NEAR(-2.0f, scaled[0].x, 1e-5f) << "the copy carries the x scale";
    EXPECT_NEAR(-2.0f, scaled[0].y, 1e-5f);
    transform.SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    // GetRenderMesh is asked before HasScaledMesh, so the test holds whether the copy is dropped
    // by the scale change or by the next request for a mesh.
    EXPECT_EQ(mesh.get(), renderer->GetRenderMesh());
    EXPECT_FALSE(renderer->HasScaledMesh()) << "back to uniform drops the copy";
}

TEST_F(MeshRendererTest, DestroyedMeshLeavesNothingToDraw)
{
    MeshPtr mesh = Box();
    GameObject& gameObject = NewObject("Orphan");
    Add<MeshFilter>(gameObject)->SetSharedMesh(PPtr<Mesh>(mesh.get()));
    MeshRenderer* renderer = Add<MeshRenderer>(gameObject);
    // Makes sure the renderer does hold the mesh first; otherwise the null checks below would pass
    // without anything having been forgotten.
    ASSERT_EQ(mesh.get(), renderer->GetCachedMesh());
    // Destroys the mesh through MeshDeleter while filter and renderer still refer to it.
    mesh.reset();
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    EXPECT_EQ(nullptr, renderer->GetRenderMesh());
    // Called by hand, as nothing has moved, so that the bounds are also exercised with the mesh
    // gone; they must come out with zero extent.
    renderer->TransformChanged();
    EXPECT_TRUE(CompareApproximately(Vector3f::zero, renderer->GetWorldAABB().GetExtent()));
}

TEST_F(MeshRendererTest, PrimitivesGetTheirBuiltinMeshAndTheDefaultMaterial)
{
    // The built-in resources stand in memory under the instance IDs the resource table gives them,
    // so no resource file is needed.
    PathNamePersistentManager persistent;
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.RegisterBuiltinResources();
    // Finds the table entry by class and name and creates the object under that entry's ID, which
    // is how a reference to the built-in resource can reach it. The object goes on the cleanup
    // list; an unknown name fails the test and gives null.
    auto produce = [&](int classID, const char* name) {
        for (const BuiltinResourceManager::Resource& resource : resources.GetResources())
            if (resource.classID == classID && resource.name == name)
            {
                Object* object = Object::Produce(classID, resource.instanceID, kMemBaseObject, kCreateObjectDefault);
                object->Reset();
                object->AwakeFromLoad(kDefaultAwakeFromLoad);
                m_Created.push_back(object->GetInstanceID());
                return object;
            }
        ADD_FAILURE() << name << " is not a built-in resource";
        return static_cast<Object*>(nullptr);
    };
    // Made before the first primitive, since each primitive is expected to refer to it.
    Object* material = produce(Material::GetClassIDStatic(), "Default-Diffuse.mat");
    ASSERT_NE(nullptr, material);

    const struct
    {
        int type;
        const char* mesh;
    } cases[] = {{kPrimitiveSphere, "New-Sphere.fbx"}, {kPrimitiveCapsule, "New-Capsule.fbx"},
                 {kPrimitiveCylinder, "New-Cylinder.fbx"}, {kPrimitiveCube, "Cube.fbx"},
                 {kPrimitivePlane, "New-Plane.fbx"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mesh);
        // The mesh has to exist before CreatePrimitive, so that the primitive's filter can find it
        // and hand it to the renderer.
        Object* mesh = produce(Mesh::GetClassIDStatic(), c.mesh);
        ASSERT_NE(nullptr, mesh);
        GameObject* primitive = CreatePrimitive(c.type);
        ASSERT_NE(nullptr, primitive);
        m_Created.push_back(primitive->GetInstanceID());
        MeshFilter* filter = primitive->QueryComponent<MeshFilter>();
        MeshRenderer* renderer = primitive->QueryComponent<MeshRenderer>();
        ASSERT_NE(nullptr, filter);
        ASSERT_NE(nullptr, renderer);
        // Filter and renderer are checked apart: the first shows that the right mesh was chosen,
        // the second that it was passed on.
        EXPECT_EQ(mesh->GetInstanceID(), filter->GetSharedMesh().GetInstanceID());
        EXPECT_EQ(mesh->GetInstanceID(), renderer->GetSharedMesh().GetInstanceID());
        ASSERT_EQ(1, renderer->GetMaterialCount());
        EXPECT_EQ(material->GetInstanceID(), renderer->GetSharedMaterial(0).GetInstanceID());
    }
    // The objects must go while the resource table is still filled and the local persistent
    // manager still lives; the fixture's own TearDown runs only after this body has ended.
    // Emptying the list leaves that second run nothing to do.
    TearDown();
    m_Created.clear();
    resources.Clear();
}

TEST_F(MeshRendererTest, OldMeshReferenceTypeNameAndFieldNameReadAsTheCurrentOnes)
{
    const TransferNameConversions& registry = GetTransferNameConversions();
    int lodMeshTypes = 0;
    // A type name may have several entries in the registry, so the whole range is walked: every
    // entry must lead to the current name, and there must be exactly one.
    for (auto range = registry.GetTypeConversions().equal_range("PPtr<LodMesh>"); range.first != range.second;
         ++range.first)
    {
        EXPECT_STREQ("PPtr<Mesh>", range.first->second);
        ++lodMeshTypes;
    }
    EXPECT_EQ(1, lodMeshTypes);
    for (const char* klass : {"MeshFilter", "SkinnedMeshRenderer"})
    {
        SCOPED_TRACE(klass);
        int declared = 0;
        // The names are C strings, so they are compared by content. Each matching declaration adds
        // 1 to the count.
        for (const TransferNameConversion& rename : GetDeclaredTransferNameConversions())
            declared += std::strcmp(rename.typeName, klass) == 0 && std::strcmp(rename.oldName, "m_LodMesh") == 0 &&
                        std::strcmp(rename.newName, "m_Mesh") == 0;
        // At least one declaration is required for each class; repeated ones are accepted.
        EXPECT_LE(1, declared);
    }
}
