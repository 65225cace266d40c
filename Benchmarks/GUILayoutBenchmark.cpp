// A GUILayout frame of 200 buttons and 50 labels in nested groups. Ours: one layout script whose
// OnGUI opens an area, a column and ten box-styled columns of five labels and twenty buttons;
// the GUI manager gives it the Layout pass (recording, measuring and placing every entry) and
// then a release far away, on which every control reads its placed rect back. Nothing is drawn, so
// no device is needed; a static font measures the texts. Theirs: Dear ImGui building the same
// labels and buttons in ten groups of one window, frame begun and ended, draw data not drawn.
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
constexpr int kGroups = 10, kLabelsPerGroup = 5, kButtonsPerGroup = 20;

// The engine with the managed runtime, the GUI manager, a measuring font and one layout script.
struct LayoutScene
{
    bool ready = false;

    LayoutScene()
    {
        if (!gui_bench::StartScriptScene("MirelBenchLayoutScripts.dll", "LayoutMenu"))
            return;
        Frame(); // the skin, the styles' wrappers and the texts made before timing
        ready = true;
    }

    // The layout pass, then a release far from every control (a pointer move only updates the
    // hover position for the next repaint).
    static void Frame()
    {
        InputEvent release;
        release.type = InputEvent::kMouseUp;
        release.mousePosition = Vector2f(-1000, -1000);
        GUIManager* gui = GetGUIManager();
        gui->QueueEvent(release);
        gui->SendQueuedEvents();
    }
};

LayoutScene& Scene()
{
    static LayoutScene scene;
    return scene;
}

void BM_GUILayoutFrame(benchmark::State& state)
{
    LayoutScene& scene = Scene();
    if (!scene.ready)
    {
        state.SkipWithError("the managed runtime or the layout script did not start");
        return;
    }
    mono_gc_collect(mono_gc_max_generation());
    const int64_t before = mono_gc_get_used_size();
    for (auto _ : state)
        LayoutScene::Frame();
    state.counters["managed_bytes_per_frame"] =
        benchmark::Counter(double(mono_gc_get_used_size() - before) / double(state.iterations()));
}
BENCHMARK(BM_GUILayoutFrame)->Name("LayoutMenu@mirel")->Unit(benchmark::kMicrosecond);

// One Dear ImGui context with its default font built, for the process.
struct ImGuiLayout
{
    char labels[kGroups * kLabelsPerGroup][24];
    char buttons[kGroups * kButtonsPerGroup][24];

    ImGuiLayout()
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(kScreenWidth), float(kScreenHeight));
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        for (int i = 0; i < kGroups * kLabelsPerGroup; ++i)
            std::snprintf(labels[i], sizeof(labels[i]), "Best time %d", i);
        for (int i = 0; i < kGroups * kButtonsPerGroup; ++i)
            std::snprintf(buttons[i], sizeof(buttons[i]), "Level %d", i);
    }

    void Frame()
    {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(float(kScreenWidth), float(kScreenHeight)));
        ImGui::Begin("menu", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::BeginGroup();
        for (int g = 0; g < kGroups; ++g)
        {
            ImGui::BeginGroup();
            for (int i = 0; i < kLabelsPerGroup; ++i)
                ImGui::TextUnformatted(labels[g * kLabelsPerGroup + i]);
            for (int i = 0; i < kButtonsPerGroup; ++i)
                ImGui::Button(buttons[g * kButtonsPerGroup + i]);
            ImGui::EndGroup();
        }
        ImGui::EndGroup();
        ImGui::End();
        ImGui::Render();
    }
};

void BM_DearImGuiLayout(benchmark::State& state)
{
    static ImGuiLayout layout;
    for (auto _ : state)
        layout.Frame();
}
BENCHMARK(BM_DearImGuiLayout)->Name("LayoutMenu@imgui")->Unit(benchmark::kMicrosecond);
} // namespace
