// Entry of the shader-language parser: one shader text in, its parse tree and messages out.
#pragma once

#include "External/prismal/Library/ShaderParserTree.h"

#include <string>

namespace Prismal
{
// Parses one shader text for graphics API `api` (which selects subprograms). Returns the tree,
// or null after a syntax error, an exhausted parser stack or a fatal scanner error; the reason
// is in `messages`. Safe to call from several threads at once.
ParserShaderPtr ParseShaderSource(const char* text, size_t length, int api, ParserErrors& messages);

// The name of the shader last parsed on this thread (set as soon as the parser reads it).
const std::string& GetCurrentShaderName();
} // namespace Prismal
