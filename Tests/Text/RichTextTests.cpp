// Rich-text markup: tags and their spans, values, colours, quad attributes and nesting.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Filters/Misc/RichText.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"

namespace
{
// Returns just the tags that survive nesting; text with no valid markup gives an empty list.
std::vector<RichTextTag> Parse(const char* text)
{
    UTF16String units(text);
    std::vector<RichTextTag> tags;
    ParseRichTextTags(units, tags);
    return tags;
}

// Alpha is compared as well, so a colour that lost its default of 255 does not pass.
bool SameColor(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

TEST(RichText, ColourTagAroundAWordGivesAnOpeningAndAClosingTag)
{
    std::vector<RichTextTag> tags = Parse("<color=#ff0000>word</color>");
    ASSERT_EQ(2u, tags.size());
    EXPECT_EQ(0, tags[0].start);
    // Offsets and lengths count UTF-16 units, brackets included. The opening tag is 15 long and
    // the word 4, so the closing tag starts at 19.
    EXPECT_EQ(15, tags[0].length);
    EXPECT_EQ(kRichTextColor, tags[0].flags);
    EXPECT_TRUE(SameColor(ColorRGBA32(255, 0, 0, 255), tags[0].color));
    EXPECT_EQ(19, tags[1].start);
    EXPECT_EQ(8, tags[1].length);
    // The closing tag repeats the flag of the kind it ends, so the two can be matched without
    // going back to the text.
    EXPECT_EQ(kRichTextColor | kRichTextClosing, tags[1].flags);
}

TEST(RichText, ColourValues)
{
    // Three or four digits are doubled one by one, so f becomes ff. With four or eight digits the
    // last part is alpha: 80 in hex is 128. Without it alpha is 255. Names ignore case, and a
    // value that fits none of these forms gives white.
    const struct
    {
        const char* value;
        ColorRGBA32 expected;
    } cases[] = {
        {"#f00", ColorRGBA32(255, 0, 0, 255)},
        {"#ff0000", ColorRGBA32(255, 0, 0, 255)},
        {"#f00f", ColorRGBA32(255, 0, 0, 255)},
        {"#ff0000ff", ColorRGBA32(255, 0, 0, 255)},
        {"#00ff0080", ColorRGBA32(0, 255, 0, 128)},
        {"#12345", ColorRGBA32(255, 255, 255, 255)},  // five digits: white
        {"#", ColorRGBA32(255, 255, 255, 255)},
        {"RED", ColorRGBA32(255, 0, 0, 255)},
        {"aqua", ColorRGBA32(0, 255, 255, 255)},
        {"lightblue", ColorRGBA32(173, 216, 230, 255)},
        {"nosuchcolour", ColorRGBA32(255, 255, 255, 255)},
        {"", ColorRGBA32(255, 255, 255, 255)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_TRUE(SameColor(c.expected, ParseRichTextColor(c.value)));
    }
}

// Only quotes are stripped from values: numbers and colour names with equal ends keep their meaning.
TEST(RichText, ValuesLoseOnlyTheirQuotes)
{
    // A value that is no number reads as 0, and leading spaces before a number are skipped. A size
    // tag leaves the colour at its default, white.
    const struct
    {
        const char* text;
        int size;
        ColorRGBA32 color;
    } cases[] = {
        {"<size=404>x</size>", 404, ColorRGBA32(255, 255, 255, 255)},
        {"<size=\"20\">x</size>", 20, ColorRGBA32(255, 255, 255, 255)},
        {"<size='12'>x</size>", 12, ColorRGBA32(255, 255, 255, 255)},
        {"<size=abc>x</size>", 0, ColorRGBA32(255, 255, 255, 255)},
        {"<size= -7>x</size>", -7, ColorRGBA32(255, 255, 255, 255)},
        {"<color=aqua>x</color>", 0, ColorRGBA32(0, 255, 255, 255)},
        {"<color=\"red\">x</color>", 0, ColorRGBA32(255, 0, 0, 255)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<RichTextTag> tags = Parse(c.text);
        ASSERT_EQ(2u, tags.size());
        EXPECT_EQ(c.size, tags[0].size);
        EXPECT_TRUE(SameColor(c.color, tags[0].color));
    }
}

TEST(RichText, NestingDecidesWhetherTagsCount)
{
    // The count includes opening and closing tags, so one valid pair gives 2. Crossed pairs cancel
    // each other: neither of the two is kept.
    const struct
    {
        const char* text;
        size_t tags;
    } cases[] = {
        {"<b><i>x</b></i>", 0},  // crossed
        {"<b><i>x</i></b>", 4},
        {"<b>x", 0},             // unclosed
        {"x</b>", 0},            // unopened
        {"<x>y", 0},             // an attribute name outside a quad
        {"<bold>x</bold>", 0},   // not a tag name: ordinary text
        {"<B>x</B>", 2},         // names ignore case
        {"abc<", 0},             // a trailing '<' is text
        {"<", 0},
        {"<b", 0},
        {"<material=2>x</material>", 2},
        {"</b=1>", 0},           // a closing tag takes no value
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tags, Parse(c.text).size());
    }
}

TEST(RichText, QuadTagCarriesItsAttributesAndClosesItself)
{
    const char* text = "<quad material=1 size=20 x=0.1 y=0.2 width=0.5 height=0.25>";
    std::vector<RichTextTag> tags = Parse(text);
    // A quad has no closing tag in the text, so the parser adds one itself; later code can then
    // treat it like the other pairs.
    ASSERT_EQ(2u, tags.size());
    // Material and size set flags of their own, while x, y, width and height only fill their
    // fields.
    EXPECT_EQ(kRichTextQuad | kRichTextMaterial | kRichTextSize, tags[0].flags);
    EXPECT_EQ(1, tags[0].material);
    EXPECT_EQ(20, tags[0].size);
    EXPECT_FLOAT_EQ(0.1f, tags[0].quadX);
    EXPECT_FLOAT_EQ(0.2f, tags[0].quadY);
    EXPECT_FLOAT_EQ(0.5f, tags[0].quadWidth);
    EXPECT_FLOAT_EQ(0.25f, tags[0].quadHeight);
    EXPECT_EQ(int(std::strlen(text)), tags[0].length);
    EXPECT_EQ(tags[0].flags | kRichTextClosing, tags[1].flags);
    // The added closing tag covers no text, so skipping it moves nothing.
    EXPECT_EQ(0, tags[1].length);
}

TEST(RichText, BoldWrittenWithAValueCoversOnlyUpToTheEqualsSign)
{
    std::vector<RichTextTag> tags = Parse("<b=1>x</b>");
    ASSERT_EQ(2u, tags.size());
    // The three units are the bracket, the letter and the equals sign. The "1" and the bracket
    // after it lie outside the span.
    EXPECT_EQ(3, tags[0].length);
    EXPECT_EQ(kRichTextBold, tags[0].flags);
}

TEST(RichText, ValueReaderStopsAtTheEndOfTheText)
{
    UTF16String text("=abc");
    int position = 0;
    // The text ends with no closing bracket, so the length alone has to stop the reader.
    EXPECT_EQ("abc", ParseRichTextValue(text.text, text.length, position, false));
    // The position is moved past what was read; here it equals the length of the text.
    EXPECT_EQ(4, position);
    position = 1;  // not on an '='
    EXPECT_EQ("", ParseRichTextValue(text.text, text.length, position, false));
    // Without an equals sign at the position nothing is read and the position stays, so the caller
    // can go on from the same place.
    EXPECT_EQ(1, position);
}
