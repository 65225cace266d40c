#include "External/prismal/Library/ShaderParserContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Prismal::ParserErrors;
using Prismal::ScannedToken;

// Token codes of the scanner.
enum
{
    kShader = 258, kPass = 259, kZTest = 263, kColorMask = 268, kCombine = 270, kSetTexture = 275,
    kSubShader = 276, kTexGen = 277, kColor = 279, kConstantColorStage = 280, kEmission = 287, kFloat = 290,
    kColorMaterial = 293, kBind = 298, kFog = 300, kMode = 315, kOn = 316, kOff = 317, kIdent = 318,
    kString = 319, kRef = 320, kNumber = 321, kCull = 322, kBlendFactor = 323, kComparison = 325,
    kTexGenMode = 326, kMask = 327, kTarget = 328, kFogMode = 329, kSource = 330, kDimension = 331,
    kColorMaterialMode = 332
};

// The stream written compactly: "code" or "code:int" for valued keywords, "318:text" for
// identifiers, strings and references, "321:number" for numbers.
std::string Describe(const std::vector<ScannedToken>& tokens)
{
    std::ostringstream out;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        const ScannedToken& t = tokens[i];
        if (i > 0)
            out << ' ';
        out << t.code;
        if (t.code == kIdent || t.code == kString || t.code == kRef)
            out << ':' << t.text;
        else if (t.code == kNumber)
            out << ':' << t.number;
        else if (t.code >= kCull && t.code <= kColorMaterialMode)
            out << ':' << t.intValue;
    }
    return out.str();
}

std::vector<ScannedToken> Scan(const std::string& text, ParserErrors& messages)
{
    auto tokens = Prismal::ScanAllTokens(text.data(), text.size(), messages);
    return std::vector<ScannedToken>(tokens.begin(), tokens.end());
}

std::string ScanDescribe(const std::string& text)
{
    ParserErrors messages;
    return Describe(Scan(text, messages));
}

struct TokenCase
{
    const char* text;
    const char* expected;
};

TEST(ShaderScanner, TokenStreamsFollowModesPrioritiesAndCaseFolding)
{
    const TokenCase cases[] = {
        // Keywords fold case; a blank splits them.
        {"SUBSHADER SubShader subshader", "276 276 276 0"},
        {"Sub Shader", "324:1 258 0"},
        // A texture dimension in Initial mode, but a number and an identifier after ZTest.
        {"2D", "331:2 0"},
        {"ZTest 2D", "263 321:2 318:D 0"},
        {"ZTest LEqual 2D", "263 325:4 331:2 0"},
        {"ZTest True ZTest Off", "263 325:4 263 317 0"},
        // Numbers: no exponent, no plus sign.
        {"1.5e3", "321:1.5 318:e3 0"},
        {"+1", "43 321:1 0"},
        {"-.5 3. -7", "321:-0.5 321:3 321:-7 0"},
        // Colour masks, and a longer identifier winning over the mask run.
        {"ColorMask RGB", "268 327:14 0"},
        {"ColorMask 0", "268 327:0 0"},
        {"ColorMask rgba", "268 327:15 0"},
        {"ColorMask RGBX", "268 318:RGBX 0"},
        // Combiner sources take exactly one blank before Alpha.
        {"SetTexture [_MainTex] { combine texture alpha }", "275 320:_MainTex 123 270 330:5 125 0"},
        {"SetTexture [_MainTex] { combine texture  alpha }", "275 320:_MainTex 123 270 330:1 318:alpha 125 0"},
        {"SetTexture [_T] { combine One - texture + previous Double }",
         "275 320:_T 123 270 271 45 330:1 43 330:0 296 125 0"},
        // Initial keywords are plain identifiers in Texture mode until its closing brace.
        {"SetTexture [_T] Color Color", "275 320:_T 318:Color 318:Color 0"},
        {"SetTexture [_T] { } Color", "275 320:_T 123 125 279 0"},
        {"SetTexture [_T] { ConstantColor (1,1,1,1) }", "275 320:_T 123 280 40 321:1 44 321:1 44 321:1 44 321:1 41 125 0"},
        {"Blend ConstantColor One", "266 323:1 323:1 0"},
        // TexGen mode and back to Texture mode.
        {"2D TexGen CubeReflect Combine", "331:2 277 326:4 270 0"},
        // Fog mode words.
        {"Fog { Mode Off Color (1,1,1) } Off", "300 123 315 329:0 279 40 321:1 44 321:1 44 321:1 41 125 317 0"},
        {"Fog { Mode Global }", "300 123 315 329:-1 125 0"},
        // Bind mode: channel targets, Color as a target.
        {"Bind \"vertex\", vertex", "298 319:vertex 44 328:1 0"},
        {"Bind \"color\", color", "298 319:color 44 328:2 0"},
        {"Bind \"a\", TexCoord3 Bind \"b\", ATTR15 Bind \"c\", texcoord", "298 319:a 44 328:8 298 319:b 44 328:28 298 319:c 44 328:4 0"},
        // ColorMaterial skips everything up to its mode word.
        {"ColorMaterial foo \"bar\" { AmbientAndDiffuse Emission", "293 332:2 287 0"},
        // Strings, references, comments.
        {"\"two words\" [_Ref] [ _NoRef ]", "319:two words 320:_Ref 91 318:_NoRef 93 0"},
        {"Pass // a comment\n{ /* a /* b */ c */ }", "259 123 125 0"},
        {"Cull Front Cull Back Cull Off", "265 322:1 265 322:2 265 317 0"},
        {"On True Off False", "316 316 317 317 0"},
        {"#pragma", "318:#pragma 0"},
        {"@ $", "64 36 0"},
    };
    for (const TokenCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, ScanDescribe(c.text));
    }
}

