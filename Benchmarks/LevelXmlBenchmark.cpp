// Level texts: the game's writer (LevelXml.BuildXml) and reader (LevelBuilder.ParseLevelXml) of
// a 200-piece level, run in C# as the game runs them, beside pugixml writing and reading the same
// text into the same values in C++. Each C# run also reports the managed bytes one text costs
// (counter "managed_bytes"), which the collector must later reclaim.
#include "Benchmarks/GameScriptsBench.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Compares writing and reading one 200-piece level text in C# and in pugixml. StartBench has C#
// make the text once and keeps it both as a pinned managed string and as UTF-8, so ParseMirel and
// ParsePugi read the same characters. BuildPugi fills a Record through ReadRecord before timing
// and then writes it repeatedly with WriteRecord, while BuildMirel calls the C# Build method.
// ReadRecord and WriteRecord share container names, attribute names and goal order, so a change to
// one needs the matching change in the other.
constexpr int kPieces = 200;
using namespace GameScriptsBench;

struct Bench
{
    MonoMethod* build = nullptr;
    MonoMethod* parse = nullptr;
    MonoString* text = nullptr; // pinned by a handle: the collector moves young objects
    std::string utf8;
};

// Set up on the first call and kept for the process, a null result included, so after a failed
// setup each benchmark reports an error without another try.
Bench* StartBench()
{
    static Bench* bench = [] {
        MonoManager* manager = StartRuntime(MIREL_LEVELXML_BENCH_DATA_DIR, "MirelLevelXmlBench.dll");
        MonoImage* image = manager ? manager->GetImage(kBenchImage) : nullptr;
        MonoClass* texts = image ? mono_class_from_name(image, "MirelBench", "LevelTexts") : nullptr;
        if (!texts)
            return static_cast<Bench*>(nullptr);
        Bench* made = new Bench();
        made->build = mono_class_get_method_from_name(texts, "Build", 1);
        made->parse = mono_class_get_method_from_name(texts, "Parse", 2);
        int pieces = kPieces;
        void* arguments[] = {&pieces};
        MonoObject* exception = nullptr;
        MonoObject* text = mono_runtime_invoke(mono_class_get_method_from_name(texts, "Text", 1), nullptr, arguments, &exception);
        if (exception || !text || !made->build || !made->parse)
            return static_cast<Bench*>(nullptr);
        // The handle is not stored or freed, so the string stays pinned and the raw pointer in
        // Bench remains valid for later benchmarks.
        mono_gchandle_new(text, true);
        made->text = reinterpret_cast<MonoString*>(text);
        char* utf8 = mono_string_to_utf8(made->text);
        made->utf8 = utf8;
        mono_free(utf8);
        return made;
    }();
    return bench;
}

void BuildMirel(benchmark::State& state)
{
    Bench* bench = StartBench();
    if (!bench)
    {
        state.SkipWithError("the level text benchmark assembly did not load");
        return;
    }
    long long bytes = 0;
    for (auto _ : state)
    {
        int count = 1;
        void* arguments[] = {&count};
        // The result covers this one pass, and the last pass is what gets reported; a negative one
        // marks a failure.
        bytes = InvokeCount(bench->build, arguments);
        if (bytes < 0)
        {
            state.SkipWithError("BuildXml failed");
            return;
        }
    }
    state.counters["managed_bytes"] = double(bytes);
    // Size of the text made at setup, not of what Build wrote during the run.
    state.counters["text_bytes"] = double(bench->utf8.size());
}

void ParseMirel(benchmark::State& state)
{
    Bench* bench = StartBench();
    if (!bench)
    {
        state.SkipWithError("the level text benchmark assembly did not load");
        return;
    }
    long long bytes = 0;
    for (auto _ : state)
    {
        int count = 1;
        // The string is a reference and goes in as the object pointer; the int goes in by its
        // address.
        void* arguments[] = {bench->text, &count};
        bytes = InvokeCount(bench->parse, arguments);
        if (bytes < 0)
        {
            state.SkipWithError("ParseLevelXml did not read the text");
            return;
        }
    }
    state.counters["managed_bytes"] = double(bytes);
}

// The record's values as C++ holds them.
struct Piece
{
    std::string name;
    float position[3] = {0, 0, 0}, rotation[3] = {0, 0, 0}, scale[3] = {0, 0, 0};
    float length = 0;
};

struct Record
{
    std::string name, description, note, textA, theme, leaderboard;
    int goals[5][2] = {};
    // Flat x, y, z triples: point n starts at index 3n, so point 2 is at 6, 7 and 8.
    std::vector<float> points;
    std::vector<Piece> tiles, ceiling, decorations, obstacles, specials;
};

// All three outputs are set whatever the text holds, which lets ReadRecord pass an uninitialised
// array. On "4,5" the first two calls give 4 and 5, and the third starts at the terminator and
// gives 0. strtof follows the C locale, so the decimal mark there has to be a point.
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

// The flags say which attributes to look for; fields not looked for keep the zeros of a new Piece.
// Old entries are cleared but the capacity stays, so parsing into the same record again allocates
// less.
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

