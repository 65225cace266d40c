/*
 * Hashes a byte range with one OpenSSL call and writes the digest as hex text; a failed digest
 * gives an empty string.
 */
#include "Runtime/Utilities/SHA1.h"

#include <openssl/evp.h>

#include <cstdio>

std::string SHA1ToHexString(const void* bytes, size_t length)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(bytes, length, digest, &digestLength, EVP_sha1(), nullptr) != 1)
        return std::string();
    std::string text;
    text.reserve(digestLength * 2);
    char pair[3];
    for (unsigned int i = 0; i < digestLength; ++i)
    {
        // The zero padding keeps two characters per byte, so 10 becomes "0a"; pair also holds the
        // terminator.
        std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
        text += pair;
    }
    return text;
}
