// Four test-built particle systems, camera-facing, upright, stretched and mesh particles over a
// 2 × 2 texture sheet, simulated for 120 frames and drawn by a camera through the forward loop
// on the real OpenGL ES 2.0 device: the tile each shows is first checked at the place the camera
// projects it to, the draw calls and the batch read from the device's frame statistics, then the
// picture against its golden.
#include "Tests/GfxDevice/GLES20DeviceFixture.h"
#include "Tests/ParticleSystem/ParticleSystemTestBuilder.h"
#include "Tests/TestSupport/GoldenImage.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RenderManagerSlots.h"
#include "Tests/TestSupport/TextureClassSlots.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Utilities/Quaternion.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
const int kSide = 64;

// Vertex colour times the texture, blended over what is there.
const char* const kParticleShader = R"(Shader "Hidden/Test-Particles" {
    Properties { _MainTex ("Texture", 2D) = "white" {} }
    SubShader { Tags { "Queue" = "Transparent" } Pass {
        ZTest Always Cull Off ZWrite Off Fog { Mode Off }
        Blend SrcAlpha OneMinusSrcAlpha
        Program "vp" { SubProgram "gles " { "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec4 c;
varying vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; c = _glesColor; uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
varying vec4 c;
varying vec2 uv;
void main() { gl_FragColor = c * texture2D(_MainTex, uv); }
#endif
" } }
    } }
})";

// The sheet's tiles: frame 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
const uint8_t kTiles[4][3] = {{40, 80, 230}, {250, 220, 30}, {230, 40, 40}, {40, 210, 70}};

