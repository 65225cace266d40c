// A repaint of 200 buttons and 50 labels. Ours: the native button and label drawing a bordered
// background through the clip mask and the text through the text material, on the OpenGL ES 2.0
// device. Theirs: Dear ImGui building the same buttons and labels in one window, drawn by a
// minimal ES 2.0 renderer of its draw commands. Both on one headless llvmpipe context, each frame
// finished with glFinish; the "draw calls" counter is per frame. Then a text field of 200
// characters: ours its style drawn with its control id (what a field's repaint draws), theirs an
// InputText of the same text, each alone in a frame.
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
#include "Runtime/IMGUI/GUIClipMask.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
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
// Times the engine's styled controls against Dear ImGui's, with both sides taking their rectangles
// and texts from the same helpers and constants. StyleScene starts the engine and device once and
// holds the styles and contents; its two repaint methods open a pass through BeginRepaint, draw,
// and close it again. ImGuiRenderer builds the matching windows and hands the draw data to its
// base class. Every benchmark asks for Scene() first, the Dear ImGui ones too, because the scene's
// start brings up the graphics device, and skips when that failed.
constexpr int kButtons = 200, kLabels = 50, kFieldCharacters = 200;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
const char* const kButtonText = "Play";
const char* const kLabelText = "Best 12345";

// Ten columns of twenty buttons, and five columns of ten labels below them.
Rectf ButtonRect(int i)
{
    // Button 37 is in column 7, row 3, so it sits at (710, 100). The last one, 199, ends at x 1000
    // and y 604, which leaves it clear of the labels starting at 620.
    return Rectf(10 + float(i % 10) * 100, 10 + float(i / 10) * 30, 90, 24);
}
Rectf LabelRect(int i)
{
    // Label 49 is in column 4, row 9: x 810, y 746, ending at 760, still inside the 768 high
    // screen.
    return Rectf(10 + float(i % 5) * 200, 620 + float(i / 5) * 14, 190, 14);
}

void Silent(int, const char*, va_list) {}

// Both the class and the name have to match, since the font and its material are registered under
// the same name. Returns 0 when nothing matches.
int BuiltinID(int classID, const char* name)
{
    for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
        if (resource.classID == classID && resource.name == name)
            return resource.instanceID;
    return 0;
}

// The engine with the GUI shaders and a static default font standing in for the built-in
// resources, the GUI state, and a bordered button style.
struct StyleScene
{
    // Set as the constructor's last step, so it stays false after either early return and the
    // benchmarks skip.
    bool ready = false;
    std::unique_ptr<PathNamePersistentManager> persistent;
    GUIStyle button, label, field;
    ObjectGUIState script;
    std::vector<GUIContent> buttonContents, labelContents;
    GUIContent fieldContent;

