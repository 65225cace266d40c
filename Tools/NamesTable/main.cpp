// NamesClassGenerator <names table> <C# file> <class name>: writes the names table as the game
// assembly's constants class. Exits with 1 naming the entry on a bad table.
#include <cstdio>
#include <fstream>
#include <string>

#include "Tools/NamesTable/NamesTable.h"

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fputs("usage: NamesClassGenerator <names table> <C# file> <class name>\n", stderr);
        return 2;
    }
    NamesTable table;
    std::string error;
    if (!table.Read(argv[1], error))
    {
        std::fprintf(stderr, "NamesClassGenerator: %s\n", error.c_str());
        return 1;
    }
    const std::string source = table.ToCSharp(argv[3]);
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output << source;
    if (!output.flush())
    {
        std::fprintf(stderr, "NamesClassGenerator: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