class ParticleSystemDrawTest : public GLES20DeviceTest
{
protected:
    ScopedRenderManagerSlots m_RenderManagerSlots;
    ScopedTextureClassSlots m_TextureSlots;

    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Time = static_cast<TimeManager*>(GetTimeManagerIfExists());
        ASSERT_NE(nullptr, m_Time);
        m_Time->SetTimeScale(1.0f);
        m_Time->ResetTime();
        for (int frame = 0; frame < 3; ++frame)
            Step();
        Prismal::InitializeShaderGlobals();
        if (GetGameManagerIfExists(kScriptMapper) == nullptr)
            SetGameManager(kScriptMapper,
                           Object::Produce(ScriptMapper::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        CreateRendererScene();
        CreateLODGroupManager();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, float(kSide), float(kSide)));
        SetParticleSystemRendererHooks(ParticleSystemRenderer::GetHooks());
        m_PreviousBatch = BatchRenderer::GetBatchedDraw(kRendererParticleSystem);
        BatchRenderer::SetBatchedDraw(kRendererParticleSystem, &ParticleSystemRenderer::RenderMultiple,
                                      &ParticleSystemRenderer::MayBatch);
        ParticleSystem::SetJobSchedulerForTests(nullptr);
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            ParticleSystem::CleanupManager();
            ParticleSystem::ResetJobSchedulerForTests();
            BatchRenderer::SetBatchedDraw(kRendererParticleSystem, m_PreviousBatch);
            SetParticleSystemRendererHooks(ParticleSystemRendererHooks());
            for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
                if (Object* object = FindObjectInIDMap(*it))
                    DestroyObjectHighLevel(object, true);
            DestroyLODGroupManager();
            DestroyRendererScene();
        }
        GLES20DeviceTest::TearDown();
    }

    void Step()
    {
        m_Clock.Advance(1.0 / 60.0);
        m_Time->Update();
    }
    GameObject& NewObject(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = CreateGameObjectWithTransform(name);
        gameObject.QueryComponent<Transform>()->SetPosition(position);
        m_Created.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    // A system emitting 10 particles a second at its place, none ever dying, white, 1.5 big,
    // showing the sheet's frame at `frame` of the sheet.
    ParticleSystemRenderer& NewSystem(const char* name, const Vector3f& position, int mode, Material* material,
                                      float frame, float speed)
    {
        GameObject& gameObject = NewObject(name, position);
        ParticleSystem& system =
            *static_cast<ParticleSystem*>(AddComponent(gameObject, ParticleSystem::GetClassIDStatic()));
        system.shapeModule.enabled = 0;
        system.emissionModule.rate.SetConstant(10.0f);
        system.initialModule.startLifetime.SetConstant(100.0f);
        system.initialModule.startSpeed.SetConstant(speed);
        system.initialModule.startSize.SetConstant(1.5f);
        system.initialModule.startRotation.SetConstant(0.0f);
        system.initialModule.startColor.maxColor = ColorRGBA32(255, 255, 255, 255);
        m_Sheets.emplace_back(new TextureSheetAnimationModule);
        TextureSheetAnimationModule& sheet = *m_Sheets.back();
        sheet.enabled = 1;
        sheet.tilesX = sheet.tilesY = 2;
        sheet.frameOverTime.SetConstant(frame);
        system.textureSheetAnimation = &sheet;
        ParticleSystemRenderer& renderer =
            *static_cast<ParticleSystemRenderer*>(AddComponent(gameObject, ParticleSystemRenderer::GetClassIDStatic()));
        renderer.SetRenderMode(mode);
        renderer.GetSettings().maxParticleSize = 1.0f;
        renderer.GetSettings().velocityScale = 0.2f;
        renderer.GetSettings().lengthScale = 1.0f;
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(material), 0);
        StartParticleSystem(system);
        m_Systems.push_back(&system);
        return renderer;
    }
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        EXPECT_TRUE(shader->SetText(text));
        EXPECT_TRUE(shader->IsSupported()) << shader->GetName();
        m_Created.push_back(shader->GetInstanceID());
        return shader;
    }
    Texture2D& MakeSheet()
    {
        Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad);
        texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1);
        // Row 0 of the data is v = 0, the bottom of the texture: frames 2 and 3 there.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const int tile = (y < 8 ? 2 : 0) + (x < 8 ? 0 : 1);
                texture->SetPixel(0, x, y,
                                  ColorRGBAf(kTiles[tile][0] / 255.0f, kTiles[tile][1] / 255.0f, kTiles[tile][2] / 255.0f, 1.0f));
            }
        // Nearest texels: a quad's tile edge takes no colour of the tile beside it.
        texture->SetFilterMode(kTexFilterNearest);
        texture->Apply(false, false);
        m_Created.push_back(texture->GetInstanceID());
        return *texture;
    }
    Material* MakeMaterial(Shader* shader, Texture2D& sheet)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetTexture(FastPropertyName::GetID("_MainTex"), sheet.GetInstanceID());
        m_Created.push_back(material->GetInstanceID());
        return material;
    }

    ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    std::vector<int> m_Created;
    std::vector<ParticleSystem*> m_Systems;
    std::vector<std::unique_ptr<TextureSheetAnimationModule>> m_Sheets;
    BatchRenderer::BatchedDraw m_PreviousBatch = nullptr;
};

const uint8_t* Pixel(const Image& picture, int x, int y)
{
    return picture.GetImageData() + (y * picture.GetWidth() + x) * 4;
}

void ExpectTile(const Image& picture, const Vector3f& screen, int tile, const char* what)
{
    const int x = int(std::floor(screen.x)), y = int(std::floor(screen.y));
    ASSERT_TRUE(x >= 0 && x < kSide && y >= 0 && y < kSide) << what;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int(kTiles[tile][c]), int(Pixel(picture, x, y)[c]), 3) << what << " channel " << c;
}
} // namespace