    // Creates the shader under the instance id registered for the built-in of that name, so that a
    // lookup by that id finds this one. The source is read from the source tree at run time; a
    // file that does not open gives an empty text.
    static Shader* CompileBuiltin(const char* name)
    {
        std::ifstream source(std::string(MIREL_SOURCE_DIR) + "/Content/Shaders/" + name);
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), BuiltinID(Shader::GetClassIDStatic(), name),
                                                              kMemShader, kCreateObjectDefault));
        shader->SetText(std::string(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()));
        return shader;
    }

    StyleScene()
    {
        SetConsoleOutputCallback(&Silent);
        if (!EaglContext::IsDisplayAvailable())
            return;
        StartObjectModel();
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        MainSurfaceSettings settings;
        settings.api = 2;
        settings.systemWidth = kScreenWidth;
        settings.systemHeight = kScreenHeight;
        SetMainSurfaceSettings(settings);
        if (!InitializeGfxDevice())
            return;
        Prismal::InitializeShaderGlobals();
        InitializeBuiltinTextures();
        persistent = std::make_unique<PathNamePersistentManager>();
        // Has to come before the shaders, the material and the font below, because BuiltinID
        // searches the list this fills.
        GetBuiltinResourceManager().RegisterBuiltinResources();
        for (const char* name : {"Internal-GUITexture.shader", "Internal-GUITextureClip.shader",
                                 "Internal-GUITextureClipText.shader", "Internal-GUITextureBlit.shader"})
            CompileBuiltin(name);
        Material* material = static_cast<Material*>(Object::Produce(
            Material::GetClassIDStatic(), BuiltinID(Material::GetClassIDStatic(), "Arial.ttf"), kMemShader,
            kCreateObjectDefault));
        material->Reset();
        Font* font = static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), BuiltinID(Font::GetClassIDStatic(), "Arial.ttf"),
                                                        kMemBaseObject, kCreateObjectDefault));
        font->Reset();
        font->SetFontSize(13);
        font->SetLineSpacing(13);
        font->SetAscent(13);
        font->SetPixelScale(1);
        std::vector<CharacterInfo> cells;
        // Covers the 95 characters from space to '~'. Each advances 7, so the four letters of a
        // button's text measure 28, while the 200 characters of the field come to 1,400 and
        // overrun its 1,000 wide rectangle.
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
        // Together with the full 0 to 1 uv of each cell, this makes every glyph sample the whole
        // white texture, so no font atlas is needed.
        font->SetTexture(PPtr<Texture>(GetWhiteTexture()));

        Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad);
        texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1);
        texture->Apply(false, false);
        button.m_States[0].m_Background = texture->GetInstanceID();
        // A border of 4 on each side of the 16 x 16 texture leaves an 8 x 8 middle to stretch.
        button.m_Border = RectOffset{4, 4, 4, 4};
        button.m_Padding = RectOffset{4, 4, 4, 4};
        button.m_Alignment = 4;
        label.m_Padding = RectOffset{2, 2, 0, 0};
        GUIContent content;
        for (const char* c = kButtonText; *c; ++c)
            content.m_Text.push_back(char16_t(*c));
        buttonContents.assign(kButtons, content);
        // The same content object is reused, so the button text has to go before the label text is
        // appended. The earlier assign has already copied it into the buttons' vector.
        content.m_Text.clear();
        for (const char* c = kLabelText; *c; ++c)
            content.m_Text.push_back(char16_t(*c));
        labelContents.assign(kLabels, content);
        // Starts as a copy of the finished button style, so the field has the same background,
        // border and padding and differs in alignment alone.
        field = button;
        field.m_Alignment = 0;
        for (int i = 0; i < kFieldCharacters; ++i)
            fieldContent.m_Text.push_back(char16_t('a' + i % 26));
        CreateGUIState();
        // An untimed pass, so that work done on first use stays out of the measurements. It needs
        // the GUI state created just above.
        Repaint();
        ready = true;
    }

    // One repaint pass of the text field alone.
    void RepaintField()
    {
        GUIState& state = BeginRepaint();
        field.DrawWithControlID(state, Rectf(10, 10, 1000, 24), fieldContent, 1, false);
        // Closed in the reverse of the order BeginRepaint opened them: the script's pass first,
        // then the clip around it.
        state.EndOnGUI();
        state.m_Clip.EndOnGUI(state.GetCurrentEvent());
    }

    // Opens a repaint pass and leaves it open: the caller must end both the state and its clip
    // after drawing. The event is set first because the clip's begin reads it back from the state.
    GUIState& BeginRepaint()
    {
        GUIState& state = GetGUIState();
        InputEvent event;
        event.type = InputEvent::kRepaint;
        // Far outside the screen, so no control lies under the pointer and a hover look cannot
        // vary the work.
        event.mousePosition = Vector2f(-1000, -1000);
        state.SetCurrentEvent(event);
        state.m_Clip.BeginOnGUI(state.GetCurrentEvent());
        state.BeginOnGUI(script);
        GfxDevice& device = GetGfxDevice();
        Matrix4x4f ortho;
        // Bottom is 768 and top 0, so y grows downwards and one unit is one pixel: (0, 0) is the
        // top left corner and (512, 384) the centre.
        ortho.SetOrtho(0, float(kScreenWidth), float(kScreenHeight), 0, -1, 100);
        device.SetProjectionMatrix(ortho.GetPtr());
        device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        SetGUIClipTextureMatrix(Rectf(0, 0, float(kScreenWidth), float(kScreenHeight)));
        return state;
    }

    // One repaint pass of the controls under a pixel projection of the screen.
    void Repaint()
    {
        GUIState& state = BeginRepaint();
        for (int i = 0; i < kButtons; ++i)
            IMGUI::GUIButton(state, ButtonRect(i), buttonContents[size_t(i)], button);
        for (int i = 0; i < kLabels; ++i)
            IMGUI::GUILabel(state, LabelRect(i), labelContents[size_t(i)], label);
        state.EndOnGUI();
        state.m_Clip.EndOnGUI(state.GetCurrentEvent());
    }
};

// Built on the first call and kept for the process, including when the start failed, so it is not
// attempted again.
StyleScene& Scene()
{
    static StyleScene scene;
    return scene;
}

// The shared Dear ImGui side, with this benchmark's frames.
struct ImGuiRenderer : ImGuiGLES2Renderer
{
    ImGuiRenderer() : ImGuiGLES2Renderer(kScreenWidth, kScreenHeight) {}

