// The state of one running parse, shared by the scanner and the parser actions. Each parse has its
// own, so two threads may parse at once; only the property-name, tag and keyword maps are shared
// and they lock.
#pragma once

#include "External/prismal/Library/ShaderParserTree.h"

#include <climits>
#include <string>

class StackAllocator;

namespace Prismal
{
struct ParseContext
{
    ParserShader* shader = nullptr;
    ParserErrors* messages = nullptr;
    int api = 0;
    int line = 1; // saturates at INT_MAX: a "#line" near the top must not wrap on the next break
    bool scanEnded = false; // a fatal scanner error ends the token stream
    StackAllocator* strings = nullptr; // token strings of this parse
    std::string* shaderName = nullptr; // the name of the shader being parsed, for messages
    void* scanner = nullptr;
    // Scanner bookkeeping while it reads a directive or a block comment.
    int resumeMode = 0;
    int commentDepth = 0;
    bool directiveIsError = false;

    // The state stack: the root block with the defaults, then the blocks pushed above it.
    ParserState root;
    ShaderVector<ShaderOwned<ParserState>> pushed;

    // Program slots of the pass being parsed, and the program and subprogram being read.
    ShaderOwned<ParserProgram> programSlots[kProgramTypeCount];
    ShaderOwned<ParserProgram> program;
    int programSlot = kProgramNone;
    ShaderOwned<ParserSubProgram> subProgram;
    bool skipSubProgram = false;
    int constantBuffer = -1; // the constant buffer later parameter lines go to, or -1

    // Records being collected before their enclosing rule takes them.
    ParserProperty property;
    TagMap pendingTags;
    ParserChannels pendingChannels;
    ShaderVector<ParserTextureStage> stages;
    ParserTextureStage stage;
    ShaderVector<ShaderOwned<ParserBasePass>> passes;
    ShaderOwned<ParserGrabPass> grabPass;

    void NextLine()
    {
        if (line < INT_MAX)
            ++line;
    }

    ParserState& Top() { return pushed.empty() ? root : *pushed.back(); }
    // The block below the top; the root when only the root is there.
    ParserState& BelowTop() { return pushed.size() < 2 ? root : *pushed[pushed.size() - 2]; }
    void PushState();
    void PopState();
    void PopAllStates();

    // Copies of token text live in the parse's string allocator until the action that reads them.
    char* CopyString(const char* text, size_t length);
    void FreeString(char* text);
};

// Adds "Parse error: <message>" as an error at the current line; returns 0.
int ReportParseError(ParseContext& context, const char* message);

// One token as the scanner returns it, for inspecting the token stream on its own.
struct ScannedToken
{
    int code = 0;
    int intValue = 0;
    float number = 0;
    std::string text; // identifiers, strings and references
    int line = 0;     // the current line after the token was read
};

// Scans the whole text (up to and including the end token, code 0); messages of directives and
// comments go to `messages`.
ShaderVector<ScannedToken> ScanAllTokens(const char* text, size_t length, ParserErrors& messages);

// Scanner entry points (generated from ShaderLexer.l).
bool BeginScan(ParseContext& context, const char* text, size_t length);
void EndScan(ParseContext& context);
// Runs the grammar over the scanned text: 0 accepted, 1 syntax error, 2 stack exhausted.
int Parse(ParseContext& context);
} // namespace Prismal
