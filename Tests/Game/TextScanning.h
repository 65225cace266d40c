// Plain scanning of the texts the game tests read back (preferences, logs, level texts, traced
// calls): each reader moves a position past what it recognises and leaves it alone otherwise.
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

// Whether `text` holds `literal` at `at`; moves past it when so.
inline bool ScanLiteral(const std::string& text, size_t& at, const char* literal)
{
    const size_t length = std::strlen(literal);
    if (at > text.size() || text.compare(at, length, literal) != 0)
        return false;
    at += length;
    return true;
}

// The decimal digits at `at` (after a '-' where `sign` allows one) as text; moves past them.
// False, and `at` unchanged, when no digit is there.
inline bool ScanNumberText(const std::string& text, size_t& at, bool sign, std::string& number)
{
    size_t end = at;
    if (sign && end < text.size() && text[end] == '-')
        ++end;
    const size_t digits = end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    if (end == digits)
        return false;
    number = text.substr(at, end - at);
    at = end;
    return true;
}

// The decimal number at `at` as an int; moves past it.
inline bool ScanNumber(const std::string& text, size_t& at, bool sign, int& value)
{
    std::string number;
    if (!ScanNumberText(text, at, sign, number))
        return false;
    value = std::atoi(number.c_str());
    return true;
}

// The characters at `at` that `accept` takes, at least one; moves past them.
template <typename Accept>
inline bool ScanRun(const std::string& text, size_t& at, Accept accept, std::string& run)
{
    size_t end = at;
    while (end < text.size() && accept(static_cast<unsigned char>(text[end])))
        ++end;
    if (end == at)
        return false;
    run = text.substr(at, end - at);
    at = end;
    return true;
}

// The first run of characters that `accept` takes which follows `before` in `text` and is
// followed by `after`; "" when there is none.
template <typename Accept>
inline std::string ScanBetween(const std::string& text, const char* before, Accept accept, const char* after)
{
    const size_t length = std::strlen(before);
    for (size_t found = text.find(before); found != std::string::npos; found = text.find(before, found + 1))
    {
        size_t at = found + length;
        std::string run;
        if (ScanRun(text, at, accept, run) && ScanLiteral(text, at, after))
            return run;
    }
    return "";
}
