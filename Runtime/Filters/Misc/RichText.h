// Rich-text markup inside displayed texts: tags b, i, color, size, material and quad (with its
// attributes x, y, width, height). The parser finds the tags and their spans without changing the
// text; a text whose tags do not nest gets no tags and is shown as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Utilities/Color.h"

struct UTF16String;

enum RichTextTagBits
{
    kRichTextBold = 1,
    kRichTextItalic = 2,
    kRichTextColor = 4,
    kRichTextSize = 8,
    kRichTextMaterial = 0x10,
    kRichTextQuad = 0x20,
    kRichTextClosing = 0x8000
};

struct RichTextTag
{
    int32_t start = 0;   // index of the tag's '<'
    int32_t length = 0;  // code units the tag occupies
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0, quadY = 0, quadWidth = 1, quadHeight = 1;
    int32_t flags = 0;   // RichTextTagBits
};

// Tag names in matching order; an index of this table is what the matchers return.
enum { kRichTextNameCount = 10 };
extern const char* const kRichTextNames[kRichTextNameCount];

void ParseRichTextTags(const uint16_t* text, int length, std::vector<RichTextTag>& tags);
void ParseRichTextTags(const UTF16String& text, std::vector<RichTextTag>& tags);
int MatchRichTextTag(const uint16_t* text, int length, int& position, bool& closing);
int MatchRichTextAttribute(const uint16_t* text, int length, int& position);
std::string ParseRichTextValue(const uint16_t* text, int length, int& position, bool stopAtSpace);
ColorRGBA32 ParseRichTextColor(const std::string& value);
void ParseRichTextNumber(const uint16_t* text, int length, int& position, RichTextTag& tag);
bool ValidateRichTextTags(const std::vector<RichTextTag>& tags);
