// A camera with two native image filters, an inverting one and then a greying one, on the real
// OpenGL ES 2.0 device: drawn into a pooled texture from its clear, and read from the screen where
// two other cameras drew; every pixel of known colour is first checked against grey(1 - colour),
// then the picture against its golden.
#include "Tests/GfxDevice/GLES20DeviceFixture.h"
#include "Tests/TestSupport/GoldenImage.h"
#include "Tests/TestSupport/LogCapture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Image.h"
#include "Tests/TestSupport/RenderManagerSlots.h"
#include "Tests/TestSupport/TextureClassSlots.h"

#include <cmath>
#include <string>

namespace
{
const int kSide = 64;

// One GLSL pass over "_MainTex"; `body` turns the texel c into the output colour.
std::string FilterShader(const char* name, const char* body)
{
    return std::string("Shader \"") + name + R"(" {
    Properties { _MainTex ("Texture", 2D) = "white" {} }
    SubShader { Pass {
        ZTest Always Cull Off ZWrite Off Fog { Mode Off }
        Program "vp" { SubProgram "gles " { "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
varying vec2 uv;
void main() { vec4 c = texture2D(_MainTex, uv); )" + body + R"( }
#endif
" } }
    } }
})";
}

Material* g_Invert = nullptr;
Material* g_Grey = nullptr;
int g_Calls = 0;

void InvertFilter(Component*, RenderTexture* source, RenderTexture* destination)
{
    ++g_Calls;
    ImageFilters::BlitWithMaterial(source, destination, g_Invert, 0, true);
}

void GreyFilter(Component*, RenderTexture* source, RenderTexture* destination)
{
    ++g_Calls;
    ImageFilters::BlitWithMaterial(source, destination, g_Grey, 0, true);
}

// What the two filters make of a colour, computed here: 1 - c, then its Rec. 601 luma.
int InvertedGrey(const int rgb[3])
{
    const float luma = 0.299f * (1.0f - rgb[0] / 255.0f) + 0.587f * (1.0f - rgb[1] / 255.0f) +
                       0.114f * (1.0f - rgb[2] / 255.0f);
    return int(std::lround(luma * 255.0f));
}

class CameraFilterGLTest : public GLES20DeviceTest
{
protected:
    // Pooled targets of the camera's size ask the render manager, and the filters' materials bind
    // their source through the texture classes, as in the program.
    ScopedRenderManagerSlots m_RenderManagerSlots;
    ScopedTextureClassSlots m_TextureSlots;

    void SetUp() override
    {
        static bool started = false;
        if (!started)
        {
            started = true;
            LogCapture quiet;
            StartObjectModel();
            LoadedObjectActivationQueue empty;
            BindGameManagers(empty);
        }
        GLES20DeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Prismal::InitializeShaderGlobals();
        if (GetGameManagerIfExists(kScriptMapper) == nullptr)
            SetGameManager(kScriptMapper,
                           Object::Produce(ScriptMapper::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        CreateRendererScene();
        CreateLODGroupManager();
        CreateTemporaryRenderTexturePool();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, float(kSide), float(kSide)));
        m_Blit = MakeShader(ReadContentShaderSource("Internal-BlitCopy.shader"));
        g_Invert = Material::CreateMaterial(
            MakeShader(FilterShader("Hidden/Test-Invert", "gl_FragColor = vec4(1.0 - c.rgb, 1.0);")), 0);
        g_Grey = Material::CreateMaterial(
            MakeShader(FilterShader("Hidden/Test-Grey",
                                    "float y = dot(c.rgb, vec3(0.299, 0.587, 0.114)); gl_FragColor = vec4(y, y, y, 1.0);")),
            0);
        g_Calls = 0;
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
                if (Object* object = FindObjectInIDMap(*it))
                    DestroyObjectHighLevel(object, true);
            GetTemporaryRenderTexturePool()->Cleanup();
            DestroyTemporaryRenderTexturePool();
            DestroyLODGroupManager();
            DestroyRendererScene();
            DestroySingleObject(g_Invert);
            DestroySingleObject(g_Grey);
            for (Shader* shader : m_Shaders)
                DestroySingleObject(shader);
        }
        GLES20DeviceTest::TearDown();
    }
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        EXPECT_TRUE(shader->SetText(text));
        EXPECT_TRUE(shader->IsSupported()) << shader->GetName();
        GetScriptMapper()->AddShader(shader, shader->GetName());
        m_Shaders.push_back(shader);
        return shader;
    }
    Camera* NewCamera(float depth, const Rectf& viewport, uint32_t clearFlags, const ColorRGBAf& background)
    {
        GameObject* gameObject =
            static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        Camera* camera = static_cast<Camera*>(AddComponent(*gameObject, Camera::GetClassIDStatic()));
        camera->SetDepth(depth);
        camera->SetNormalizedViewportRect(viewport);
        camera->SetClearFlags(clearFlags);
        camera->SetBackgroundColor(background);
        gameObject->Activate();
        m_Created.push_back(gameObject->GetInstanceID());
        return camera;
    }
    // The filters on the camera's GameObject: inverting on the first component, greying on the second.
    void AddInvertThenGrey(Camera& camera)
    {
        GameObject& gameObject = *camera.GetGameObject();
        Component* first = AddComponent(gameObject, LineRenderer::GetClassIDStatic());
        Component* second = AddComponent(gameObject, MeshFilter::GetClassIDStatic());
        ImageFilter grey, invert;
        grey.component = second;
        grey.callback = &GreyFilter;
        invert.component = first;
        invert.callback = &InvertFilter;
        camera.AddImageFilter(grey); // added out of order: they run as their components stand
        camera.AddImageFilter(invert);
    }
    void ReadScreen(Image& picture)
    {
        RenderTexture::SetActive(nullptr);
        picture.ReformatImage(kSide, kSide, kTexFormatRGBA32);
        EXPECT_TRUE(m_Device->ReadbackImage(picture, 0, 0, kSide, kSide, 0, 0));
    }

