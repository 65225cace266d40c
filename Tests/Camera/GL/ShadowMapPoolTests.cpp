// A shadowing directional light over a caster and a receiver on the real OpenGL ES 2.0 device, the
// camera rendered for 100 frames: every frame draws the caster into a shadow map, and every map
// goes back to the render-texture pool, so that the pool lends nothing after a frame and holds the
// same number of free textures from the second frame on (a map kept or lost each frame would make
// the count grow).
#include "Tests/GfxDevice/GLES20DeviceFixture.h"
#include "Tests/TestSupport/GoldenImage.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RenderManagerSlots.h"
#include "Tests/TestSupport/TextureClassSlots.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CurrentQualityLevel.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/Utilities/Quaternion.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
const int kSide = 64;

// Stacks the object model, the shared managers and a renderer scene on the GLES base fixture, and
// keeps a list of what a test makes so that TearDown can destroy it in an order where users go
// before the things they use.
class ShadowMapPoolTest : public GLES20DeviceTest
{
protected:
    // Both slot guards are fixture members, so they are constructed before SetUp and destroyed
    // after TearDown; everything the test creates lives inside their span.
    ScopedRenderManagerSlots m_RenderManagerSlots;
    ScopedTextureClassSlots m_TextureSlots;

    void SetUp() override
    {
        static bool started = false;
        // The object model starts once per process, ahead of the base fixture's SetUp. The flag is
        // set first, so a second test in the same run goes straight to the device.
        if (!started)
        {
            started = true;
            LogCapture quiet;
            StartObjectModel();
            LoadedObjectActivationQueue empty;
            BindGameManagers(empty);
        }
        GLES20DeviceTest::SetUp();
        // After a skip or a fatal failure in the base nothing below is created. For a skip,
        // TearDown leaves out the matching steps too.
        if (IsSkipped() || HasFatalFailure())
            return;
        Prismal::InitializeShaderGlobals();
        // This manager and the quality settings are produced just when their slot is empty.
        // TearDown does not destroy them, so a later test in the process keeps the first ones.
        if (GetGameManagerIfExists(kScriptMapper) == nullptr)
            SetGameManager(kScriptMapper,
                           Object::Produce(ScriptMapper::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // The default levels, the current one drawing soft shadows in two cascades.
        if (GetGameManagerIfExists(kQualitySettings) == nullptr)
        {
            Object* quality =
                Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
            // The defaults are filled in before the object goes into its slot, so no reader finds
            // it without them.
            quality->Reset();
            SetGameManager(kQualitySettings, quality);
        }
        CreateRendererScene();
        CreateLODGroupManager();
        CreateTemporaryRenderTexturePool();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, float(kSide), float(kSide)));
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // Game objects go first, newest to oldest, because their renderers still point at the
            // meshes and the material in the second list. The lookup by ID passes over an object
            // that is already gone.
            for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
                if (Object* object = FindObjectInIDMap(*it))
                    DestroyObjectHighLevel(object, true);
            // The pool is emptied before it is destroyed, and the managers then go in the reverse
            // of their creation order.
            GetTemporaryRenderTexturePool()->Cleanup();
            DestroyTemporaryRenderTexturePool();
            DestroyLODGroupManager();
            DestroyRendererScene();
            // By now no renderer is left to use these. They go in the order they were made: the
            // shader, the material, then the meshes.
            for (Object* object : m_Objects)
                DestroySingleObject(object);
        }
        GLES20DeviceTest::TearDown();
    }
    GameObject& NewObject(const Vector3f& position, const Quaternionf& rotation)
    {
        GameObject* gameObject = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        Transform* transform = gameObject->QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        // The instance ID is kept instead of the pointer, so TearDown can ask whether the object
        // still exists.
        m_Created.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    // A unit cube scaled to `size`, drawn with the material.
    void NewBox(const Vector3f& position, const Vector3f& size, Material& material, bool castShadows)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        std::vector<Vector3f> corners;
        // Bit 0 of the corner number picks the side in x, bit 1 in y and bit 2 in z. Corner 5
        // (binary 101) is therefore +x, -y, +z. The size is baked into the vertices, so the
        // transform keeps its unit scale.
        for (int k = 0; k < 8; ++k)
            corners.push_back(Vector3f((k & 1 ? 0.5f : -0.5f) * size.x, (k & 2 ? 0.5f : -0.5f) * size.y,
                                       (k & 4 ? 0.5f : -0.5f) * size.z));
        // Two triangles per face, 36 indices in all, in the order -z, +z, -y, +y, -x, +x. Every
        // triangle winds the same way: for 0, 2, 3 the cross product of the edges is (0, 0, -1),
        // pointing out of the box. Turning one round would make back-face culling drop it.
        const uint32_t faces[] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                  2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
        mesh->SetVertices(corners.data(), corners.size());
        ASSERT_TRUE(mesh->SetIndices(faces, sizeof(faces) / sizeof(faces[0]), 0, kMeshTopologyTriangles));
        mesh->RecalculateBounds();
        m_Objects.push_back(mesh);
        GameObject& gameObject = NewObject(position, Quaternionf());
        std::string error;
        MeshRenderer* renderer =
            static_cast<MeshRenderer*>(AddComponent(gameObject, MeshRenderer::GetClassIDStatic(), nullptr, &error));
        ASSERT_NE(nullptr, renderer) << error;
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(&material), 0);
        renderer->SetCastShadows(castShadows);
        renderer->SetReceiveShadows(true);
        // Activated last, when mesh, material and shadow flags are all in place.
        gameObject.Activate();
    }
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader =
            static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        // Expectations instead of assertions, because a fatal assertion returns without a value
        // and this method has to return a shader.
        EXPECT_TRUE(shader->SetText(text));
        EXPECT_TRUE(shader->IsSupported()) << shader->GetName();
        GetScriptMapper()->AddShader(shader, shader->GetName());
        m_Objects.push_back(shader);
        return shader;
    }

    std::vector<int> m_Created;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(ShadowMapPoolTest, EveryFramesShadowMapGoesBackToThePoolOverAHundredFrames)
{
    if (IsSkipped())
        return;
    // With shadows off in the quality level the pool counts below would hold without a single
    // shadow map drawn.
    ASSERT_GT(GetCurrentQualityLevel().shadows, 0) << "the current quality level draws shadows";
    std::ifstream in(GoldenFixturePath("Scenes/ShadowedBoxes/Test-ShadowedDiffuse.shader"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    Material* material = Material::CreateMaterial(MakeShader(text), 0);
    m_Objects.push_back(material);

    GameObject& cameraObject = NewObject(Vector3f(0.0f, 3.0f, -6.0f), EulerToQuaternion(Vector3f(0.5f, 0.0f, 0.0f)));
    Camera* camera = static_cast<Camera*>(AddComponent(cameraObject, Camera::GetClassIDStatic()));
    ASSERT_NE(nullptr, camera);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera->SetClearFlags(kClearSolidColor);
    cameraObject.Activate();

    GameObject& sunObject = NewObject(Vector3f(0.0f, 5.0f, 0.0f), EulerToQuaternion(Vector3f(0.9f, 0.6f, 0.0f)));
    Light* sun = static_cast<Light*>(AddComponent(sunObject, Light::GetClassIDStatic()));
    ASSERT_NE(nullptr, sun);
    sun->Reset();
    // A directional light shines along its rotation, so the object's position has no effect on the
    // shadow.
    sun->SetType(kLightDirectional);
    sun->SetShadows(1);
    sunObject.Activate();
    sun->AwakeFromLoad(kDefaultAwakeFromLoad);

    // The caster spans y from 0 to 1, and the floor's top is at -0.05 + 0.05 = 0, so the box
    // stands exactly on it. The floor casts nothing, which leaves the first box as the sole source
    // of the caster count.
    NewBox(Vector3f(0.0f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), *material, true);
    NewBox(Vector3f(0.0f, -0.05f, 0.0f), Vector3f(12.0f, 0.1f, 12.0f), *material, false);

    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    size_t freeAfterFirst = 0;
    for (int frame = 0; frame < 100; ++frame)
    {
        // The statistics are cleared each frame, so the caster count checked below belongs to this
        // frame and not to an earlier one.
        m_Device->GetFrameStats().ResetDrawStats();
        Renderer::ProcessUpdateList();
        GetRenderManager().RenderCameras();
        ASSERT_GT(m_Device->GetFrameStats().GetDraw().shadowCasters, 0) << "frame " << frame << " drew a shadow map";
        ASSERT_EQ(0u, pool.GetTakenCount()) << "frame " << frame << " kept a pooled texture";
        // Collected before counting in every frame, the first included, so that all the compared
        // numbers are taken at the same point.
        pool.GarbageCollect();
        if (frame == 0)
            freeAfterFirst = pool.GetFreeCount();
        else
            ASSERT_EQ(freeAfterFirst, pool.GetFreeCount()) << "frame " << frame;
    }
    // Equal counts alone would also hold at zero, if the shadow map never came from this pool;
    // this rules that out.
    EXPECT_GE(freeAfterFirst, 1u) << "the shadow map is among the pool's free textures";
}
