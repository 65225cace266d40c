/*
 * Checks the three tables that turn shader names into numbers: property names, keywords and tags.
 * The tables belong to the process and keep growing while the tests run, so the tests register
 * names of their own and compare new ids with each other or with the current count. Property names
 * are case-sensitive and tags are not, and keywords have room for 64 entries. The property ids of
 * built-in names also say which device table holds the value, so the numbers expected here must
 * follow the layout of those tables.
 */
#include "External/prismal/Library/ShaderTags.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
TEST(FastPropertyName, BuiltinNamesGetTaggedIdsOfTheirDeviceTables)
{
    struct Case
    {
        const char* name;
        uint32_t id;
    };
    // The top two bits choose the table and the rest is the index in it: 0x40000000 for vectors,
    // 0x80000000 for matrices, 0xC0000000 for textures. "bump" is thus texture 7, with the id
    // 0xC0000007.
    const Case cases[] = {
        {"mirel_LightColor0", 0x40000000u},
        {"_Time", 0x40000000u + 63},
        {"glstate_light2_position", 0x40000000u + 10},
        {"glstate_light3_attenuation", 0x40000000u + 27},
        {"mirel_FogColor", 0x40000000u + 76},
        {"white_TexelSize", 0x40000000u + 85},
        {"_glesFogParams", 0x40000000u + 117},
        {"mirel_MatrixV", 0x80000000u},
        {"_LightMatrix0", 0x80000000u + 14},
        {"mirel_World2Shadow0", 0x80000000u + 5},
        {"white", 0xC0000000u},
        {"bump", 0xC0000000u + 7},
        {"mirel_RandomRotation16", 0xC0000000u + 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FastPropertyName name(c.name);
        // Matrix and texture ids have the highest bit set and are negative as int, so they are
        // compared as unsigned.
        EXPECT_EQ(c.id, static_cast<uint32_t>(name.index));
        EXPECT_TRUE(name.IsBuiltin());
    }
    // Name by ID reads the main name of the table, also for an alias.
    EXPECT_STREQ("_World2Shadow", FastPropertyName::GetName(FastPropertyName::GetID("mirel_World2Shadow0")));
    EXPECT_STREQ("bump", FastPropertyName::GetName(static_cast<int>(0xC0000007u)));
    // Index 14 lies just past the last texture listed above, and the answer is a placeholder, not
    // a null pointer.
    EXPECT_STREQ("<noninit>", FastPropertyName::GetName(static_cast<int>(0xC0000000u + 14)));
    // The count fits the last vector listed above, index 117.
    EXPECT_EQ(BuiltinShaderParamNames::kVectorCount, 118);
}

TEST(FastPropertyName, UserNamesAreNumberedInOrderAndStable)
{
    const int first = FastPropertyName::GetID("_UserNameTestA");
    const int second = FastPropertyName::GetID("_UserNameTestB");
    // Holds only while both names are new to the process, so they must not be used by another
    // test.
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(first, FastPropertyName::GetID("_UserNameTestA"));
    EXPECT_FALSE(FastPropertyName::IsBuiltin(first));
    EXPECT_STREQ("_UserNameTestB", FastPropertyName::GetName(second));
    EXPECT_NE(FastPropertyName::GetID("_usernametesta"), first); // property names keep their case
    // -1 has the top bits of a texture id, yet it reads as not initialised, which is also what a
    // default-made name holds. 0x3FFFFFFF is the largest id without a table tag.
    EXPECT_STREQ("<noninit>", FastPropertyName::GetName(-1));
    EXPECT_STREQ("<noninit>", FastPropertyName::GetName(0x3FFFFFFF));
    EXPECT_EQ(-1, FastPropertyName().index);
}

TEST(FastPropertyName, ConcurrentRegistrationHandsOutOneIdPerName)
{
    const int kThreads = 4;
    const int kNames = 300;
    std::vector<std::vector<int>> ids(kThreads, std::vector<int>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t]() {
            for (int i = 0; i < kNames; ++i)
            {
                // Even threads count up and odd ones count down, so different threads are first to
                // register a name: thread 0 starts at 0 and thread 1 at 299. Each thread writes
                // only to its own row, sized beforehand, so the rows need no lock.
                const int n = (t % 2 == 0) ? i : kNames - 1 - i;
                ids[t][n] = FastPropertyName::GetID(("_Concurrent" + std::to_string(n)).c_str());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<bool> seen;
    for (int n = 0; n < kNames; ++n)
    {
        // Once the threads agree on a name, comparing the ids of thread 0 with each other is
        // enough to show that no two names share one.
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(ids[0][n], ids[t][n]) << n;
        EXPECT_EQ("_Concurrent" + std::to_string(n), FastPropertyName::GetName(ids[0][n]));
        for (int m = 0; m < n; ++m)
            ASSERT_NE(ids[0][m], ids[0][n]);
    }
}

TEST(ShaderKeywords, BuiltinKeywordsComeFirstAndTheTableStopsAt64)
{
    EXPECT_EQ(0, ShaderKeywordMap::GetOrCreate("SPOT"));
    EXPECT_EQ(11, ShaderKeywordMap::GetOrCreate("SHADOWS_NATIVE"));
    EXPECT_EQ(18, ShaderKeywordMap::GetOrCreate("HDR_LIGHT_PREPASS_ON"));
    // Other suites may have registered names already; new ones continue the count.
    const int start = ShaderKeywordMap::Count();
    // 19 is the number of built-in keywords, as the last one has index 18. The upper limit leaves
    // room for the names added below.
    ASSERT_GE(start, 19);
    ASSERT_LT(start, 60);
    EXPECT_EQ(start, ShaderKeywordMap::GetOrCreate("KEYWORD_TEST_FIRST"));
    EXPECT_EQ(start, ShaderKeywordMap::GetOrCreate("KEYWORD_TEST_FIRST"));
    // Fills the table up, and nothing here empties it again, so a test that needs a new keyword
    // has to run before this one.
    for (int i = ShaderKeywordMap::Count(); i < 64; ++i)
        EXPECT_EQ(i, ShaderKeywordMap::GetOrCreate(("KEYWORD_FILL_" + std::to_string(i)).c_str()));
    // A full table answers 64 for a new name, again on the second request, and does not store it.
    EXPECT_EQ(64, ShaderKeywordMap::GetOrCreate("KEYWORD_65TH"));
    EXPECT_EQ(64, ShaderKeywordMap::GetOrCreate("KEYWORD_65TH"));
    EXPECT_EQ(64, ShaderKeywordMap::Count());

    ShaderKeywordSet set;
    // Enabling that overflow value sets no bit, so a keyword that found no room cannot switch on
    // another one.
    set.Enable(ShaderKeywordMap::GetOrCreate("KEYWORD_65TH"));
    EXPECT_EQ(0u, set.bits[0]);
    EXPECT_EQ(0u, set.bits[1]);
}

TEST(ShaderKeywords, SetBitsSplitAcrossTheTwoWords)
{
    ShaderKeywordSet set;
    set.Enable(40);
    EXPECT_EQ(0u, set.bits[0]);
    // Keyword 40 is bit 40 - 32 = 8 of the second word.
    EXPECT_EQ(1u << 8, set.bits[1]);
    set.Enable(3);
    set.Enable(31);
    set.Enable(63);
    // 64 and -1 lie outside 0 to 63 and are ignored; the words below hold just 3, 31, 40 and 63.
    set.Enable(64);
    set.Enable(-1);
    EXPECT_EQ((1u << 3) | (1u << 31), set.bits[0]);
    EXPECT_EQ((1u << 8) | (1u << 31), set.bits[1]);
    EXPECT_TRUE(set.IsEnabled(40));
    EXPECT_FALSE(set.IsEnabled(64));
    set.Disable(40);
    EXPECT_FALSE(set.IsEnabled(40));
    ShaderKeywordSet other;
    other.Enable(33);
    EXPECT_TRUE((set | other).IsEnabled(33));
    EXPECT_TRUE((set | other).IsEnabled(3));
}

TEST(ShaderTags, TagsAreInternedWithoutRegardToCase)
{
    const int queue = Prismal::GetShaderTagID("TagTestQueue");
    EXPECT_EQ(queue, Prismal::GetShaderTagID("tagtestqueue"));
    EXPECT_EQ(queue, Prismal::GetShaderTagID("TAGTESTQUEUE"));
    EXPECT_EQ(queue + 1, Prismal::GetShaderTagID("TagTestOther"));
    // The name comes back in the spelling that was registered first.
    EXPECT_STREQ("TagTestQueue", Prismal::GetShaderTagName(queue));
    EXPECT_STREQ("<unknown tag>", Prismal::GetShaderTagName(1 << 30));
    EXPECT_STREQ("<unknown tag>", Prismal::GetShaderTagName(-1));
}
} // namespace
