// Feeds one input as a whole shader text to the parse entry, for the OpenGL ES 2.0 API and for
// one that keeps every subprogram. No tree must come with a reason; a tree never comes with a syntax
// error or an exhausted stack (an unclosed comment after a complete shader may still leave a tree).
#include "External/prismal/Library/ShaderParserInterm.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace
{
// Whether a tree came back.
bool ParseOnce(const uint8_t* data, size_t size, int api)
{
    Prismal::ParserErrors messages;
    Prismal::ParserShaderPtr tree =
        Prismal::ParseShaderSource(reinterpret_cast<const char*>(data), size, api, messages);
    if (tree == nullptr && !messages.HasErrors())
        __builtin_trap(); // a failed parse always says why
    if (tree != nullptr)
        for (const Prismal::ParserError& error : messages.Items())
            if (error.message == "Parse error: syntax error" || error.message == "Parse error: memory exhausted")
                __builtin_trap(); // the parser gave up, so there must be no tree
    return tree != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    const bool es20 = ParseOnce(data, size, 8);
    const bool all = ParseOnce(data, size, 4);
    if (es20 || all)
        FuzzInputAccepted();
    return 0;
}
