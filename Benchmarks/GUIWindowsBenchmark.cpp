// A GUI frame of two windows of 100 controls (50 labels and 50 buttons each) and a scroll view of
// 500 labels. Ours: one script whose OnGUI shows the two windows and the scroll view; the GUI
// manager gives it the Layout pass (the windows' functions run for layout, each in its own
// layout cache) and then a release over the first window, which runs that window's function
// again. Nothing is drawn, so no device is needed and no draw calls are counted; a static
// font measures the texts. Theirs: Dear ImGui building the same labels and buttons in two windows
// and the 500 labels in a child region, frame begun and ended, draw data not drawn.
// Microseconds and managed bytes per frame.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/ExportGenerated/GUIEventServices.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MonoBehaviourScriptingHost.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Benchmarks/GUIScriptScene.h"

#include <benchmark/benchmark.h>
#include <imgui/imgui.h>

#include <mono/metadata/mono-gc.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
constexpr int kWindowRows = 50, kScrollLabels = 500;

// The engine with the managed runtime, the GUI manager, a measuring font and the windows script.
struct WindowsScene
{
    bool ready = false;

    WindowsScene()
    {
        if (!gui_bench::StartScriptScene("MirelBenchWindowsScripts.dll", "WindowsScreen"))
            return;
        Frame(); // the skin, the styles' wrappers and the texts made before timing
        ready = true;
    }

    // The layout pass, then a release over the first window, between its controls (a pointer
    // move only updates the hover position for the next repaint).
    static void Frame()
    {
        InputEvent release;
        release.type = InputEvent::kMouseUp;
        release.mousePosition = Vector2f(132, 400);
        GUIManager* gui = GetGUIManager();
        gui->QueueEvent(release);
        gui->SendQueuedEvents();
    }
};

WindowsScene& Scene()
{
    static WindowsScene scene;
    return scene;
}

void BM_GUIWindowsFrame(benchmark::State& state)
{
    WindowsScene& scene = Scene();
    if (!scene.ready)
    {
        state.SkipWithError("the managed runtime or the windows script did not start");
        return;
    }
    mono_gc_collect(mono_gc_max_generation());
    const int64_t before = mono_gc_get_used_size();
    for (auto _ : state)
        WindowsScene::Frame();
    state.counters["managed_bytes_per_frame"] =
        benchmark::Counter(double(mono_gc_get_used_size() - before) / double(state.iterations()));
}
BENCHMARK(BM_GUIWindowsFrame)->Name("WindowsScreen@mirel")->Unit(benchmark::kMicrosecond);

// One Dear ImGui context with its default font built, for the process.
struct ImGuiWindows
{
    char texts[kScrollLabels][24];

    ImGuiWindows()
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(kScreenWidth), float(kScreenHeight));
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        for (int i = 0; i < kScrollLabels; ++i)
            std::snprintf(texts[i], sizeof(texts[i]), "Crate %d", i);
    }

    void Window(const char* title, float x)
    {
        ImGui::SetNextWindowPos(ImVec2(x, 0));
        ImGui::SetNextWindowSize(ImVec2(264, 740));
        ImGui::Begin(title);
        for (int i = 0; i < kWindowRows; ++i)
        {
            ImGui::TextUnformatted(texts[i]);
            ImGui::SameLine();
            ImGui::PushID(i);
            ImGui::Button(texts[kWindowRows + i]);
            ImGui::PopID();
        }
        ImGui::End();
    }

    void Frame()
    {
        ImGui::NewFrame();
        Window("First", 0);
        Window("Second", 280);
        ImGui::SetNextWindowPos(ImVec2(560, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 740));
        ImGui::Begin("scroll", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::BeginChild("view", ImVec2(300, 740));
        for (int i = 0; i < kScrollLabels; ++i)
            ImGui::TextUnformatted(texts[i]);
        ImGui::EndChild();
        ImGui::End();
        ImGui::Render();
    }
};

void BM_DearImGuiWindows(benchmark::State& state)
{
    static ImGuiWindows windows;
    for (auto _ : state)
        windows.Frame();
}
BENCHMARK(BM_DearImGuiWindows)->Name("WindowsScreen@imgui")->Unit(benchmark::kMicrosecond);
} // namespace
