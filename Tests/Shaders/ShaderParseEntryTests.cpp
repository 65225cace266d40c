/*
 * Feeds whole shader texts to the parser and checks the tree or the messages that come back.
 * ParseText returns both together, so a failed text shows as a null tree plus a "line:text"
 * message, while a good one is read through PassAt down to the state of a single pass. The cases
 * go after the limits of one parse (stack depth, string size, integer range, null input) and after
 * what could leak from one parse to the next or between threads.
 */
#include "ShaderParseTestSupport.h"

#include "External/prismal/Library/ShaderTags.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Prismal;

std::string NestedCategories(int depth)
{
    std::string text = "Shader \"Deep\" {\n";
    for (int i = 0; i < depth; ++i)
        text += "Category { Cull Front ";
    text += "SubShader { Pass { } } ";
    for (int i = 0; i < depth; ++i)
        text += "} ";
    return text + "}";
}

TEST(ShaderParseEntry, IdenticalMessagesAtOneLineAreStoredOnce)
{
    ParserErrors messages;
    ParserErrors::Add(messages, "b", 3, false, false);
    ParserErrors::Add(messages, "a", 3, true, false);
    ParserErrors::Add(messages, "b", 3, true, true);
    ParserErrors::Add(messages, "b", 1, false, true);
    ParserErrors::Add(messages, "ab", 3, false, false);
    ASSERT_EQ(4u, messages.size());
    std::string order;
    for (const ParserError& e : messages.Items())
        order += std::to_string(e.line) + e.message + " ";
    EXPECT_EQ("1b 3a 3ab 3b ", order);
    EXPECT_TRUE(ParserErrors::HasErrors(messages));

    ParserErrors::RemoveTransient(messages);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("b", messages.Items().begin()->message);
    EXPECT_TRUE(messages.Items().begin()->persistent);

    ParserErrors warnings;
    ParserErrors::Add(warnings, "w", 0, true, false);
    EXPECT_FALSE(ParserErrors::HasErrors(warnings));
}

TEST(ShaderParseEntry, NextParseAfterAFailureStartsFromTheRootDefaults)
{
    // Fails deep inside pushed blocks that changed state.
    ParsedShader failed = ParseText("Shader \"F\" { Category { ZWrite Off Cull Front SubShader { Lighting On "
                                    "Pass { ZTest Always Material { Diffuse (1,1,1,1) ");
    EXPECT_EQ(nullptr, failed.tree);
    EXPECT_EQ("1:Parse error: syntax error", failed.Messages());

    ParsedShader next = ParseText("Shader \"G\" { SubShader { Pass { } } }");
    ASSERT_NE(nullptr, next.tree);
    // Each value checked here was set differently by the failed text, so state left on its
    // unclosed blocks would show.
    const ParserState& state = PassAt(*next.tree, 0, 0).state;
    EXPECT_TRUE(state.zWrite);
    EXPECT_EQ(kCullBack, state.cullMode);
    EXPECT_FALSE(state.lighting);
    EXPECT_EQ(kFuncLEqual, state.zTest);
    EXPECT_FLOAT_EQ(0.0f, state.diffuse.x.value);
    EXPECT_TRUE(next.messages.empty());
}

TEST(ShaderParseEntry, NestingIsBoundedByTheParserStack)
{
    // Well inside the stack limit, past its initial size: the stack grows.
    ParsedShader deep = ParseText(NestedCategories(300));
    ASSERT_NE(nullptr, deep.tree) << deep.Messages();
    // The pass sets no cull mode itself; it inherits Front from the categories around it.
    EXPECT_EQ(kCullFront, PassAt(*deep.tree, 0, 0).state.cullMode);

    // Beyond 10000 entries the parse ends with "memory exhausted" instead of growing without bound.
    ParsedShader tooDeep = ParseText(NestedCategories(5000));
    EXPECT_EQ(nullptr, tooDeep.tree);
    EXPECT_EQ("2:Parse error: memory exhausted", tooDeep.Messages());

    // Deeply nested comments cost no stack at all.
    std::string comments = "Shader \"C\" { ";
    for (int i = 0; i < 100000; ++i)
        comments += "/*";
    for (int i = 0; i < 100000; ++i)
        comments += "*/";
    ParsedShader commented = ParseText(comments + " }");
    EXPECT_NE(nullptr, commented.tree) << commented.Messages();
}

