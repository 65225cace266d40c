// DataBuilder <input folder> <output folder> [<data folder>]: writes the serialized files
// described by the JSON files of the input folder; descriptions with scripts need the data folder
// whose Managed/ holds the assemblies. Exits non-zero, naming the file, object and field, on a bad
// description.
#include <cstdio>

#include "Tools/DataBuilder/DataBuilder.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: DataBuilder <input folder> <output folder> [<data folder with Managed/>]\n");
        return 2;
    }
    DataBuilder builder;
    if (argc == 4)
        builder.SetManagedDataFolder(argv[3]);
    if (!builder.BuildFolder(argv[1], argv[2]))
    {
        std::fprintf(stderr, "DataBuilder: %s\n", builder.Error().c_str());
        return 1;
    }
    for (const std::string& written : builder.WrittenFiles())
        std::printf("DataBuilder: wrote %s\n", written.c_str());
    return 0;
}