// False means the XML did not parse. Absent attributes or children do not fail the read: pugixml
// returns null handles for them, which give empty strings, zeros or the stated default.
bool ReadRecord(const std::string& text, Record& record)
{
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()))
        return false;
    pugi::xml_node level = document.child("Level");
    record.name = level.attribute("Name").value();
    record.description = level.attribute("Description").value();
    record.note = level.attribute("Note").value();
    record.textA = level.attribute("TextA").value();
    record.theme = level.attribute("Type").value();
    record.leaderboard = level.attribute("Leaderboard").value();
    int goal = 0;
    for (pugi::xml_node node : level.child("Goals").children())
    {
        // goals has five rows, so later children are ignored. Rows are filled by position, not by
        // element name.
        if (goal == 5)
            break;
        record.goals[goal][0] = node.attribute("First").as_int();
        // WriteRecord leaves Second out for the goal at index 3, which therefore reads back as
        // 2147483647.
        record.goals[goal][1] = node.attribute("Second").as_int(2147483647);
        ++goal;
    }
    record.points.clear();
    for (pugi::xml_node node : level.child("Points").children())
    {
        float point[3];
        ReadVector(node, "Pos", point);
        record.points.insert(record.points.end(), point, point + 3);
    }
    ReadPieces(level.child("Tiles"), record.tiles, false, true);
    ReadPieces(level.child("CeilingTiles"), record.ceiling, false, true);
    ReadPieces(level.child("Decorations"), record.decorations, true, false);
    ReadPieces(level.child("Obstacles"), record.obstacles, true, false);
    ReadPieces(level.child("Specials"), record.specials, false, false);
    return true;
}

// Writes three decimals each, so {1, 2.5, -0.25} becomes "1.000,2.500,-0.250" and finer detail is
// rounded away.
std::string Vector(const float v[3])
{
    char text[128];
    std::snprintf(text, sizeof(text), "%.3f,%.3f,%.3f", v[0], v[1], v[2]);
    return text;
}

// xml_node is a light handle, so passing level by value still adds to the caller's document.
// Attributes come out in the order they are appended. pugixml copies each value, so the temporary
// strings and the local buffer may go at once.
void WritePieces(pugi::xml_node level, const char* container, const char* item, const std::vector<Piece>& pieces, bool rotated,
                 bool tile)
{
    pugi::xml_node node = level.append_child(container);
    for (const Piece& piece : pieces)
    {
        pugi::xml_node child = node.append_child(item);
        child.append_attribute("Type") = piece.name.c_str();
        child.append_attribute("Pos") = Vector(piece.position).c_str();
        if (rotated)
        {
            child.append_attribute("Rot") = Vector(piece.rotation).c_str();
            child.append_attribute("Scale") = Vector(piece.scale).c_str();
        }
        if (tile)
        {
            char length[32];
            // Up to seven significant digits without trailing zeros: 12.5 is written as "12.5".
            std::snprintf(length, sizeof(length), "%.7g", piece.length);
            child.append_attribute("Length") = length;
        }
    }
}

std::string WriteRecord(const Record& record)
{
    // The order matches the rows of goals, since ReadRecord fills those by position.
    static const char* const goals[] = {"Bronze", "Silver", "Gold", "CountGoal", "BonusGoal"};
    pugi::xml_document document;
    pugi::xml_node level = document.append_child("Level");
    level.append_attribute("Name") = record.name.c_str();
    level.append_attribute("Description") = record.description.c_str();
    level.append_attribute("Note") = record.note.c_str();
    level.append_attribute("TextA") = record.textA.c_str();
    level.append_attribute("Type") = record.theme.c_str();
    level.append_attribute("FormatTag") = "v01";
    level.append_attribute("Leaderboard") = record.leaderboard.c_str();
    pugi::xml_node goalNode = level.append_child("Goals");
    for (int i = 0; i < 5; ++i)
    {
        pugi::xml_node node = goalNode.append_child(goals[i]);
        if (i != 3)
            node.append_attribute("Second") = record.goals[i][1];
        node.append_attribute("First") = record.goals[i][0];
    }
    pugi::xml_node points = level.append_child("Points");
    // Adding 2 to i avoids subtracting from an unsigned size, which would wrap for an empty list.
    // Six floats give i = 0 and 3, hence two points.
    for (size_t i = 0; i + 2 < record.points.size(); i += 3)
        points.append_child("Point").append_attribute("Pos") = Vector(&record.points[i]).c_str();
    WritePieces(level, "Tiles", "Tile", record.tiles, false, true);
    WritePieces(level, "CeilingTiles", "Tile", record.ceiling, false, true);
    WritePieces(level, "Decorations", "Decoration", record.decorations, true, false);
    WritePieces(level, "Obstacles", "Obstacle", record.obstacles, true, false);
    WritePieces(level, "Specials", "Special", record.specials, false, false);
    std::ostringstream out;
    document.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

void ParsePugi(benchmark::State& state)
{
    Bench* bench = StartBench();
    if (!bench)
    {
        state.SkipWithError("the level text benchmark assembly did not load");
        return;
    }
    // Declared outside the loop so that later passes reuse the memory grown by the first.
    Record record;
    for (auto _ : state)
    {
        if (!ReadRecord(bench->utf8, record))
        {
            state.SkipWithError("pugixml did not read the text");
            return;
        }
        benchmark::DoNotOptimize(record.tiles.data());
    }
}

void BuildPugi(benchmark::State& state)
{
    Bench* bench = StartBench();
    Record record;
    // The record is read here, before timing, so the loop measures writing alone.
    if (!bench || !ReadRecord(bench->utf8, record))
    {
        state.SkipWithError("the level text benchmark assembly did not load");
        return;
    }
    // Adding up the sizes and handing the total to DoNotOptimize keeps the written texts in use,
    // so the compiler cannot drop the work.
    size_t length = 0;
    for (auto _ : state)
        length += WriteRecord(record).size();
    benchmark::DoNotOptimize(length);
}
} // namespace

BENCHMARK(BuildMirel)->Name("BuildXml200@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildPugi)->Name("BuildXml200@pugixml")->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseMirel)->Name("ParseLevelXml200@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(ParsePugi)->Name("ParseLevelXml200@pugixml")->Unit(benchmark::kMicrosecond);
