/*
 * Finds formatting tags in UTF-16 text and turns them into a list of RichTextTag records with
 * position, length, flags and values. ParseRichTextTags drives the scan: MatchRichTextTag
 * recognises a name and leaves the position on the character after it, from where the value
 * parsers read on, so each step depends on where the previous one stopped. The list is then
 * checked for proper nesting, and one mistake discards all tags found in that text. Bad values do
 * not count as mistakes; they fall back to a default such as white or 0.
 */
#include "Runtime/Filters/Misc/RichText.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/Filters/Misc/TextMeshGenerator.h"

// The order is shared with the kName constants and kKindBits, which are indexed alike, so the
// three must change together. Names must be lower case, since NameAt lowers only the text.
const char* const kRichTextNames[kRichTextNameCount] = {"b",        "i",    "color", "size",  "material",
                                                        "quad",     "x",    "y",     "width", "height"};

namespace
{
enum
{
    kNameBold,
    kNameItalic,
    kNameColor,
    kNameSize,
    kNameMaterial,
    kNameQuad,
    kNameX,
    kNameY,
    kNameWidth,
    kNameHeight
};
const int kKindBits[kRichTextNameCount] = {kRichTextBold, kRichTextItalic, kRichTextColor, kRichTextSize,
                                           kRichTextMaterial, kRichTextQuad, 0, 0, 0, 0};

struct NamedColor
{
    const char* name;
    uint8_t r, g, b, a;
};
const NamedColor kColorNames[] = {
    {"red", 255, 0, 0, 255},        {"cyan", 0, 255, 255, 255},     {"blue", 0, 0, 255, 255},
    {"darkblue", 0, 0, 160, 255},   {"lightblue", 173, 216, 230, 255}, {"purple", 128, 0, 128, 255},
    {"yellow", 255, 255, 0, 255},   {"lime", 0, 255, 0, 255},       {"fuchsia", 255, 0, 255, 255},
    {"white", 255, 255, 255, 255},  {"silver", 192, 192, 192, 255}, {"grey", 128, 128, 128, 255},
    {"black", 0, 0, 0, 255},        {"orange", 255, 165, 0, 255},   {"brown", 165, 42, 42, 255},
    {"maroon", 128, 0, 0, 255},     {"green", 0, 128, 0, 255},      {"olive", 128, 128, 0, 255},
    {"navy", 0, 0, 128, 255},       {"teal", 0, 128, 128, 255},     {"aqua", 0, 255, 255, 255},
    {"magenta", 255, 0, 255, 255},
};

// Characters are examined by their low 8 bits, names compared in ASCII lower case.
char LowByte(uint16_t unit)
{
    return char(unit & 0xFF);
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Whether the name's letters stand at position (lower-cased); q is set past them.
bool NameAt(const uint16_t* text, int length, int position, const char* name, int& q)
{
    q = position;
    for (const char* c = name; *c; ++c, ++q)
        if (q >= length || AsciiLower(LowByte(text[q])) != *c)
            return false;
    return q < length;
}

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return i == a.size() && b[i] == 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;  // a character that is no digit counts as 0
}

int ParseInteger(const std::string& value)
{
    // strtol stops at the first other character and gives 0 without digits; clamp what cannot fit.
    long parsed = std::strtol(value.c_str(), nullptr, 10);
    if (parsed > 0x7FFFFFFFL)
        return 0x7FFFFFFF;
    // The lower bound is symmetric, so -2147483648 comes back as -2147483647 and the result can be
    // negated without overflow.
    if (parsed < -0x7FFFFFFFL)
        return -0x7FFFFFFF;
    return int(parsed);
}

// Text that does not start with a number leaves the field at the value it had.
void ReadQuadNumber(const std::string& value, float& field)
{
    float parsed;
    if (std::sscanf(value.c_str(), "%f", &parsed) == 1)
        field = parsed;
}
} // namespace

// Returns the index of the name, or -1 with position unchanged. For a size=20 tag at 0, it returns
// 3 and moves position to 5, the equals sign. A closing tag takes no value, so an equals sign
// after its name is refused; a space is accepted only after quad, whose attributes follow it.
int MatchRichTextTag(const uint16_t* text, int length, int& position, bool& closing)
{
    const int p = position;
    if (p < 0 || p >= length || text[p] != '<' || p + 1 >= length)
        return -1;
    closing = text[p + 1] == '/';
    const int nameStart = closing ? p + 2 : p + 1;
    for (int index = 0; index < kRichTextNameCount; ++index)
    {
        int q;
        if (!NameAt(text, length, nameStart, kRichTextNames[index], q))
            continue;
        const uint16_t after = text[q];
        if ((after == '=' && !closing) || (after == ' ' && index == kNameQuad) || after == '>')
        {
            position = q;
            return index;
        }
    }
    return -1;
}

int MatchRichTextAttribute(const uint16_t* text, int length, int& position)
{
    for (int index = 0; index < kRichTextNameCount; ++index)
    {
        int q;
        if (NameAt(text, length, position, kRichTextNames[index], q) && text[q] == '=')
        {
            position = q;
            return index;
        }
    }
    return -1;
}

// Expects position on the equals sign; anything else gives an empty value and does not move.
// Reading ends on the stop character, which is left for the caller. Quotes do not protect a space
// or closing bracket inside them, as they are only removed afterwards, and a bare pair of quotes
// is too short to be stripped.
std::string ParseRichTextValue(const uint16_t* text, int length, int& position, bool stopAtSpace)
{
    std::string value;
    if (position >= length || text[position] != '=')
        return value;
    ++position;
    while (position < length && text[position] != '>' && !(stopAtSpace && text[position] == ' '))
        value.push_back(LowByte(text[position++]));
    // Quotes around a value go; other equal first and last characters stay, so that "404" and
    // "aqua" keep their meaning.
    if (value.size() >= 3 && value.front() == value.back() && (value.front() == '"' || value.front() == '\''))
        value = value.substr(1, value.size() - 2);
    return value;
}

