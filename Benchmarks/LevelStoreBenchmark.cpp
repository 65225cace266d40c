// The player's levels: LevelStore.LoadRecords of 50 and 200 stored levels of 200 pieces each, run
// in C# over the preferences held in memory as the game runs it at menu start, beside pugixml
// reading the same level texts into the same values in C++ (what the store's load costs above
// the text parsing a native reader would do), and ServerResponse.ParseA of a reply of 100 level
// records. Each C# run reports the managed bytes one pass allocates ("managed_bytes").
#include "Benchmarks/GameScriptsBench.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Measures loading stored levels through C#, reading the same texts with pugixml, and parsing a
// server reply in C#. StartBench looks up the managed methods once; Fill then puts the wanted
// number of levels into the C# store and keeps UTF-8 copies in the shared Bench. LoadMirel works
// from the store and LoadPugi from the copies, so both call Fill before their timed loops.
// ParseReplyMirel needs no fill and has C# make its reply string.
constexpr int kPieces = 200;
constexpr int kReplyLevels = 100;
using namespace GameScriptsBench;

struct Bench
{
    MonoMethod* fill = nullptr;
    MonoMethod* load = nullptr;
    MonoMethod* reply = nullptr;
    MonoMethod* parse = nullptr;
    int filled = 0;
    std::vector<std::string> texts; // the stored levels' texts, in UTF-8
};

// A missing assembly, class or method gives null, and the static keeps that null for later calls,
// so callers test the result. The number after each method name is its parameter count, which must
// match the C# signature for the lookup to succeed.
Bench* StartBench()
{
    static Bench* bench = [] {
        MonoManager* manager = StartRuntime(MIREL_LEVELSTORE_BENCH_DATA_DIR, "MirelLevelStoreBench.dll");
        MonoImage* image = manager ? manager->GetImage(kBenchImage) : nullptr;
        MonoClass* store = image ? mono_class_from_name(image, "MirelBench", "LevelStoreBench") : nullptr;
        if (!store)
            return static_cast<Bench*>(nullptr);
        Bench* made = new Bench();
        made->fill = mono_class_get_method_from_name(store, "Fill", 2);
        made->load = mono_class_get_method_from_name(store, "Load", 1);
        made->reply = mono_class_get_method_from_name(store, "Reply", 1);
        made->parse = mono_class_get_method_from_name(store, "Parse", 3);
        if (!made->fill || !made->load || !made->reply || !made->parse)
            return static_cast<Bench*>(nullptr);
        return made;
    }();
    return bench;
}

// Stores `levels` levels (unless the store holds just those) and keeps their texts.
bool Fill(Bench* bench, int levels)
{
    // The library may call a benchmark function several times with the same argument, and this
    // keeps those calls from filling the store again. Going from 50 to 200 levels does refill it.
    if (bench->filled == levels)
        return true;
    int count = levels, pieces = kPieces;
    void* arguments[] = {&count, &pieces};
    MonoObject* exception = nullptr;
    MonoArray* texts = reinterpret_cast<MonoArray*>(mono_runtime_invoke(bench->fill, nullptr, arguments, &exception));
    if (exception || !texts)
        return false;
    bench->texts.clear();
    for (uintptr_t i = 0; i < mono_array_length(texts); ++i)
    {
        char* utf8 = mono_string_to_utf8(mono_array_get(texts, MonoString*, i));
        // push_back copies the characters into a std::string, so Mono's buffer can be freed
        // straight after.
        bench->texts.push_back(utf8);
        mono_free(utf8);
    }
    bench->filled = levels;
    return int(bench->texts.size()) == levels;
}

void LoadMirel(benchmark::State& state)
{
    Bench* bench = StartBench();
    const int levels = int(state.range(0));
    if (!bench || !Fill(bench, levels))
    {
        state.SkipWithError("the level store benchmark assembly did not load or fill the store");
        return;
    }
    long long bytes = 0;
    for (auto _ : state)
    {
        int count = 1;
        void* arguments[] = {&count};
        // One iteration is one pass. A negative result marks a failed load; otherwise the counter
        // ends up with the last pass's bytes, not a sum or a mean.
        bytes = InvokeCount(bench->load, arguments);
        if (bytes < 0)
        {
            state.SkipWithError("LoadRecords did not load every stored level");
            return;
        }
    }
    state.counters["managed_bytes"] = double(bytes);
}

// The values of a level text as C++ would hold them.
struct Piece
{
    std::string name;
    float position[3] = {0, 0, 0}, rotation[3] = {0, 0, 0}, scale[3] = {0, 0, 0};
    float length = 0;
};

struct Record
{
    std::string name, description, theme;
    int goals[5][2] = {};
    std::vector<Piece> points, tiles, ceiling, decorations, obstacles, specials;
};