TEST(ShaderParseEntry, LongProgramTextsOutgrowTheStringArena)
{
    // One string larger than the 32768-byte arena of a parse.
    const std::string program(200000, 'x');
    ParsedShader parsed = ParseText("Shader \"L\" { SubShader { Pass { Program \"vp\" { SubProgram { \"" + program +
                                    "\" } } } } }");
    ASSERT_NE(nullptr, parsed.tree) << parsed.Messages();
    // Comparing the full text catches a cut at the arena's size as well as a failed parse.
    EXPECT_EQ(program, PassAt(*parsed.tree, 0, 0).programs[kProgramVertex]->subPrograms.at(0)->text);
}

TEST(ShaderParseEntry, NumbersBeyondTheIntegerRangeAreClamped)
{
    ParsedShader parsed = ParseText("Shader \"N\" { SubShader { LOD 99999999999 Pass { } } SubShader { LOD -99999999999 "
                                    "Pass { Program \"vp\" { SubProgram { Vector 99999999999 [_V] -99999999999 } } } } }");
    ASSERT_NE(nullptr, parsed.tree) << parsed.Messages();
    EXPECT_EQ(0x7FFFFFFF, parsed.tree->subShaders[0]->lod);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    EXPECT_EQ(-0x7FFFFFFF - 1, parsed.tree->subShaders[1]->lod);
    const ParserVectorParam& param =
        PassAt(*parsed.tree, 1, 0).programs[kProgramVertex]->subPrograms.at(0)->vectorParams.at(0);
    EXPECT_EQ(0x7FFFFFFF, param.index);
    EXPECT_EQ(-0x7FFFFFFF - 1, param.dimension);
}

TEST(ShaderParseEntry, NullTextIsASyntaxErrorNotACrash)
{
    ParserErrors messages;
    // The length claims 100 bytes behind a null pointer, so the pointer has to be checked before
    // the length is believed.
    EXPECT_EQ(nullptr, ParseShaderSource(nullptr, 100, 8, messages));
    EXPECT_TRUE(ParserErrors::HasErrors(messages));
}

TEST(ShaderParseEntry, ParsesOnSeveralThreadsAtOnce)
{
    const std::string good = "Shader \"Good\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } "
                             "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Blend SrcAlpha One "
                             "SetTexture [_MainTex] { combine texture * primary } } } Fallback \"Diffuse\" }";
    const std::string bad = "Shader \"Bad\" {\n\nSubShader { } }";
    // Workers only count failures; the main thread reads the count once, after joining them all.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t]() {
            for (int i = 0; i < 200; ++i)
            {
                // Each thread alternates good and bad texts, and neighbouring threads start on
                // opposite ones: thread 0 with the good text, thread 1 with the bad.
                const bool useGood = ((i + t) % 2) == 0;
                ParsedShader parsed = ParseText(useGood ? good : bad);
                if (useGood)
                {
                    // The null test comes first, since the later conditions read the tree. The tag
                    // was written "Queue" but is looked up as "queue", so tag names must ignore
                    // case.
                    if (parsed.tree == nullptr || parsed.tree->name != "Good" || !parsed.messages.empty() ||
                        PassAt(*parsed.tree, 0, 0).textureStages.at(0).colorCombiner != 0x01010103u ||
                        parsed.tree->subShaders[0]->tags.at(GetShaderTagID("queue")) !=
                            GetShaderTagID("transparent"))
                        ++failures;
                }
                else if (parsed.tree != nullptr || parsed.Messages() != "3:Parse error: syntax error")
                    ++failures;
                // The name must belong to this thread's latest parse, even a failed one; a name
                // shared by the threads would be overwritten by a neighbour.
                if (GetCurrentShaderName() != (useGood ? "Good" : "Bad"))
                    ++failures;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}
} // namespace
