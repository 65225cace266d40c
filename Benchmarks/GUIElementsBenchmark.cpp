// One frame of a heads-up display: 500 textured quads and 100 short texts. Ours: GUITexture and
// GUIText elements drawn by a camera's GUILayer on the OpenGL ES 2.0 device. Theirs: Dear ImGui
// building the same images and texts into a draw list, drawn by a minimal ES 2.0 renderer of its
// draw commands. Both on one headless llvmpipe context, each frame finished with glFinish; the
// "draw calls" counter is per frame.
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Benchmarks/ImGuiGLES2Renderer.h"

#include <benchmark/benchmark.h>
#include <imgui/imgui.h>

#include <cstdarg>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Draws the same HUD layout through the engine's GUI layer and through Dear ImGui, on one shared
// OpenGL ES context. GUIScene boots the engine and builds the elements once, and Scene hands that
// instance to both benchmarks. The Dear ImGui side needs it too, because the context comes from
// there, so each benchmark checks ready before touching GL. ImGuiRenderer rebuilds its draw list
// every frame, while the engine's elements persist between frames.
constexpr int kQuads = 500, kTexts = 100;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
const char* const kText = "Score 12345";

void Silent(int, const char*, va_list) {}

// Both class and name have to match, since one name can belong to several resources: "Arial.ttf"
// is looked up below once as a material and once as a font. Returns 0 when nothing matches.
int BuiltinID(int classID, const char* name)
{
    for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
        if (resource.classID == classID && resource.name == name)
            return resource.instanceID;
    return 0;
}

// The engine with the GUI texture shader and a static default font standing in for the built-in
// resources, a GUI camera and the HUD's elements.
struct GUIScene
{
    // Turns true only at the very end of the constructor, so an early return for a missing display
    // or device leaves it false and the benchmarks skip.
    bool ready = false;
    GUILayer* layer = nullptr;
    std::unique_ptr<PathNamePersistentManager> persistent;

    GUIScene()
    {
        SetConsoleOutputCallback(&Silent);
        if (!EaglContext::IsDisplayAvailable())
            return;
        StartObjectModel();
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        // The surface's API level and size have to be stored before InitializeGfxDevice is called.
        MainSurfaceSettings settings;
        settings.api = 2;
        settings.systemWidth = kScreenWidth;
        settings.systemHeight = kScreenHeight;
        SetMainSurfaceSettings(settings);
        if (!InitializeGfxDevice())
            return;
        Prismal::InitializeShaderGlobals();
        persistent = std::make_unique<PathNamePersistentManager>();
        // Registration has to come before the first BuiltinID call, which searches the registered
        // list.
        GetBuiltinResourceManager().RegisterBuiltinResources();
        std::ifstream source(std::string(MIREL_SOURCE_DIR) + "/Content/Shaders/Internal-GUITexture.shader");
        // Producing the object under the built-in resource's own instance ID lets it be found
        // wherever that ID is referenced. The material and the font below are placed the same way.
        Shader* shader = static_cast<Shader*>(Object::Produce(
            Shader::GetClassIDStatic(), BuiltinID(Shader::GetClassIDStatic(), "Internal-GUITexture.shader"), kMemShader,
            kCreateObjectDefault));
        shader->SetText(std::string(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()));
        Material* material = static_cast<Material*>(Object::Produce(
            Material::GetClassIDStatic(), BuiltinID(Material::GetClassIDStatic(), "Arial.ttf"), kMemShader,
            kCreateObjectDefault));
        material->Reset();
        material->SetShader(shader);
        Font* font = static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), BuiltinID(Font::GetClassIDStatic(), "Arial.ttf"),
                                                        kMemBaseObject, kCreateObjectDefault));
        font->Reset();
        font->SetFontSize(13);
        font->SetLineSpacing(13);
        font->SetAscent(13);
        font->SetPixelScale(1);
        std::vector<CharacterInfo> cells;
        // Covers codes 32 to 126, the 95 printable ASCII characters, which include every character
        // of kText. All cells share one size and the full texture area, so no font file is needed.
        for (int c = 32; c < 127; ++c)
        {
            CharacterInfo cell;
            cell.index = c;
            cell.uv = Rectf(0, 0, 1, 1);
            cell.vert = Rectf(0, 0, 7, -13);
            cell.width = 7;
            cells.push_back(cell);
        }
        font->SetCharacterRects(cells);
        font->SetMaterial(PPtr<Material>(material));
        GetRenderManager().SetWindowRect(Rectf(0, 0, kScreenWidth, kScreenHeight));
        SetGUILayerRenderFunction(&GUILayer::RenderLayerOfCamera);

        GameObject& cameraObject = NewObject(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        AddComponent(cameraObject, Camera::GetClassIDStatic());
        layer = static_cast<GUILayer*>(AddComponent(cameraObject, GUILayer::GetClassIDStatic()));
        // All quads share this one texture, as the Dear ImGui quads share theirs.
        Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad);
        texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1);
        texture->Apply(false, false);
        for (int i = 0; i < kQuads; ++i)
        {
            // The quads form 25 columns by 20 rows in 0..1 screen coordinates, each centred in its
            // cell. Quad 26 lands at x = 1.5 / 25 = 0.06 and y = 1.5 / 20 = 0.075. Depth cycles
            // through 0 to 6, so neighbours in creation order differ in z.
            const Vector3f position((float(i % 25) + 0.5f) / 25.0f, (float(i / 25) + 0.5f) / 20.0f, float(i % 7));
            GameObject& object = NewObject(position, Vector3f(0, 0, 1));
            GUITexture* element = static_cast<GUITexture*>(AddComponent(object, GUITexture::GetClassIDStatic()));
            // The inset runs from -16 to +16 around the position, which matches the 32 by 32 pixel
            // quads in ImGuiRenderer::Frame.
            element->SetPixelInset(Rectf(-16, -16, 32, 32));
            element->SetBorders(4, 4, 4, 4);
            element->SetTexture(texture);
        }
        for (int i = 0; i < kTexts; ++i)
        {
            // Texts sit in a 10 by 10 grid: text 23 gets x = 0.3 and y = 0.2 + 0.05 = 0.25. Their
            // z of 10 lies beyond the quads' range of 0 to 6.
            GameObject& object = NewObject(Vector3f(float(i % 10) / 10.0f, float(i / 10) / 10.0f + 0.05f, 10), Vector3f(1, 1, 1));
            GUIText* text = static_cast<GUIText*>(AddComponent(object, GUIText::GetClassIDStatic()));
            text->SetText(kText);
        }
        // Draws one frame here, so that work done only on the first draw stays out of the timed
        // loop.
        GUILayer::RenderGUILayer(*layer);
        ready = true;
    }

    // The Transform has to be added before the position and scale are set, because QueryComponent
    // looks it up on the object. Callers add their drawing component afterwards, when the object
    // is already active.
    static GameObject& NewObject(const Vector3f& position, const Vector3f& scale)
    {
        GameObject* object = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        AddComponent(*object, Transform::GetClassIDStatic());
        object->QueryComponent<Transform>()->SetPosition(position);
        object->QueryComponent<Transform>()->SetLocalScale(scale);
        object->Activate();
        return *object;
    }
};

