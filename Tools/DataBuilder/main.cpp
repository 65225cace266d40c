// DataBuilder <input folder> <output folder>: writes the serialized files described by the JSON
// files of the input folder. Exits non-zero, naming the file, object and field, on a bad
// description.
#include <cstdio>

#include "Tools/DataBuilder/DataBuilder.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: DataBuilder <input folder> <output folder>\n");
        return 2;
    }
    DataBuilder builder;
    if (!builder.BuildFolder(argv[1], argv[2]))
    {
        std::fprintf(stderr, "DataBuilder: %s\n", builder.Error().c_str());
        return 1;
    }
    for (const std::string& written : builder.WrittenFiles())
        std::printf("DataBuilder: wrote %s\n", written.c_str());
    return 0;
}