// strtof leaves end at the first character it did not use, and a comma there is stepped over.
// "1.5,2,-3" gives 1.5, 2 and -3; "1,2" gives 1, 2 and 0, because parsing at the terminator yields
// 0 without moving. A missing attribute reads as an empty string in pugixml, hence three zeros.
void ReadVector(const pugi::xml_node& node, const char* attribute, float out[3])
{
    const char* text = node.attribute(attribute).value();
    char* end = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        out[i] = std::strtof(text, &end);
        text = *end == ',' ? end + 1 : end;
    }
}

// Clearing keeps the vector's capacity, so a reused record allocates less on later passes. A
// missing container is a null node without children and leaves the list empty. Fields the flags do
// not ask for stay 0.
void ReadPieces(const pugi::xml_node& container, std::vector<Piece>& pieces, bool rotated, bool tile)
{
    pieces.clear();
    for (pugi::xml_node node : container.children())
    {
        Piece piece;
        piece.name = node.attribute("Type").value();
        ReadVector(node, "Pos", piece.position);
        if (rotated)
        {
            ReadVector(node, "Rot", piece.rotation);
            ReadVector(node, "Scale", piece.scale);
        }
        if (tile)
            piece.length = node.attribute("Length").as_float();
        pieces.push_back(piece);
    }
}

bool ReadRecord(const std::string& text, Record& record)
{
    pugi::xml_document document;
    // load_buffer parses its own copy, so the stored text stays intact for the next pass. The
    // values are copied into the record because the document dies with this call.
    if (!document.load_buffer(text.data(), text.size()))
        return false;
    pugi::xml_node level = document.child("Level");
    record.name = level.attribute("Name").value();
    record.description = level.attribute("Description").value();
    record.theme = level.attribute("Type").value();
    int goal = 0;
    for (pugi::xml_node node : level.child("Goals").children())
    {
        // goals has five rows, so storing a sixth child would write past its end.
        if (goal == 5)
            break;
        record.goals[goal][0] = node.attribute("First").as_int();
        // A goal without Second gets the largest int as its second value.
        record.goals[goal][1] = node.attribute("Second").as_int(2147483647);
        ++goal;
    }
    ReadPieces(level.child("Points"), record.points, false, false);
    ReadPieces(level.child("Tiles"), record.tiles, false, true);
    ReadPieces(level.child("CeilingTiles"), record.ceiling, false, true);
    ReadPieces(level.child("Decorations"), record.decorations, true, false);
    ReadPieces(level.child("Obstacles"), record.obstacles, true, false);
    ReadPieces(level.child("Specials"), record.specials, false, false);
    return true;
}

void LoadPugi(benchmark::State& state)
{
    Bench* bench = StartBench();
    const int levels = int(state.range(0));
    if (!bench || !Fill(bench, levels))
    {
        state.SkipWithError("the level store benchmark assembly did not load or fill the store");
        return;
    }
    // One record per text, made before timing; later passes reuse the strings and vectors grown by
    // the first.
    std::vector<Record> records(bench->texts.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < bench->texts.size(); ++i)
            if (!ReadRecord(bench->texts[i], records[i]))
            {
                state.SkipWithError("pugixml did not read a stored text");
                return;
            }
        benchmark::DoNotOptimize(records.data());
    }
}

void ParseReplyMirel(benchmark::State& state)
{
    Bench* bench = StartBench();
    if (!bench)
    {
        state.SkipWithError("the level store benchmark assembly did not load");
        return;
    }
    int levels = kReplyLevels;
    void* replyArguments[] = {&levels};
    MonoObject* exception = nullptr;
    MonoObject* reply = mono_runtime_invoke(bench->reply, nullptr, replyArguments, &exception);
    if (exception || !reply)
    {
        state.SkipWithError("the reply was not made");
        return;
    }
    const uint32_t handle = mono_gchandle_new(reply, true); // the collector moves young objects
    long long bytes = 0;
    for (auto _ : state)
    {
        int count = 1;
        // The reply is a managed reference and goes in as it is, while the two ints go in by
        // address.
        void* arguments[] = {reply, &levels, &count};
        bytes = InvokeCount(bench->parse, arguments);
        if (bytes < 0)
        {
            state.SkipWithError("ParseA did not read every level record");
            // Leaves by break, not return, so that the handle is still freed.
            break;
        }
    }
    mono_gchandle_free(handle);
    state.counters["managed_bytes"] = double(bytes);
    // mono_string_length counts UTF-16 code units, which equals the UTF-8 byte count when the
    // reply is plain ASCII.
    state.counters["reply_bytes"] = double(mono_string_length(reinterpret_cast<MonoString*>(reply)));
}
} // namespace

BENCHMARK(LoadMirel)->Name("LoadRecords200Pieces@mirel")->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPugi)->Name("LoadRecords200Pieces@pugixml")->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseReplyMirel)->Name("ParseA100Levels@mirel")->Unit(benchmark::kMicrosecond);
