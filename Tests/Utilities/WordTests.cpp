/*
 * Checks the string helpers with fixed inputs and exact results: case folding, comparison, number
 * and hex conversion, formatting, splitting, version packing and UTF-8 to UTF-16. Larger groups
 * are tables run through one loop, with SCOPED_TRACE naming the failing row. Outputs that a
 * function must write start at values it would not produce, so that an untouched one is noticed.
 * The tests share no state and can run in any order.
 */
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <gtest/gtest.h>

#include <cstring>

// The brackets, brace and at sign are direct neighbours of the letter ranges: '@' comes just
// before 'A', '[' just after 'Z' and '{' just after 'z'. A range check that is off by one would
// change them.
TEST(Word, CaseHelpersChangeOnlyAsciiLetters)
{
    EXPECT_EQ('a', ToLower('A'));
    EXPECT_EQ('z', ToLower('Z'));
    EXPECT_EQ('[', ToLower('['));
    EXPECT_EQ('@', ToLower('@'));
    EXPECT_EQ('A', ToUpper('a'));
    EXPECT_EQ('{', ToUpper('{'));
    EXPECT_EQ('\xC9', ToLower('\xC9')); // bytes above 127 are never touched
    EXPECT_EQ("abc-\xC9z", ToLowerString("AbC-\xC9Z"));
}

// Only the sign of the result is promised. When one text is a prefix of the other, the shorter
// sorts first. For the last case, 0xE9 read as a signed byte is -23, which is below 'a' at 97.
TEST(Word, StrICmpComparesAfterLowering)
{
    EXPECT_LT(StrICmp("ABC", "abd"), 0);
    EXPECT_EQ(0, StrICmp("Red", "red"));
    EXPECT_GT(StrICmp("abcd", "ABC"), 0);
    EXPECT_LT(StrICmp("", "a"), 0);
    // Signed 8-bit difference: a byte above 127 sorts below ASCII.
    EXPECT_LT(StrICmp("\xE9", "a"), 0);
}

