// The level lists. The GUI list draws every GUI event anew: its repaint walks every row of every
// pack, skips the rows outside the view but still draws each separator, so the cost grows with
// the page rather than with the view. Ours: the GUI manager's repaint of one GUI list over 50,
// 500 and 5,000 rows with a 500-pixel view (ten rows), in microseconds and managed bytes per
// frame. Theirs: Dear ImGui's list clipper over as many rows in a child window of the same size,
// frame begun and ended, draw data not drawn. And the 3D list's SetPacks of a 500-row page (50
// headers, 450 separators) on its grown pools.
#include "Benchmarks/GUIScriptScene.h"
#include "Benchmarks/GameScriptsBench.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Runtime/IMGUI/GUIManager.h"

#include <benchmark/benchmark.h>
#include <imgui/imgui.h>

#include <mono/metadata/mono-gc.h>

#include <cstdio>
#include <vector>

namespace
{
using namespace GameScriptsBench;

// Scripts bind through the scripting host, on a desktop so that both lists wake.
void BeforeRuntime()
{
    SetConsoleOutputCallback(&gui_bench::Silent);
    SetScriptingHost(GetMonoBehaviourScriptingHost());
    DeviceProfile desktop;
    if (DeviceProfile::ForName("desktop", desktop))
        SetDeviceProfileForTests(desktop);
}

MonoManager* StartEngine()
{
    static MonoManager* engine = [] {
        MonoManager* manager = StartRuntime(MIREL_LEVELLISTS_BENCH_DATA_DIR, "MirelLevelListsBench.dll", &BeforeRuntime);
        if (!manager)
            return manager;
        InitGUIManager();
        SetMakeMasterEventCurrentFunction(&MakeScriptingMasterEventCurrent);
        GUIStyle::SetDefaultFont(gui_bench::MakeMeasuringFont());
        CreateMonoScriptForClass(mono_class_from_name(manager->GetImage(kEngineImage), "MirelEngine", "GUISkin"));
        RegisterBehaviourScripts(*manager, kGameImage);
        return manager;
    }();
    return engine;
}

MonoObject* Invoke(MonoManager& manager, const char* method, void** arguments)
{
    MonoMethod* found = BenchMethod(manager, "LevelListScenes", method);
    MonoObject* result = nullptr;
    return found && InvokeStatic(found, arguments, &result) ? result : nullptr;
}

void GuiListRepaint(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    int rows = int(state.range(0));
    void* arguments[] = {&rows};
    MonoObject* list = manager ? Invoke(*manager, "MakeGuiList", arguments) : nullptr;
    if (!list)
    {
        state.SkipWithError("the GUI list could not be made");
        return;
    }
    const uint32_t handle = mono_gchandle_new(list, true);
    GetGUIManager()->Repaint(); // ids, styles and the scroll view's state made before timing
    mono_gc_collect(mono_gc_max_generation());
    const int64_t before = mono_gc_get_used_size();
    for (auto _ : state)
        GetGUIManager()->Repaint();
    state.counters["managed_bytes_per_frame"] =
        benchmark::Counter(double(mono_gc_get_used_size() - before) / double(state.iterations()));
    void* removeArguments[] = {list};
    Invoke(*manager, "Remove", removeArguments);
    mono_gchandle_free(handle);
}

// One Dear ImGui context with its default font built, and the row labels, for the process.
struct ImGuiList
{
    std::vector<std::string> labels;

    ImGuiList()
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1024, 768);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }

    void Frame(int rows)
    {
        while (int(labels.size()) < rows)
            labels.push_back("Score run " + std::to_string(labels.size()));
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1024, 768));
        ImGui::Begin("menu", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::BeginChild("levels", ImVec2(400, 500));
        ImGuiListClipper clipper;
        clipper.Begin(rows, 50.0f);
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            {
                ImGui::Button(labels[size_t(i)].c_str(), ImVec2(400, 48));
                ImGui::Separator();
            }
        ImGui::EndChild();
        ImGui::End();
        ImGui::Render();
    }
};

void ImGuiClipperList(benchmark::State& state)
{
    static ImGuiList list;
    const int rows = int(state.range(0));
    for (auto _ : state)
        list.Frame(rows);
}

void SceneListSetPacks(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    MonoObject* list = manager ? Invoke(*manager, "MakeSceneList", nullptr) : nullptr;
    int rows = 500;
    void* pageArguments[] = {&rows};
    MonoObject* page = list ? Invoke(*manager, "Page", pageArguments) : nullptr;
    if (!list || !page)
    {
        state.SkipWithError("the 3D list could not be made");
        return;
    }
    const uint32_t listHandle = mono_gchandle_new(list, true);
    const uint32_t pageHandle = mono_gchandle_new(page, true);
    int once = 1;
    void* arguments[] = {list, page, &once};
    MonoMethod* setPacks = BenchMethod(*manager, "LevelListScenes", "SetPacksOf");
    MonoObject* result = nullptr;
    InvokeStatic(setPacks, arguments, &result); // the pools grown to the page before timing
    mono_gc_collect(mono_gc_max_generation());
    const int64_t before = mono_gc_get_used_size();
    for (auto _ : state)
        if (!InvokeStatic(setPacks, arguments, &result))
        {
            state.SkipWithError("SetPacks threw");
            break;
        }
    state.counters["managed_bytes_per_call"] =
        benchmark::Counter(double(mono_gc_get_used_size() - before) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * rows);
    mono_gchandle_free(pageHandle);
    mono_gchandle_free(listHandle);
}
} // namespace

BENCHMARK(GuiListRepaint)->Name("LevelList@mirel")->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ImGuiClipperList)->Name("LevelList@imgui-clipper")->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneListSetPacks)->Name("LevelListSetPacks@mirel")->Arg(500)->Unit(benchmark::kMicrosecond);
