#pragma once
// A short, stable digest of a text (FNV-1a, 64 bits, as 16 lower-case hex digits): for naming a
// file or a record after a value that must not appear itself (a player id, a credential). Not a
// cryptographic hash: it hides the value from a casual reader and keeps names path-safe.
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string TextDigestHex(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}
