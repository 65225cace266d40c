/*
 * Converts and inspects short texts byte by byte: case folding, comparison, numbers, formatting,
 * splitting, version packing and UTF-8 decoding. The functions share no state, so no call order
 * matters between them. Format gathers its arguments and hands them to VFormat, which does the
 * printing, and IntToString goes through Format too. ParseVersionString reads characters into
 * plain integers first, then folds those through DigitField and ReleaseLetterCode into one packed
 * value.
 */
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
        // The signed cast puts bytes from 0x80 up before ASCII: 0xC3 becomes -61, so against 'a'
        // (97) the result is -158.
        const int8_t ca = static_cast<int8_t>(ToLower(*a));
        const int8_t cb = static_cast<int8_t>(ToLower(*b));
        if (ca != cb)
            return ca - cb;
        // Both bytes are equal here, so one zero means both texts ended. A shorter text has
        // already returned above, where its terminator differed from the other's byte.
        if (ca == 0)
            return 0;
    }
}

bool BeginsWith(const char* text, const char* prefix)
{
    // strncmp stops at the terminator of a shorter text, so nothing is read past its end. An empty
    // prefix matches every text.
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
    // Base 10 is fixed, so "010" gives 10 and "0x1F" stops at the x and gives 0.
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
    // Digits accumulate in double and are narrowed to float once at the end, which keeps rounding
    // errors of the single steps small.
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
    // The count includes the sign and the point: "-12.5x" gives -12.5 with 5 consumed. Leading
    // blanks are not skipped, so " 1" consumes 0.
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
    // A negative result is a formatting error. Output that was cut returns a positive length and
    // is still zero-terminated, so the buffer can be used below.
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
        // The end counts as a separator, which flushes the last piece; testing it first keeps
        // text[length] unread. "a,,b" gives "a" and "b", because at the second comma start equals
        // i.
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
    // Adding 10 lifts negative remainders: '.' is -2 from '0' and becomes 8. The same modulo picks
    // single digits out of a larger number, so 12 gives 2.
    return static_cast<uint32_t>(((value % 10) + 10) % 10);
}

// The codes rise from d through a and b to f, which makes the packed values sort in that order; an
// unknown letter sorts below them.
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
    // A text without a letter ranks as 'f' with build 0: "5.3" packs to 0x05308000, above
    // "5.3.0b9" at 0x05306009.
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
    // Past this check *p is not the terminator, so stepping over the letter stays inside the text.
    if (!ended && *p == 0)
        ended = true;

    if (!ended)
    {
        letterCode = ReleaseLetterCode(*p);
        ++p;
        // Three digits at most, one for each of the three lowest 4-bit fields.
        for (int i = 0; i < 3 && IsDigit(*p); ++i, ++p)
            build = build * 10 + (*p - '0');
    }

    const int majorTens = major / 10;
    const int majorOnes = major % 10;
    // From the top: two major digits, minor, patch, letter, three build digits. "5.3.2f1" becomes
    // 0x05328001.
    return (DigitField(majorTens) << 28) | (DigitField(majorOnes) << 24) | (DigitField(minor) << 20) |
           (DigitField(patch) << 16) | ((letterCode & 0xF) << 12) | (DigitField(build / 100) << 8) |
           (DigitField(build / 10) << 4) | DigitField(build);
}

bool ConvertUTF8toUTF16(const char* bytes, int byteCount, uint16_t* output, int& unitCount)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes);
    int in = 0;
    int out = 0;
    unitCount = 0;
    while (in < byteCount)
    {
        const uint8_t lead = source[in];
        if (lead < 0x80)
        {
            output[out++] = lead;
            ++in;
            continue;
        }
        int length;
        uint32_t codePoint;
        // The second byte's allowed range: narrower than 0x80..0xBF after the leads whose
        // full range would admit overlong forms, surrogates or values above U+10FFFF.
        uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
            codePoint = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            codePoint = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            codePoint = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        else
        {
            unitCount = 0;
            return false;
        }

        bool truncated = false;
        for (int i = 1; i < length; ++i)
        {
            // Bytes that are present are still checked, so a wrong byte in a cut-off sequence
            // fails the conversion instead of ending it early.
            if (in + i >= byteCount)
            {
                truncated = true;
                break;
            }
            const uint8_t next = source[in + i];
            const uint8_t min = (i == 1) ? low : 0x80;
            const uint8_t max = (i == 1) ? high : 0xBF;
            if (next < min || next > max)
            {
                unitCount = 0;
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if (truncated)
            break;
        in += length;
        if (codePoint >= 0x10000)
        {
            // The remaining 20 bits are split into two halves of ten: U+1F600 leaves 0xF600,
            // giving 0xD83D and 0xDE00. Four input bytes make two units here, so the output never
            // outgrows the byte count.
            codePoint -= 0x10000;
            output[out++] = static_cast<uint16_t>(0xD800 + (codePoint >> 10));
            output[out++] = static_cast<uint16_t>(0xDC00 + (codePoint & 0x3FF));
        }
        else
        {
            output[out++] = static_cast<uint16_t>(codePoint);
        }
    }
    unitCount = out;
    return true;
}
