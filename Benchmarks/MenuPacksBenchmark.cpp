// The menu's page A as its Awake builds it: a pack list of three packs of ten levels of 60 pieces
// (and the downloadable pack, hidden by an empty catalogue), each level's record read from its
// text, then unlocked, run in C#; beside pugixml reading the same list and the same texts into
// names, goals and piece values in C++ (what the menu's build costs above the XML reading a native
// reader would do). The C# run reports the managed bytes one build allocates ("managed_bytes").
#include "Benchmarks/GameScriptsBench.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <mono/metadata/object.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
// StartBench passes these counts to the managed Fill and checks its result against them. The
// registered names contain "3x10" as plain text, so they must be edited along with the counts.
constexpr int kPacks = 3;
constexpr int kLevelsPerPack = 10;
constexpr int kPieces = 60;
using GameScriptsBench::kBenchImage;

struct Bench
{
    // Looked up once, so the timed loop pays for the call and not for finding the method.
    MonoMethod* build = nullptr;
    std::string list;                         // the pack list, UTF-8
    std::map<std::string, std::string> texts; // level name to its text
};

// Sets up the runtime and the texts on the first call and hands the same object to both
// benchmarks. A failure is remembered as null as well, so the second benchmark skips without
// trying again. The object lives until the process ends.
Bench* StartBench()
{
    static Bench* bench = [] {
        MonoManager* manager = GameScriptsBench::StartRuntime(MIREL_MENUPACKS_BENCH_DATA_DIR, "MirelMenuPacksBench.dll");
        MonoImage* image = manager ? manager->GetImage(kBenchImage) : nullptr;
        MonoClass* packs = image ? mono_class_from_name(image, "MirelBench", "MenuPacksBench") : nullptr;
        if (!packs)
            return static_cast<Bench*>(nullptr);
        // The last argument is the parameter count used to pick the overload: three for Fill, one
        // for Build.
        MonoMethod* fill = mono_class_get_method_from_name(packs, "Fill", 3);
        Bench* made = new Bench();
        made->build = mono_class_get_method_from_name(packs, "Build", 1);
        if (!fill || !made->build)
            return static_cast<Bench*>(nullptr);
        int packCount = kPacks, levels = kLevelsPerPack, pieces = kPieces;
        // Mono takes value-type arguments as pointers to the values, so these locals must outlive
        // the call.
        void* arguments[] = {&packCount, &levels, &pieces};
        MonoObject* exception = nullptr;
        // A null target means a static method. A managed exception comes back through the last
        // argument instead of unwinding into C++, so it has to be tested.
        MonoArray* texts = reinterpret_cast<MonoArray*>(mono_runtime_invoke(fill, nullptr, arguments, &exception));
        // Expects 1 + 3 * 10 = 31 strings: the pack list first, then the levels pack by pack.
        if (exception || !texts || mono_array_length(texts) != uintptr_t(1 + kPacks * kLevelsPerPack))
            return static_cast<Bench*>(nullptr);
        std::vector<std::string> all;
        for (uintptr_t i = 0; i < mono_array_length(texts); ++i)
        {
            // The UTF-8 copy belongs to the caller and is released with mono_free. Once it is in a
            // std::string, nothing kept here points into the managed heap.
            char* utf8 = mono_string_to_utf8(mono_array_get(texts, MonoString*, i));
            all.push_back(utf8);
            mono_free(utf8);
        }
        made->list = all[0];
        // i starts at 1 to step over the list. Level 3 of pack 2 is entry 1 + 2 * 10 + 3 = 24 and
        // gets the key "Level2_3". BuildPugi looks texts up by the names written in the list, so
        // this pattern must match them.
        for (int p = 0, i = 1; p < kPacks; ++p)
            for (int l = 0; l < kLevelsPerPack; ++l, ++i)
                made->texts["Level" + std::to_string(p) + "_" + std::to_string(l)] = all[size_t(i)];
        return made;
    }();
    return bench;
}

void BuildMirel(benchmark::State& state)
{
    Bench* bench = StartBench();
    if (!bench)
    {
        state.SkipWithError("the menu packs benchmark assembly did not load or make its texts");
        return;
    }
    long long bytes = 0;
    for (auto _ : state)
    {
        int count = 1;
        void* arguments[] = {&count};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(bench->build, nullptr, arguments, &exception);
        // Build returns a boxed long. An exception or a null result becomes -1, so the one test
        // below also covers a negative value returned by Build itself.
        bytes = exception || !result ? -1 : *static_cast<long long*>(mono_object_unbox(result));
        if (bytes < 0)
        {
            state.SkipWithError("page A did not hold every level of the list");
            return;
        }
    }
    // A plain counter, so it reports the bytes of the last iteration and not a sum or an average.
    state.counters["managed_bytes"] = double(bytes);
}