// The static local builds the scene on first use and keeps it for the rest of the process, so a
// failed start is not repeated either.
GUIScene& Scene()
{
    static GUIScene scene;
    return scene;
}

// The shared Dear ImGui side, with this benchmark's frames.
struct ImGuiRenderer : ImGuiGLES2Renderer
{
    ImGuiRenderer() : ImGuiGLES2Renderer(kScreenWidth, kScreenHeight) {}

    // Builds the frame's draw list and draws it; returns the draw calls made.
    int Frame()
    {
        ImGui::NewFrame();
        ImDrawList* list = ImGui::GetForegroundDrawList();
        // Dear ImGui treats texture IDs as opaque values. Going through intptr_t widens the GL
        // texture name to pointer size before the cast.
        const ImTextureID image = reinterpret_cast<ImTextureID>(intptr_t(imageTexture));
        for (int i = 0; i < kQuads; ++i)
        {
            // This is the same 25 by 20 grid scaled to pixels: quad 0 is centred at x = 0.02 *
            // 1024 = 20.48 and y = 0.025 * 768 = 19.2.
            const float x = (float(i % 25) + 0.5f) / 25.0f * kScreenWidth, y = (float(i / 25) + 0.5f) / 20.0f * kScreenHeight;
            list->AddImage(image, ImVec2(x - 16, y - 16), ImVec2(x + 16, y + 16));
        }
        for (int i = 0; i < kTexts; ++i)
            list->AddText(ImVec2(float(i % 10) / 10.0f * kScreenWidth, float(i / 10) / 10.0f * kScreenHeight),
                          IM_COL32_WHITE, kText);
        // Render closes the frame opened by NewFrame, and GetDrawData is valid only after it.
        ImGui::Render();
        return Draw(*ImGui::GetDrawData());
    }
};

void BM_GUILayerFrame(benchmark::State& state)
{
    GUIScene& scene = Scene();
    if (!scene.ready)
    {
        state.SkipWithError("no EGL display or no OpenGL ES 2.0 device");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    int drawCalls = 0;
    for (auto _ : state)
    {
        // Resetting on each iteration makes the count cover a single frame. The value reported
        // after the loop is that of the last one.
        device.GetFrameStats().ResetDrawStats();
        GUILayer::RenderGUILayer(*scene.layer);
        drawCalls = device.GetFrameStats().GetDraw().drawCalls;
        // GL commands may still be queued when the draw calls return. Waiting here charges the
        // rendering itself to this frame instead of a later one.
        GLES2().glFinish();
    }
    state.counters["draw calls"] = drawCalls;
}
BENCHMARK(BM_GUILayerFrame)->Name("HudFrame@mirel")->Unit(benchmark::kMicrosecond);

void BM_DearImGuiFrame(benchmark::State& state)
{
    if (!Scene().ready)
    {
        state.SkipWithError("no EGL display or no OpenGL ES 2.0 device");
        return;
    }
    // Constructed on the first call that passes the ready check, so the GL context already exists,
    // and then reused by later calls. Its setup happens outside the timed loop.
    static ImGuiRenderer renderer;
    int drawCalls = 0;
    for (auto _ : state)
    {
        drawCalls = renderer.Frame();
        GLES2().glFinish();
    }
    state.counters["draw calls"] = drawCalls;
}
BENCHMARK(BM_DearImGuiFrame)->Name("HudFrame@imgui")->Unit(benchmark::kMicrosecond);
} // namespace
