/*
 * Draws 128 random bits from the kernel and renders such values as 32 hexadecimal characters,
 * independently of each other.
 */
#include "Runtime/Utilities/GUID.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

void CreateGUID(GUID& guid)
{
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        const ssize_t got = ::getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            // The kernel's random source is always present on supported systems.
            MIREL_ASSERT(false);
            break;
        }
        // getrandom may deliver fewer bytes than asked, so the next pass requests only the
        // remainder, written after what has arrived.
        filled += static_cast<size_t>(got);
    }
    std::memcpy(guid.data, bytes, sizeof(guid.data));
}

std::string GUIDToString(const GUID& guid)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        // Nibble 0 is the lowest four bits and goes first: a word of 0x1F reads "f1000000".
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHex[(guid.data[word] >> (nibble * 4)) & 0xF];
    }
    return text;
}
