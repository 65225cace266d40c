// Feeds one input as a whole shader text to the parse entry, for the OpenGL ES 2.0 API and for
// one that keeps every subprogram. A tree means an accepted text; no tree must come with a reason.
#include "External/prismal/Library/ShaderParserInterm.h"

#include <cstddef>
#include <cstdint>

namespace
{
void ParseOnce(const uint8_t* data, size_t size, int api)
{
    Prismal::ParserErrors messages;
    Prismal::ParserShaderPtr tree =
        Prismal::ParseShaderSource(reinterpret_cast<const char*>(data), size, api, messages);
    if (tree == nullptr && !messages.HasErrors())
        __builtin_trap(); // a failed parse always says why
    if (tree != nullptr)
        for (const Prismal::ParserError& error : messages.Items())
            if (error.message.compare(0, 12, "Parse error:") == 0)
                __builtin_trap(); // a fatal scanner or parser error never yields a tree
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseOnce(data, size, 8);
    ParseOnce(data, size, 4);
    return 0;
}