    // One window of 200 buttons and 50 labels, built and drawn; returns the draw calls made.
    int Frame()
    {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(float(kScreenWidth), float(kScreenHeight)));
        ImGui::Begin("controls", nullptr, ImGuiWindowFlags_NoDecoration);
        for (int i = 0; i < kButtons; ++i)
        {
            const Rectf r = ButtonRect(i);
            // Cursor positions are relative to the window, which sits at (0, 0), so the shared
            // rectangles can be used unchanged.
            ImGui::SetCursorPos(ImVec2(r.x, r.y));
            // Dear ImGui derives a button's id from its label, and all 200 share one; without the
            // pushed index their ids would collide.
            ImGui::PushID(i);
            ImGui::Button(kButtonText, ImVec2(r.width, r.height));
            ImGui::PopID();
        }
        for (int i = 0; i < kLabels; ++i)
        {
            const Rectf r = LabelRect(i);
            ImGui::SetCursorPos(ImVec2(r.x, r.y));
            ImGui::TextUnformatted(kLabelText);
        }
        ImGui::End();
        // Finishes the frame; the draw data read on the next line is valid only after this.
        ImGui::Render();
        return Draw(*ImGui::GetDrawData());
    }

    // One window with one InputText of the field's text, built and drawn.
    int FieldFrame()
    {
        // Static because InputText edits the buffer in place and it should last between frames. It
        // is filled on the first call, and the extra element stays zero as the terminator.
        static char text[kFieldCharacters + 1] = {};
        if (!text[0])
            for (int i = 0; i < kFieldCharacters; ++i)
                text[i] = char('a' + i % 26);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(float(kScreenWidth), float(kScreenHeight)));
        ImGui::Begin("field", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorPos(ImVec2(10, 10));
        ImGui::PushItemWidth(1000);
        // The part from ## on is not displayed but still counts towards the id.
        ImGui::InputText("##field", text, sizeof(text));
        ImGui::PopItemWidth();
        ImGui::End();
        ImGui::Render();
        return Draw(*ImGui::GetDrawData());
    }
};

// One Dear ImGui context for the process.
ImGuiRenderer& Renderer()
{
    static ImGuiRenderer renderer;
    return renderer;
}

void BM_StyledRepaint(benchmark::State& state)
{
    StyleScene& scene = Scene();
    if (!scene.ready)
    {
        state.SkipWithError("no EGL display or no OpenGL ES 2.0 device");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    int drawCalls = 0;
    for (auto _ : state)
    {
        // Reset each iteration, so the count read after the repaint belongs to one frame and needs
        // no dividing.
        device.GetFrameStats().ResetDrawStats();
        scene.Repaint();
        drawCalls = device.GetFrameStats().GetDraw().drawCalls;
        // Waits until the GL work is done, so the iteration covers the rasterising and not just
        // issuing the commands.
        GLES2().glFinish();
    }
    state.counters["draw calls"] = drawCalls;
}
BENCHMARK(BM_StyledRepaint)->Name("ButtonsAndLabels@mirel")->Unit(benchmark::kMicrosecond);

void BM_DearImGuiControls(benchmark::State& state)
{
    if (!Scene().ready)
    {
        state.SkipWithError("no EGL display or no OpenGL ES 2.0 device");
        return;
    }
    ImGuiRenderer& renderer = Renderer();
    int drawCalls = 0;
    for (auto _ : state)
    {
        // Overwritten each iteration, so the counter reports the last frame's draw calls, not a
        // sum.
        drawCalls = renderer.Frame();
        GLES2().glFinish();
    }
    state.counters["draw calls"] = drawCalls;
}
BENCHMARK(BM_DearImGuiControls)->Name("ButtonsAndLabels@imgui")->Unit(benchmark::kMicrosecond);

void BM_FieldRepaint(benchmark::State& state)
{
    StyleScene& scene = Scene();
    if (!scene.ready)
    {
        state.SkipWithError("no EGL display or no OpenGL ES 2.0 device");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    int drawCalls = 0;
    for (auto _ : state)
    {
        device.GetFrameStats().ResetDrawStats();
        // Draws the field alone, so the draw calls read next exclude the buttons and labels.
        scene.RepaintField();
        drawCalls = device.GetFrameStats().GetDraw().drawCalls;
        GLES2().glFinish();
    }
    state.counters["draw calls"] = drawCalls;
}
BENCHMARK(BM_FieldRepaint)->Name("TextField200@mirel")->Unit(benchmark::kMicrosecond);

void BM_DearImGuiField(benchmark::State& state)
{
    if (!Scene().ready)
    {
        state.SkipWithError("no EGL display or no OpenGL ES 2.0 device");
        return;
    }
    ImGuiRenderer& renderer = Renderer();
    int drawCalls = 0;
    for (auto _ : state)
    {
        drawCalls = renderer.FieldFrame();
        GLES2().glFinish();
    }
    state.counters["draw calls"] = drawCalls;
}
BENCHMARK(BM_DearImGuiField)->Name("TextField200@imgui")->Unit(benchmark::kMicrosecond);
} // namespace