TEST(ShaderScanner, NulByteInsideTheTextIsNotTheEnd)
{
    const std::string text("Pass\0Pass", 9);
    ParserErrors messages;
    auto tokens = Scan(text, messages);
    ASSERT_EQ(4u, tokens.size());
    EXPECT_EQ(kPass, tokens[0].code);
    EXPECT_NE(0, tokens[1].code);
    EXPECT_EQ(kPass, tokens[2].code);
    EXPECT_EQ(0, tokens[3].code);
}

struct LineCase
{
    const char* text;
    int lastLine; // the line after the whole text has been read
};

TEST(ShaderScanner, CountsLinesOfEveryBreakStringCommentAndLineDirective)
{
    const LineCase cases[] = {
        {"a\nb\r\nc\rd\n\re", 5},
        {"\"one\ntwo\"", 2},
        {"/* one\r\n two\n three\r */ x", 4},
        {"#line 40\nx", 40},
        {"#line 40\nx\ny", 41},
        {"#line\nx", 0},
        {"#line 99999999999999999999\nx", 0x7FFFFFFF},
        // The largest line stays the largest through every kind of break that follows it.
        {"#line 2147483647\nx\ny\r\nz", 0x7FFFFFFF},
        {"#line 99999999999\n\"a\nb\"", 0x7FFFFFFF},
        {"#line 2147483647\n/* a\nb\r\n */ x", 0x7FFFFFFF},
        {"#line 2147483646\nx\ny\nz", 0x7FFFFFFF},
        {"ColorMaterial\n\n\nEmission", 1},
    };
    for (const LineCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        ParserErrors messages;
        auto tokens = Scan(c.text, messages);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(c.lastLine, tokens.back().line);
        EXPECT_TRUE(messages.empty());
    }
}

struct DirectiveCase
{
    const char* text;
    const char* message;
    int line;
    bool isWarning;
    size_t tokensBeforeEnd; // tokens returned before the end token
};

TEST(ShaderScanner, DirectivesAndUnclosedCommentsReportAtTheirLine)
{
    const DirectiveCase cases[] = {
        {"#warning careful here\nPass", "careful here", 1, true, 1},
        {"\n#error  broken shader\nPass", "broken shader", 2, false, 1},
        {"Pass\n#warning", "Parse error: #warning not terminated", 2, false, 1},
        {"#warning   \nPass", "Parse error: #warning not terminated", 1, false, 0},
        {"#error text without end", "Parse error: #error not terminated", 1, false, 0},
        {"Pass /* a\n /* b */", "Parse error: Block comment not closed (EOF in comment)", 2, false, 1},
        {"/* a", "Parse error: Block comment not closed (EOF in comment)", 1, false, 0},
    };
    for (const DirectiveCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        ParserErrors messages;
        auto tokens = Scan(c.text, messages);
        ASSERT_EQ(1u, messages.size());
        const Prismal::ParserError& error = *messages.Items().begin();
        EXPECT_EQ(c.message, error.message);
        EXPECT_EQ(c.line, error.line);
        EXPECT_EQ(c.isWarning, error.isWarning);
        EXPECT_EQ(c.tokensBeforeEnd + 1, tokens.size());
        EXPECT_EQ(0, tokens.back().code);
    }
}

TEST(ShaderScanner, WarningLineBreakIsNotCounted)
{
    // The break that ends a directive message is consumed with it.
    ParserErrors messages;
    auto tokens = Scan("#warning w\nPass\nPass", messages);
    ASSERT_EQ(3u, tokens.size());
    EXPECT_EQ(1, tokens[0].line);
    EXPECT_EQ(2, tokens[1].line);
}
} // namespace
