#include "External/prismal/Library/ShaderParserInterm.h"

#include "External/prismal/Library/ShaderParserContext.h"
#include "Runtime/Utilities/StackAllocator.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace Prismal
{
namespace
{
thread_local std::string t_CurrentShaderName;

const size_t kTempStringBytes = 32768;
} // namespace

const std::string& GetCurrentShaderName()
{
    return t_CurrentShaderName;
}

void ParseContext::PushState()
{
    ParserState* copy = MIREL_NEW(ParserState, kMemShader)(Top());
    pushed.emplace_back(copy);
}

void ParseContext::PopState()
{
    // Every pop has its push in the same rule; the root stays.
    if (!pushed.empty())
        pushed.pop_back();
}

void ParseContext::PopAllStates()
{
    pushed.clear();
    pushed.shrink_to_fit();
}

char* ParseContext::CopyString(const char* text, size_t length)
{
    // The allocator serves requests beyond its block from the heap, so long program texts fit.
    // Word alignment keeps the allocator's block headers aligned.
    char* copy = static_cast<char*>(strings->Allocate(length + 1, 8));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void ParseContext::FreeString(char* text)
{
    if (text != nullptr)
        strings->Deallocate(text);
}

int ReportParseError(ParseContext& context, const char* message)
{
    if (context.messages != nullptr)
        context.messages->Add(Format("Parse error: %s", message), context.line, false);
    return 0;
}

ParserShaderPtr ParseShaderSource(const char* text, size_t length, int api, ParserErrors& messages)
{
    ParseContext context;
    context.api = api;
    ParserState::SetDefaults(context.root);

    t_CurrentShaderName.clear();
    t_CurrentShaderName.reserve(99);
    context.shaderName = &t_CurrentShaderName;
    context.messages = &messages;

    ParserShaderPtr shader(MIREL_NEW(ParserShader, kMemShader)());
    context.shader = shader.get();

    StackAllocator strings(kTempStringBytes, "ALLOC_TEMP_STRINGS");
    context.strings = &strings;

    int result = 2;
    if (text == nullptr)
        length = 0;
    if (BeginScan(context, text != nullptr ? text : "", length))
    {
        result = Parse(context);
        EndScan(context);
    }
    else
        ReportParseError(context, "memory exhausted");

    // Records still held by the context belong to an unfinished construct; drop them before the
    // string allocator goes away.
    context.property = ParserProperty();
    context.subProgram.reset();
    context.program.reset();
    for (ShaderOwned<ParserProgram>& slot : context.programSlots)
        slot.reset();
    context.passes.clear();
    context.grabPass.reset();
    context.strings = nullptr;
    context.messages = nullptr;
    context.shader = nullptr;
    context.PopAllStates();

    if (result != 0)
        return ParserShaderPtr();
    return shader;
}
} // namespace Prismal