TEST_F(ParticleSystemDrawTest, FourSystemsShowTheirTilesWithTwoBatchedAndMatchTheGolden)
{
    if (IsSkipped())
        return;
    Shader* shader = MakeShader(kParticleShader);
    Texture2D& sheet = MakeSheet();
    Material* facingMaterial = MakeMaterial(shader, sheet);
    Material* otherMaterial = MakeMaterial(shader, sheet);

    // Camera-facing and upright quads share a material and batch; stretched and mesh particles
    // have another, and mesh particles never batch.
    NewSystem("Facing", Vector3f(-2.5f, 1.5f, 0.0f), kParticleModeBillboard, facingMaterial, 0.5f, 0.0f);
    NewSystem("Upright", Vector3f(2.5f, 1.5f, 0.0f), kParticleModeVertical, facingMaterial, 0.75f, 0.0f);
    ParticleSystemRenderer& stretched =
        NewSystem("Stretched", Vector3f(-3.5f, -2.0f, 0.0f), kParticleModeStretched, otherMaterial, 0.0f, 1.0f);
    // Its particles fly along +x: the emitter's z axis turned a quarter about y.
    stretched.GetGameObject()->QueryComponent<Transform>()->SetRotation(
        AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));
    ParticleSystemRenderer& mesh =
        NewSystem("Mesh", Vector3f(2.5f, -2.0f, 0.0f), kParticleModeMesh, otherMaterial, 0.0f, 0.0f);
    // A square facing the camera whose texture coordinates sit inside the bottom-right tile.
    Mesh* square = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    square->Reset();
    square->SetName("Square");
    const Vector3f corners[] = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    const Vector2f uvs[] = {{0.75f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.25f}};
    square->SetVertices(corners, 4);
    square->SetUV(0, uvs, 4);
    Mesh::IndexContainer indices;
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        indices.push_back(i);
    Mesh::SubMeshContainer submeshes(1);
    submeshes[0].indexCount = 6;
    submeshes[0].topology = kMeshTopologyTriangles;
    square->AssignIndicesAndSubMeshes(indices, submeshes);
    m_Created.push_back(square->GetInstanceID());
    mesh.SetMesh(0, square);

    GameObject& cameraObject = NewObject("Camera", Vector3f(0.0f, 0.0f, -10.0f));
    Camera* camera = static_cast<Camera*>(AddComponent(cameraObject, Camera::GetClassIDStatic()));
    camera->SetFov(60.0f);
    camera->SetNear(0.3f);
    camera->SetFar(100.0f);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    LogCapture log;
    for (int frame = 0; frame < 120; ++frame)
    {
        Step();
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    for (ParticleSystem* system : m_Systems)
        EXPECT_NEAR(20.0, double(system->particles.GetCount()), 2.0) << system->GetGameObject()->GetName();
    Renderer::ProcessUpdateList();
    m_Device->ResetFrameStats();
    GetRenderManager().RenderCameras();
    const GfxDeviceStats::DrawStats& stats = m_Device->GetFrameStats().GetDraw();
    // The facing and upright renderers in one batched call, the stretched and the mesh ones alone.
    EXPECT_EQ(3, stats.drawCalls);
    EXPECT_EQ(2, stats.batchedDrawCalls);
    EXPECT_EQ(0u, log.Count());

    Image picture;
    RenderTexture::SetActive(nullptr);
    picture.ReformatImage(kSide, kSide, kTexFormatRGBA32);
    ASSERT_TRUE(m_Device->ReadbackImage(picture, 0, 0, kSide, kSide, 0, 0));
    // Where the camera projects each emitter: the tile its frame shows (0.5 → 2, 0.75 → 3; the
    // mesh's texture coordinates lie in tile 3, the stretched trail's frame 0 is tile 0).
    ExpectTile(picture, camera->WorldToScreenPoint(Vector3f(-2.5f, 1.5f, 0.0f)), 2, "camera-facing");
    ExpectTile(picture, camera->WorldToScreenPoint(Vector3f(2.5f, 1.5f, 0.0f)), 3, "upright");
    ExpectTile(picture, camera->WorldToScreenPoint(Vector3f(2.5f, -2.0f, 0.0f)), 3, "mesh");
    // Half way along the trail the particles flew in 2 seconds at 1 unit a second.
    ExpectTile(picture, camera->WorldToScreenPoint(Vector3f(-2.5f, -2.0f, 0.0f)), 0, "stretched");
    // Between them, nothing.
    const uint8_t* middle = Pixel(picture, kSide / 2, kSide / 2);
    EXPECT_EQ(0, middle[0] + middle[1] + middle[2]);
    ExpectMatchesGolden(picture, "Particles/ParticleSystems64.png", 2);
}
