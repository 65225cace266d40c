/*
 * Carries text between managed UTF-16 strings and the engine's UTF-8. The UTF-8 creators all end
 * in CreateScriptingStringFromUTF8Length, which widens plain ASCII itself and leaves other valid
 * text to the runtime. Missing or unreadable input becomes an empty string in either direction, so
 * callers need no null check for it. On the way out, short ASCII strings are copied directly and
 * the rest are converted by the runtime.
 */
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstring>

namespace
{
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUTF8(const unsigned char* text, size_t length)
{
    size_t i = 0;
    while (i < length)
    {
        unsigned char c = text[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int extra;
        uint32_t minimum;
        uint32_t value;
        // The lead byte gives the number of continuation bytes and the smallest value that needs
        // that many. For C3 A9 the value starts at 3 and becomes (3 << 6) | 0x29 = 0xE9, which is
        // above the minimum 0x80.
        if ((c & 0xE0) == 0xC0) { extra = 1; minimum = 0x80; value = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; minimum = 0x800; value = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; minimum = 0x10000; value = c & 0x07; }
        else return false;
        for (int k = 1; k <= extra; ++k)
        {
            // The bound is tested before the byte is read, so a sequence cut off by the end of the
            // text is invalid.
            if (i + k >= length || (text[i + k] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (text[i + k] & 0x3F);
        }
        // C0 80 decodes to 0, below the minimum 0x80, and is refused here as overlong.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

MonoString* EmptyString()
{
    return mono_string_empty(mono_domain_get());
}
}

MonoString* CreateScriptingStringFromUTF8Length(const char* utf8, int length)
{
    if (!utf8 || length <= 0)
        return EmptyString();
    // Most texts handed to scripts are 7-bit (preference values, level texts, names): those are
    // widened here in one pass, where the runtime's decoder takes each character on its own and
    // costs more than the scripts' whole reading of a stored level. A zero byte goes the
    // runtime's way, as before.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(utf8);
    int plain = 0;
    // The unsigned subtraction tests both ends at once: 1 to 0x7F become 0 to 0x7E and pass, 0x80
    // becomes 0x7F and fails, and 0 wraps to the largest value and fails.
    while (plain < length && bytes[plain] - 1u < 0x7Fu)
        ++plain;
    if (plain == length)
    {
        MonoString* string = mono_string_new_size(mono_domain_get(), length);
        if (!string)
            return EmptyString();
        mono_unichar2* chars = mono_string_chars(string);
        for (int i = 0; i < length; ++i)
            chars[i] = bytes[i];
        return string;
    }
    if (!IsValidUTF8(bytes, size_t(length)))
        return EmptyString();
    MonoString* string = mono_string_new_len(mono_domain_get(), utf8, unsigned(length));
    return string ? string : EmptyString();
}

MonoString* CreateScriptingString(const char* utf8)
{
    return CreateScriptingStringFromUTF8Length(utf8, utf8 ? int(std::strlen(utf8)) : 0);
}

MonoString* CreateScriptingStringFromStdString(const std::string& text)
{
    return CreateScriptingStringFromUTF8Length(text.data(), int(text.size()));
}

MonoString* CreateScriptingStringFromUTF16(const uint16_t* utf16)
{
    if (!utf16)
        return EmptyString();
    int32_t length = 0;
    // Counts UTF-16 units up to the terminating zero, which the caller must supply.
    while (utf16[length])
        ++length;
    MonoString* string = mono_string_new_utf16(mono_domain_get(), utf16, length);
    return string ? string : EmptyString();
}

bool IsAsciiUTF16(const uint16_t* units, int count)
{
    for (int i = 0; i < count; ++i)
        if (units[i] >= 128)
            return false;
    return true;
}

// The output needs room for count characters and gets no terminator. On false, the units before
// the first non-ASCII one have already been written.
bool ConvertAsciiUTF16ToChars(const uint16_t* units, int count, char* output)
{
    for (int i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        output[i] = char(units[i]);
    }
    return true;
}

void ConvertBackslashesToSlashes(std::string& text)
{
    for (char& c : text)
        if (c == '\\')
            c = '/';
}

std::string ScriptingStringToStdString(MonoString* string)
{
    if (!string)
        return std::string();
    const int length = mono_string_length(string);
    const uint16_t* units = reinterpret_cast<const uint16_t*>(mono_string_chars(string));
    // This path copies by length, so NUL characters inside the string survive it.
    if (length <= 256 && IsAsciiUTF16(units, length))
    {
        std::string result(size_t(length), '\0');
        ConvertAsciiUTF16ToChars(units, length, &result[0]);
        return result;
    }
    char* utf8 = mono_string_to_utf8(string);
    if (!utf8)
        return std::string();
    std::string result(utf8);
    // The runtime allocated this buffer for the caller, so it goes back through mono_free once
    // copied.
    mono_free(utf8);
    return result;
}

MonoString* ScriptingStringFromStdString(const std::string& text)
{
    return CreateScriptingString(text.c_str());
}

std::string ScriptingStringToCppString(MonoString* string)
{
    std::string text = ScriptingStringToStdString(string);
    // The conversion can return text with NULs inside, so it is cut here: "ab", NUL, "c" becomes
    // "ab".
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

// Counts UTF-16 units, so a character outside the basic plane counts as two.
int GetScriptingStringLength(MonoString* string)
{
    return string ? mono_string_length(string) : 0;
}
