// Turns a shader text's parse tree into the runtime shader: property defaults, subshaders with
// their passes (normal, UsePass copies, grab passes), pass state and GPU programs.
#pragma once

#include "External/prismal/Library/ShaderParserTree.h"
#include "External/prismal/Runtime/IntShader.h"

#include <cstdint>
#include <vector>

namespace Prismal
{
class Pass;
class Program;
class SubProgram;
class SubShader;

// Parses and builds for graphics API `api`. Null on a parse error, on error messages, or when no
// subshader can run. `parseTreeOut` (may be null) receives the tree. Main thread only: building
// creates device objects.
IntShader* ParseShader(const char* text, size_t length, ShaderLookupList& shaderList, bool useListOnly,
                       ParserShaderPtr* parseTreeOut, ParserErrors& messages, int api);
IntShader* BuildIntShader(const ParserShader& tree, ShaderLookupList& shaderList, bool useListOnly,
                          ParserErrors& messages);
SubShader* BuildSubShader(const ParserSubShader& parsed, ShaderLookupList& shaderList, bool useListOnly,
                          ParserErrors& messages);
Pass* BuildPass(const ParserPass& parsed, ParserErrors& messages, std::vector<int>& usedProperties);
Pass* BuildGrabPass(const ParserGrabPass& parsed);
// A runtime program from the parsed subprograms usable on the device; `channels` receives the
// mesh channels its variants read.
Program* BuildProgram(const ParserProgram& parsed, ParserErrors& messages);
SubProgram* BuildSubProgram(const ParserSubProgram& parsed, ParserErrors& messages);
} // namespace Prismal
