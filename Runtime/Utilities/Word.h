#pragma once
// Stateless string helpers used across the engine: ASCII case handling, number conversion,
// printf-style formatting, splitting, hexadecimal decoding and version-text packing.
// No locale is consulted; everything is safe to call from any thread.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Only 'A'..'Z' / 'a'..'z' change; every other byte is returned as it is.
char ToLower(char c);
char ToUpper(char c);
std::string ToLowerString(const std::string& text);

// Byte-wise comparison after lowering 'A'..'Z'; the difference of the first differing
// lowered bytes as signed 8-bit values, 0 when equal.
int StrICmp(const char* a, const char* b);
bool BeginsWith(const char* text, const char* prefix);
bool BeginsWith(const std::string& text, const std::string& prefix);

std::string IntToString(int32_t value);
// The C library's long conversion (leading blanks, optional sign, digits; 0 when none).
int StringToInt(const char* text);
inline int StringToInt(const std::string& text) { return StringToInt(text.c_str()); }

// Reads [+-]digits[.digits] (no exponent). `consumed`, when given, receives the number of
// characters read; a '.' counts even without digits behind it.
float SimpleStringToFloat(const char* text, int* consumed = nullptr);

// Decodes 2 * byteCount hexadecimal characters into byteCount bytes. Both cases are accepted
// in both places of a pair; a character that is not a hexadecimal digit counts as 0.
// The caller guarantees 2 * byteCount characters.
void HexStringToBytes(const char* text, size_t byteCount, uint8_t* bytes);

// printf-style formatting into a 10,240-byte stack buffer: longer output is cut at 10,239 characters.
enum { kFormatBufferSize = 10240 };
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
std::string VFormat(const char* format, va_list arguments);
// Plain vsnprintf pass-through for callers that own their buffer (the memory manager's reports).
int VFormatBuffer(char* buffer, size_t size, const char* format, va_list arguments);

std::string ConcatCStrings(const char* a, const char* b);

// Cuts the text at every occurrence of `separator` and returns the non-empty pieces in order.
std::vector<std::string> SplitString(const char* text, size_t length, char separator);
inline std::vector<std::string> SplitString(const std::string& text, char separator)
{
    return SplitString(text.c_str(), text.size(), separator);
}

// Packs "major[.minor[.patch]][letter build]" into an integer whose numeric order is the
// version order: one decimal digit per 4-bit field (see Word.cpp for the layout).
uint32_t ParseVersionString(const char* text);
inline uint32_t ParseVersionString(const std::string& text) { return ParseVersionString(text.c_str()); }

// Strict UTF-8 to UTF-16: an ill-formed sequence (bad lead byte, missing continuation, overlong
// form, encoded surrogate, value above U+10FFFF) fails the whole conversion with unitCount 0.
// A sequence cut off by the end of the input ends the conversion early, keeping what came
// before it. `output` must hold byteCount units (always enough).
bool ConvertUTF8toUTF16(const char* bytes, int byteCount, uint16_t* output, int& unitCount);

// The same into a growable array of 16-bit units (dynamic_array or std::vector): sized to the
// byte count first, then to the converted count.
template<class UnitArray>
bool ConvertUTF8toUTF16(const std::string& text, UnitArray& output)
{
    output.resize(text.size());
    int unitCount = 0;
    const bool ok = ConvertUTF8toUTF16(text.data(), static_cast<int>(text.size()), output.data(), unitCount);
    output.resize(static_cast<size_t>(unitCount));
    return ok;
}
