// DataBuilder <input folder> <output folder> [<data folder with Managed/>]: writes the serialized
// files described by the JSON files of the input folder. Descriptions with scripts read the script
// classes from the data folder's Managed/ (the output folder when no third folder is given);
// script assemblies in the input folder are placed there first. Exits with 2 and the usage line
// when called wrongly, with 1 naming the file, object and field on a bad description.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
const char kUsage[] = "usage: DataBuilder <input folder> <output folder> [<data folder with Managed/>]\n";

int Usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "DataBuilder: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (argc != 3 && argc != 4)
        return Usage(argc < 3 ? "needs an input and an output folder" : "takes at most three folders");
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' || argv[i][0] == '\0')
            return Usage((std::string("'") + argv[i] + "' is not a folder name").c_str());
    std::error_code ignored;
    if (!std::filesystem::is_directory(argv[1], ignored))
        return Usage((std::string("the input folder '") + argv[1] + "' does not exist").c_str());
    if (argc == 4 && !std::filesystem::is_directory(argv[3], ignored))
        return Usage((std::string("the data folder '") + argv[3] + "' does not exist").c_str());

    DataBuilder builder;
    builder.SetManagedDataFolder(argc == 4 ? argv[3] : argv[2]);
#ifdef MIREL_SHARED_CONTENT_DIR
    builder.SetSharedContentFolder(MIREL_SHARED_CONTENT_DIR);
#endif
#ifdef MIREL_BUILT_ENGINE_ASSEMBLY
    builder.SetEngineAssembly(MIREL_BUILT_ENGINE_ASSEMBLY);
#endif
    const bool built = builder.BuildFolder(argv[1], argv[2]);
    for (const std::string& note : builder.Notes())
        std::printf("DataBuilder: %s\n", note.c_str());
    if (!built)
    {
        std::fprintf(stderr, "DataBuilder: %s\n", builder.Error().c_str());
        return 1;
    }
    for (const std::string& written : builder.WrittenFiles())
        std::printf("DataBuilder: wrote %s\n", written.c_str());
    return 0;
}
