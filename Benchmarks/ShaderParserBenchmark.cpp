// Parse time of the built-in shaders, reported as bytes of shader source per second. No outside
// parser reads this language, so there is nothing to compare with.
#include "External/prismal/Library/ShaderParserInterm.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Takes only files directly in the folder, in no fixed order. A missing folder throws from
// directory_iterator.
std::vector<std::string> ReadBuiltinShaders()
{
    std::vector<std::string> sources;
    const std::filesystem::path folder = std::filesystem::path(MIREL_SOURCE_TREE) / "Content" / "Shaders";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".shader")
            continue;
        // Binary mode keeps line endings as they are on disk, so the byte count matches the file
        // sizes.
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        sources.push_back(text.str());
    }
    return sources;
}

void ParseBuiltinShaders(benchmark::State& state)
{
    // Loaded before the timed loop, so no disk access is measured.
    const std::vector<std::string> sources = ReadBuiltinShaders();
    size_t bytes = 0;
    for (const std::string& source : sources)
        bytes += source.size();
    for (auto _ : state)
    {
        for (const std::string& source : sources)
        {
            // Errors and tree are local to one parse, so each source starts with an empty error
            // list and destroying the tree counts towards the time.
            Prismal::ParserErrors messages;
            Prismal::ParserShaderPtr tree = Prismal::ParseShaderSource(source.data(), source.size(), 8, messages);
            if (tree == nullptr)
            {
                state.SkipWithError("a built-in shader failed to parse");
                return;
            }
            benchmark::DoNotOptimize(tree.get());
        }
    }
    // One iteration parses every shader, so bytes is the work of a single iteration: 10 iterations
    // over 50,000 bytes report 500,000.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["sourceBytes"] = static_cast<double>(bytes);
}
BENCHMARK(ParseBuiltinShaders)->Name("ParseBuiltinShaders@mirel");
} // namespace