// The text comes first and the prefix second. An empty prefix matches, a prefix longer than the
// text does not, and case counts.
TEST(Word, BeginsWithMatchesWholePrefix)
{
    EXPECT_TRUE(BeginsWith("Library/cache", "Library"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    EXPECT_FALSE(BeginsWith("Abc", "abc"));
    EXPECT_TRUE(BeginsWith(std::string("-batchmode"), std::string("-batch")));
}

TEST(Word, IntegerConversions)
{
    // The smallest value has no positive counterpart in 32 bits, so a conversion that negates
    // first would overflow.
    EXPECT_EQ("-2147483648", IntToString(INT32_MIN));
    EXPECT_EQ("42", IntToString(42));
    EXPECT_EQ(-17, StringToInt("  -17abc"));
    // Text without digits gives 0, which a caller cannot tell from a real "0".
    EXPECT_EQ(0, StringToInt("abc"));
    EXPECT_EQ(12, StringToInt("+12"));
}

TEST(Word, SimpleStringToFloatReadsSignDigitsAndFraction)
{
    // The consumed count includes sign and point: "-12.5x" uses 5 characters and stops at the x.
    struct Case { const char* text; float value; int consumed; };
    const Case cases[] = {
        {"-12.5x", -12.5f, 5},
        {"3", 3.0f, 1},
        {"+0.25", 0.25f, 5},
        {"7.", 7.0f, 2},      // the '.' counts even with no digits behind it
        {"1e5", 1.0f, 1},     // no exponent
        {"abc", 0.0f, 0},
        {".5", 0.5f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int consumed = -1;
        EXPECT_NEAR(c.value, SimpleStringToFloat(c.text, &consumed), 1e-6f);
        EXPECT_EQ(c.consumed, consumed);
    }
    // Floats near 123 lie about 0.000008 apart, so the tolerance is wider here than the one used
    // for the table.
    EXPECT_NEAR(123.456f, SimpleStringToFloat("123.456"), 1e-4f);
}

// The count is in output bytes, so the text must hold twice as many digits: 3 bytes need the 6
// digits of "FFAA00".
TEST(Word, HexStringToBytesAcceptsBothCasesInBothPlaces)
{
    uint8_t bytes[4] = {};
    HexStringToBytes("FFAA00", 3, bytes);
    EXPECT_EQ(0xFF, bytes[0]);
    EXPECT_EQ(0xAA, bytes[1]);
    EXPECT_EQ(0x00, bytes[2]);
    HexStringToBytes("0a1B2c3D", 4, bytes);
    EXPECT_EQ(0x0A, bytes[0]);
    EXPECT_EQ(0x1B, bytes[1]);
    EXPECT_EQ(0x2C, bytes[2]);
    EXPECT_EQ(0x3D, bytes[3]);
}

TEST(Word, FormatWritesPrintfStyleAndCutsAtBuffer)
{
    EXPECT_EQ("Level 3 of 'a.b' 1.50", Format("Level %d of '%s' %.2f", 3, "a.b", 1.5));
    EXPECT_EQ("", Format("%s", ""));
    // Has to be longer than the format buffer for the cut to happen. One place of the buffer goes
    // to the terminator.
    const std::string longText(20000, 'x');
    const std::string formatted = Format("%s", longText.c_str());
    EXPECT_EQ(static_cast<size_t>(kFormatBufferSize - 1), formatted.size());
    EXPECT_EQ(std::string(kFormatBufferSize - 1, 'x'), formatted);
}

// Empty pieces are dropped, wherever they stand: ",a,,b," gives just two, and a text of separators
// gives none.
TEST(Word, ConcatAndSplit)
{
    EXPECT_EQ("Cube(Clone)", ConcatCStrings("Cube", "(Clone)"));
    struct Case { const char* text; std::vector<std::string> pieces; };
    const Case cases[] = {
        {",a,,b,", {"a", "b"}},
        {"a", {"a"}},
        {"", {}},
        {",,,", {}},
        {"one,two,three", {"one", "two", "three"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.pieces, SplitString(c.text, std::strlen(c.text), ','));
    }
    // The length bounds the text, not the terminator.
    EXPECT_EQ((std::vector<std::string>{"ab"}), SplitString("ab,cd", 2, ','));
}

// Decimal digits are stored as hex digits: two for the major number, one each for minor and patch,
// one for the letter and three for the build. "12.3.4f123" becomes 12, 3, 4, 8 and 123, so
// 0x12348123. The letters d, a, b and f give 2, 4, 6 and 8. Without a letter the version counts as
// final with build 0, so "4.1" is 0x04108000.
TEST(Word, ParseVersionStringPacksDigits)
{
    struct Case { const char* text; uint32_t packed; };
    const Case cases[] = {
        {"", 0u},
        {"3.5.3a1", 0x03534001u},
        {"4.1.0a3", 0x04104003u},
        {"4.2.0a1", 0x04204001u},
        {"4.1", 0x04108000u},
        {"4", 0x04008000u},
        {"4.", 0x04008000u},
        {"4.1.", 0x04108000u},
        {"12.3.4f123", 0x12348123u},
        {"3.0.0b7", 0x03006007u},
        {"2.6.1d12", 0x02612012u},
        {"1.0.0x5", 0x01000005u}, // an unknown letter has no code, the build is still read
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.packed, ParseVersionString(c.text));
    }
}

TEST(Word, ParseVersionStringStartupConstantsAreOrdered)
{
    const char* texts[] = {"3.2.0a1", "3.3.0a1", "3.4.0a1", "3.5.0a1", "3.5.3a1",
                           "4.0.0a1", "4.1.0a1", "4.1.0a3", "4.1.1a1", "4.2.0a1"};
    // Compares each version with the one before it. Plain integer comparison works because the
    // most significant part sits in the highest digits.
    for (size_t i = 1; i < sizeof(texts) / sizeof(texts[0]); ++i)
    {
        SCOPED_TRACE(texts[i]);
        EXPECT_LT(ParseVersionString(texts[i - 1]), ParseVersionString(texts[i]));
    }
    // Release letters order development < alpha < beta < final.
    EXPECT_LT(ParseVersionString("4.0.0d1"), ParseVersionString("4.0.0a1"));
    // The letter outweighs the build number: 0x04004009 is below 0x04006001.
    EXPECT_LT(ParseVersionString("4.0.0a9"), ParseVersionString("4.0.0b1"));
    EXPECT_LT(ParseVersionString("4.0.0b9"), ParseVersionString("4.0.0f1"));
    EXPECT_EQ(ParseVersionString("4.0.0f1"), ParseVersionString("4.0.0r1"));
}

// Code points above U+FFFF become two units. For U+1F600, subtracting 0x10000 leaves 0xF600; its
// upper ten bits 0x3D give 0xD83D and its lower ten 0x200 give 0xDE00.
TEST(Word, Utf8ToUtf16AcceptsWellFormedText)
{
    struct Case { const char* name; std::string bytes; std::vector<uint16_t> units; };
    const Case cases[] = {
        {"ascii", "Ab", {0x41, 0x62}},
        {"two-byte e acute", "\xC3\xA9", {0x00E9}},
        {"three-byte euro", "\xE2\x82\xAC", {0x20AC}},
        {"lowest three-byte", "\xE0\xA0\x80", {0x0800}},
        {"last before surrogates", "\xED\x9F\xBF", {0xD7FF}},
        {"four-byte emoji", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"mixed", "a\xC3\xA9\xF0\x90\x80\x80z", {0x61, 0xE9, 0xD800, 0xDC00, 0x7A}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> units;
        EXPECT_TRUE(ConvertUTF8toUTF16(c.bytes, units));
        EXPECT_EQ(c.units, units);
    }
}

// One bad sequence voids the whole text: even where valid characters come before it, the count
// must be 0.
TEST(Word, Utf8ToUtf16RejectsIllFormedSequencesAsAWhole)
{
    const char* cases[] = {
        "a\xED\xA0\x80",     // encoded surrogate
        "\x80",              // continuation byte as lead
        "\xC0\xAF",          // overlong two-byte lead
        "\xC1\xBF",
        "\xE0\x9F\xBF",      // overlong three-byte form
        "\xF0\x8F\xBF\xBF",  // overlong four-byte form
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xF5\x80\x80\x80",  // lead above 0xF4
        "\xFF",
        "\xC3\x41",          // missing continuation
        "\xE2\x82\x41",
        "ok\xC3\xA9\xE2\x28\xA1",
    };
    for (const char* bytes : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
        // Large enough for each case, as UTF-16 never needs more units than UTF-8 has bytes and
        // the longest case has 7.
        uint16_t units[16];
        int count = -1;
        EXPECT_FALSE(ConvertUTF8toUTF16(bytes, static_cast<int>(std::strlen(bytes)), units, count));
        EXPECT_EQ(0, count);
    }
}

TEST(Word, Utf8ToUtf16StopsAtASequenceCutByTheEnd)
{
    // Three of the four bytes of an emoji are present. The conversion succeeds and keeps only what
    // came before them.
    const std::string cut = std::string("ab\xF0\x9F\x98", 5);
    std::vector<uint16_t> units;
    EXPECT_TRUE(ConvertUTF8toUTF16(cut, units));
    EXPECT_EQ((std::vector<uint16_t>{'a', 'b'}), units);

    // A cut sequence whose present bytes are already wrong still fails.
    uint16_t raw[4];
    int count = -1;
    // After 0xE0 the next byte must be at least 0xA0, so 0x80 is wrong no matter what would
    // follow.
    EXPECT_FALSE(ConvertUTF8toUTF16("\xE0\x80", 2, raw, count));
    EXPECT_EQ(0, count);
}

TEST(Word, Utf8ToUtf16FillsADynamicArray)
{
    dynamic_array<uint16_t> units(kMemUTF16String);
    EXPECT_TRUE(ConvertUTF8toUTF16(std::string("h\xC3\xA9llo \xF0\x9F\x98\x80"), units));
    EXPECT_EQ((std::vector<uint16_t>{'h', 0xE9, 'l', 'l', 'o', ' ', 0xD83D, 0xDE00}),
              std::vector<uint16_t>(units.begin(), units.end()));
    // The array still holds eight units from the first call, so this also shows that a failure
    // empties it.
    EXPECT_FALSE(ConvertUTF8toUTF16(std::string("\xED\xA0\x80"), units));
    EXPECT_TRUE(units.empty());
}