ColorRGBA32 ParseRichTextColor(const std::string& value)
{
    ColorRGBA32 color(255, 255, 255, 255);
    if (!value.empty() && value[0] == '#')
    {
        std::string digits = value;
        // The short form doubles each digit: #f80 becomes #ff8800, which gives 255, 136, 0.
        // Without alpha digits the alpha stays 255, and any other digit count gives white.
        if (digits.size() == 4 || digits.size() == 5)
        {
            std::string expanded = "#";
            for (size_t i = 1; i < digits.size(); ++i)
                expanded.append(2, digits[i]);
            digits = expanded;
        }
        if (digits.size() == 7 || digits.size() == 9)
        {
            uint8_t bytes[4] = {255, 255, 255, 255};
            for (size_t i = 0; i * 2 + 2 < digits.size(); ++i)
                bytes[i] = uint8_t(HexDigit(digits[1 + 2 * i]) * 16 + HexDigit(digits[2 + 2 * i]));
            color = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
        }
        return color;
    }
    for (const NamedColor& named : kColorNames)
        if (EqualsIgnoringCase(value, named.name))
            return ColorRGBA32(named.r, named.g, named.b, named.a);
    return color;
}

// Reads the attributes of a quad in any order, up to the closing bracket. Characters that start no
// attribute are stepped over singly, and each branch moves position forward, so the loop ends.
// Values stop at a space here, because another attribute may follow.
void ParseRichTextNumber(const uint16_t* text, int length, int& position, RichTextTag& tag)
{
    while (position < length && text[position] != '>')
    {
        const int attribute = MatchRichTextAttribute(text, length, position);
        switch (attribute)
        {
        case -1: ++position; break;
        case kNameColor:
            tag.flags |= kRichTextColor;
            tag.color = ParseRichTextColor(ParseRichTextValue(text, length, position, true));
            break;
        case kNameSize:
            tag.flags |= kRichTextSize;
            tag.size = ParseInteger(ParseRichTextValue(text, length, position, true));
            break;
        case kNameMaterial:
            tag.flags |= kRichTextMaterial;
            tag.material = ParseInteger(ParseRichTextValue(text, length, position, true));
            break;
        case kNameX: ReadQuadNumber(ParseRichTextValue(text, length, position, true), tag.quadX); break;
        case kNameY: ReadQuadNumber(ParseRichTextValue(text, length, position, true), tag.quadY); break;
        case kNameWidth: ReadQuadNumber(ParseRichTextValue(text, length, position, true), tag.quadWidth); break;
        case kNameHeight: ReadQuadNumber(ParseRichTextValue(text, length, position, true), tag.quadHeight); break;
        default: ++position; break;  // b, i or quad before '=': nothing to read; go on past the '='
        }
    }
}

// Each closing tag must carry the same flags as the latest tag still open. Bold, italic, closing
// bold therefore fails at the third tag, where italic is on top; tags left open at the end fail
// too.
bool ValidateRichTextTags(const std::vector<RichTextTag>& tags)
{
    std::vector<int> stack;
    for (const RichTextTag& tag : tags)
    {
        if ((tag.flags & kRichTextClosing) == 0)
        {
            stack.push_back(tag.flags);
            continue;
        }
        if (stack.empty() || stack.back() != (tag.flags & ~kRichTextClosing))
            return false;
        stack.pop_back();
    }
    return stack.empty();
}

void ParseRichTextTags(const uint16_t* text, int length, std::vector<RichTextTag>& tags)
{
    const size_t first = tags.size();
    int p = 0;
    while (p < length)
    {
        int e = p;
        bool closing = false;
        const int name = MatchRichTextTag(text, length, e, closing);
        if (name == -1)
        {
            ++p;
            continue;
        }
        RichTextTag tag;
        tag.start = p;
        // The names from x onward are only attributes. As tags they get the closing flag alone,
        // which matches no opening tag, so validation rejects the text.
        tag.flags = name >= kNameX ? kRichTextClosing : (kKindBits[name] | (closing ? kRichTextClosing : 0));
        if (!closing)
        {
            switch (name)
            {
            case kNameColor: tag.color = ParseRichTextColor(ParseRichTextValue(text, length, e, false)); break;
            case kNameSize: tag.size = ParseInteger(ParseRichTextValue(text, length, e, false)); break;
            case kNameMaterial: tag.material = ParseInteger(ParseRichTextValue(text, length, e, false)); break;
            case kNameQuad: ParseRichTextNumber(text, length, e, tag); break;
            default: break;
            }
        }
        // At this point e is on the closing bracket, which belongs to the tag: a bold tag at 0 has
        // e 2 and length 3.
        tag.length = e - tag.start + 1;
        tags.push_back(tag);
        // A quad encloses no text, so it is closed on the spot. The copy repeats all flags,
        // including those its attributes added, because validation compares them exactly, and its
        // length of 0 keeps the tag's characters from being skipped twice.
        if (name == kNameQuad)
        {
            RichTextTag closingCopy = tag;
            closingCopy.flags |= kRichTextClosing;
            closingCopy.length = 0;
            tags.push_back(closingCopy);
        }
        p = e + 1;
    }
    // Only the tags added by this call are checked and, if need be, removed; those already in the
    // caller's list stay.
    std::vector<RichTextTag> found(tags.begin() + long(first), tags.end());
    if (!ValidateRichTextTags(found))
        tags.resize(first);
}

void ParseRichTextTags(const UTF16String& text, std::vector<RichTextTag>& tags)
{
    ParseRichTextTags(text.text, text.length, tags);
}