    Shader* m_Blit = nullptr;
    std::vector<Shader*> m_Shaders;
    std::vector<int> m_Created;
};

const uint8_t* Pixel(const Image& picture, int x, int y)
{
    return picture.GetImageData() + (y * picture.GetWidth() + x) * 4;
}
} // namespace

TEST_F(CameraFilterGLTest, InvertThenGreyTurnsEveryKnownColourIntoTheGreyOfItsInverse)
{
    if (IsSkipped())
        return;
    // Drawn into the filters' pooled texture from the camera's own clear.
    const int red[3] = {204, 51, 26};
    Camera* camera = NewCamera(0.0f, Rectf(0, 0, 1, 1), kClearSolidColor,
                               ColorRGBAf(red[0] / 255.0f, red[1] / 255.0f, red[2] / 255.0f, 1.0f));
    AddInvertThenGrey(*camera);
    GetRenderManager().RenderCameras();
    EXPECT_EQ(2, g_Calls);
    EXPECT_EQ(0u, GetTemporaryRenderTexturePool()->GetTakenCount());
    Image alone;
    ReadScreen(alone);
    for (int y = 0; y < kSide; y += 7)
        for (int x = 0; x < kSide; x += 7)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(InvertedGrey(red), Pixel(alone, x, y)[c], 2) << x << "," << y;

    // Read from the screen: two cameras fill its halves, the filtering one clears nothing and
    // draws straight to the screen, so it grabs what is there.
    const int blue[3] = {26, 77, 230}, yellow[3] = {242, 217, 13};
    NewCamera(-2.0f, Rectf(0, 0, 0.5f, 1), kClearSolidColor,
              ColorRGBAf(blue[0] / 255.0f, blue[1] / 255.0f, blue[2] / 255.0f, 1.0f));
    NewCamera(-1.0f, Rectf(0.5f, 0, 0.5f, 1), kClearSolidColor,
              ColorRGBAf(yellow[0] / 255.0f, yellow[1] / 255.0f, yellow[2] / 255.0f, 1.0f));
    camera->SetClearFlags(kClearNothing);
    g_Calls = 0;
    GetRenderManager().RenderCameras();
    EXPECT_EQ(2, g_Calls);
    EXPECT_EQ(0u, GetTemporaryRenderTexturePool()->GetTakenCount());
    Image halves;
    ReadScreen(halves);
    for (int y = 2; y < kSide; y += 9)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(InvertedGrey(blue), Pixel(halves, 10, y)[c], 2) << "left, row " << y;
            EXPECT_NEAR(InvertedGrey(yellow), Pixel(halves, 50, y)[c], 2) << "right, row " << y;
        }
    }
    ExpectMatchesGolden(halves, "Camera/InvertThenGreyFilters.png", 2);
}
