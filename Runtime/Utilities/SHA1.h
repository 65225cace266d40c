#pragma once
// SHA-1 digest as 40 lower-case hexadecimal characters; the bundle cache names folders with it.

#include <cstddef>
#include <string>

std::string SHA1ToHexString(const void* bytes, size_t length);
