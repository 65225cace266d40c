#include "Runtime/Utilities/Word.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

std::string ToLowerString(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = ToLower(c);
    return result;
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const int8_t ca = static_cast<int8_t>(ToLower(*a));
        const int8_t cb = static_cast<int8_t>(ToLower(*b));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

bool BeginsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool BeginsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string IntToString(int32_t value)
{
    return Format("%i", value);
}

int StringToInt(const char* text)
{
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

float SimpleStringToFloat(const char* text, int* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = (*p == '-');
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double factor = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p - '0') * factor;
            factor *= 0.1;
            ++p;
        }
    }
    if (consumed)
        *consumed = static_cast<int>(p - text);
    const float result = static_cast<float>(value);
    return negative ? -result : result;
}

namespace
{
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}
}

void HexStringToBytes(const char* text, size_t byteCount, uint8_t* bytes)
{
    // Upper case is accepted in the low place too: colour texts typed by users ("#FFAA00")
    // would otherwise decode to the wrong byte.
    for (size_t i = 0; i < byteCount; ++i)
        bytes[i] = static_cast<uint8_t>((HexDigitValue(text[2 * i]) << 4) | HexDigitValue(text[2 * i + 1]));
}

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string result = VFormat(format, arguments);
    va_end(arguments);
    return result;
}

std::string VFormat(const char* format, va_list arguments)
{
    char buffer[kFormatBufferSize];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    if (written < 0)
        return std::string();
    return std::string(buffer);
}

int VFormatBuffer(char* buffer, size_t size, const char* format, va_list arguments)
{
    return std::vsnprintf(buffer, size, format, arguments);
}

std::string ConcatCStrings(const char* a, const char* b)
{
    std::string result(a);
    result += b;
    return result;
}

std::vector<std::string> SplitString(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A non-digit reads as its distance from '0' modulo 10, so a stray character cannot reach
// into a neighbouring 4-bit field.
uint32_t DigitField(int value)
{
    return static_cast<uint32_t>(((value % 10) + 10) % 10);
}

uint32_t ReleaseLetterCode(char c)
{
    switch (c)
    {
        case 'd': case 'D': return 0x2;
        case 'a': case 'A': return 0x4;
        case 'b': case 'B': return 0x6;
        case 'f': case 'F': case 'r': case 'R': return 0x8;
        default: return 0;
    }
}
}

uint32_t ParseVersionString(const char* text)
{
    if (text == nullptr || *text == 0)
        return 0;

    const char* p = text;
    int major = *p - '0';
    ++p;
    if (IsDigit(*p))
    {
        major = major * 10 + (*p - '0');
        ++p;
    }
    int minor = 0, patch = 0;
    uint32_t letterCode = 0x8;
    int build = 0;
    bool ended = false;

    if (*p == '.')
    {
        ++p;
        if (*p == 0)
            ended = true;
        else
        {
            minor = *p - '0';
            ++p;
            if (*p == '.')
            {
                ++p;
                if (*p == 0)
                    ended = true;
                else
                {
                    patch = *p - '0';
                    ++p;
                }
            }
        }
    }
    if (!ended && *p == 0)
        ended = true;

    if (!ended)
    {
        letterCode = ReleaseLetterCode(*p);
        ++p;
        for (int i = 0; i < 3 && IsDigit(*p); ++i, ++p)
            build = build * 10 + (*p - '0');
    }

    const int majorTens = major / 10;
    const int majorOnes = major % 10;
    return (DigitField(majorTens) << 28) | (DigitField(majorOnes) << 24) | (DigitField(minor) << 20) |
           (DigitField(patch) << 16) | ((letterCode & 0xF) << 12) | (DigitField(build / 100) << 8) |
           (DigitField(build / 10) << 4) | DigitField(build);
}