// One level as C++ would keep it: its header texts, five goals and every piece's numbers.
struct Level
{
    std::string name, description, theme;
    int goals[5][2] = {};
    std::vector<float> numbers;
};

struct Pack
{
    std::string name;
    int threshold = 0;
    bool shown = true, locked = true;
    std::vector<Level> levels;
};

// Every number of a "x,y,z" attribute value and of a plain one.
void ReadNumbers(const char* text, std::vector<float>& out)
{
    // "1,2,3" gives 1, 2 and 3, and an empty text gives nothing. strtof leaves end at the start
    // when it finds no number; the return then prevents an endless loop, after a single 0 has been
    // added.
    char* end = nullptr;
    while (*text)
    {
        out.push_back(std::strtof(text, &end));
        if (end == text)
            return;
        text = *end == ',' ? end + 1 : end;
    }
}

// Fails only when the text does not parse. pugixml returns empty handles for missing nodes and
// attributes, and reading those gives an empty text or the default, so the lookups need no checks.
bool ReadLevel(const std::string& text, Level& level)
{
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()))
        return false;
    const pugi::xml_node root = document.child("Level");
    level.name = root.attribute("Name").value();
    level.description = root.attribute("Description").value();
    level.theme = root.attribute("Type").value();
    int goal = 0;
    // Stops after five goals, the size of the goals array, even if the text has more.
    for (pugi::xml_node node = root.child("Goals").first_child(); node && goal < 5; node = node.next_sibling(), ++goal)
    {
        level.goals[goal][0] = node.attribute("First").as_int();
        // A goal without a Second attribute gets the largest int.
        level.goals[goal][1] = node.attribute("Second").as_int(2147483647);
    }
    level.numbers.clear();
    // Each child of the root except Goals is a container of pieces. Every attribute of a piece
    // apart from Type is read as numbers, all into one flat list.
    for (pugi::xml_node container = root.first_child(); container; container = container.next_sibling())
        if (std::string(container.name()) != "Goals")
            for (pugi::xml_node piece = container.first_child(); piece; piece = piece.next_sibling())
                for (pugi::xml_attribute attribute = piece.first_attribute(); attribute; attribute = attribute.next_attribute())
                    if (std::string(attribute.name()) != "Type")
                        ReadNumbers(attribute.value(), level.numbers);
    return true;
}

void BuildPugi(benchmark::State& state)
{
    Bench* bench = StartBench();
    if (!bench)
    {
        state.SkipWithError("the menu packs benchmark assembly did not load or make its texts");
        return;
    }
    // Stands in for the player's progress: a pack with threshold 4 is unlocked and one with
    // threshold 5 stays locked.
    int completed = 4;
    for (auto _ : state)
    {
        // Created inside the loop, so parsing and freeing the document are part of each measured
        // build.
        pugi::xml_document document;
        if (!document.load_buffer(bench->list.data(), bench->list.size()))
        {
            state.SkipWithError("pugixml did not read the pack list");
            return;
        }
        std::vector<Pack> packs;
        for (pugi::xml_node node : document.child("PackList").children("Pack"))
        {
            Pack pack;
            pack.name = node.attribute("Name").value();
            pack.threshold = node.attribute("Threshold").as_int();
            // A pack without a Shown attribute is shown; with one, only the value 1 shows it.
            pack.shown = !node.attribute("Shown") || node.attribute("Shown").as_int() == 1;
            for (pugi::xml_node entry : node.children("Level"))
            {
                Level level;
                // operator[] gives an empty text for a name that is not in the map, instead of
                // throwing.
                if (!ReadLevel(bench->texts[entry.attribute("Name").value()], level))
                {
                    state.SkipWithError("pugixml did not read a level text");
                    return;
                }
                // Moving hands over the strings and the number list without copying them.
                pack.levels.push_back(std::move(level));
            }
            pack.locked = completed < pack.threshold;
            packs.push_back(std::move(pack));
        }
        benchmark::DoNotOptimize(packs.data());
    }
}
} // namespace

BENCHMARK(BuildMirel)->Name("PageA3x10Levels@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(BuildPugi)->Name("PageA3x10Levels@pugixml")->Unit(benchmark::kMillisecond);
