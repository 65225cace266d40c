// Runs a fuzz target's entry point once over every file of its seed corpus, so that the
// plain (GCC) build checks each reader against its corpus without libFuzzer. It fails when no
// input got past the reader's header or first check: a corpus refused whole tests nothing.
// Reports go to standard error, since the targets silence standard output.
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    out.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        out.insert(out.end(), buffer, buffer + got);
    std::fclose(file);
    return true;
}

int RunPath(const std::string& path, int& count)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
    {
        std::fprintf(stderr, "fuzz driver: cannot read '%s'\n", path.c_str());
        return 1;
    }
    if (S_ISDIR(info.st_mode))
    {
        DIR* dir = opendir(path.c_str());
        if (!dir)
            return 1;
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir))
        {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
        int failures = 0;
        for (const std::string& name : names)
            failures += RunPath(path + "/" + name, count);
        return failures;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return 1;
    const int acceptedBefore = FuzzAcceptedInputs();
    LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    std::fprintf(stderr, "fuzz driver: %s: %s\n", path.c_str(),
                 FuzzAcceptedInputs() > acceptedBefore ? "past the first check" : "refused");
    ++count;
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    int count = 0;
    int failures = 0;
    for (int i = 1; i < argc; ++i)
        failures += RunPath(argv[i], count);
    std::fprintf(stderr, "fuzz driver: ran %d inputs, %d past the first check\n", count, FuzzAcceptedInputs());
    if (count == 0)
    {
        std::fprintf(stderr, "fuzz driver: the corpus is empty\n");
        return 1;
    }
    if (FuzzAcceptedInputs() == 0)
    {
        std::fprintf(stderr, "fuzz driver: the reader refused every input at its first check\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
