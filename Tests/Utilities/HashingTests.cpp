/*
 * Checks the hash functions against published values and against independent implementations: zlib
 * and a bytewise table for CRC-32, a written-out 64A form for MurmurHash. Random inputs come from
 * generators with fixed seeds, so a failure repeats with the same bytes. The GUID tests pin the
 * text layout with fixed words and judge created GUIDs by distinctness and bit balance, as their
 * values cannot be predicted.
 */
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/MurmurHash.h"
#include "Runtime/Utilities/SHA1.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
uint32_t Crc32Of(const void* bytes, size_t length)
{
    // The engine function works on the bare register, so the all-ones start and the final
    // complement are supplied here. With no bytes the two cancel: 0xFFFFFFFF ^ 0xFFFFFFFF gives 0.
    return ComputeCRC32(0xFFFFFFFFu, bytes, length) ^ 0xFFFFFFFFu;
}

uint32_t ZlibCrc32(const void* bytes, size_t length)
{
    // zlib complements on entry and exit by itself, so it starts from 0 and its result compares
    // directly with Crc32Of.
    return static_cast<uint32_t>(crc32(0L, static_cast<const Bytef*>(bytes), static_cast<uInt>(length)));
}

// The bytewise table form of the reflected CRC-32 written out on its own (no complement inside), so
// that the engine's state convention is checked against something other than zlib.
uint32_t ReferenceCRC32(uint32_t crc, const uint8_t* bytes, size_t length)
{
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i)
    {
        // Each entry is the register after shifting one byte value through eight steps, lowest bit
        // first, applying the polynomial whenever a 1 falls out.
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// MurmurHash64A written out from its published definition (switch over the tail bytes), kept
// separate from the engine's loop form so that the two can disagree.
uint64_t ReferenceMurmurHash64A(const void* key, int len, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ULL;
    const int r = 47;
    uint64_t h = seed ^ (uint64_t(len) * m);
    const unsigned char* data = static_cast<const unsigned char*>(key);
    const unsigned char* end = data + (len / 8) * 8;
    while (data != end)
    {
        // Going from byte 7 down to byte 0 leaves data[0] in the lowest bits, so the word is read
        // as little-endian whatever the host order.
        uint64_t k = 0;
        for (int i = 7; i >= 0; --i)
            k = (k << 8) | data[i];
        data += 8;
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    // The cases fall through so that each remaining byte is merged, and the multiplication at the
    // end runs only if there was a tail. A length of 16 skips the switch entirely.
    switch (len & 7)
    {
        case 7: h ^= uint64_t(data[6]) << 48; [[fallthrough]];
        case 6: h ^= uint64_t(data[5]) << 40; [[fallthrough]];
        case 5: h ^= uint64_t(data[4]) << 32; [[fallthrough]];
        case 4: h ^= uint64_t(data[3]) << 24; [[fallthrough]];
        case 3: h ^= uint64_t(data[2]) << 16; [[fallthrough]];
        case 2: h ^= uint64_t(data[1]) << 8; [[fallthrough]];
        case 1: h ^= uint64_t(data[0]); h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}
}

TEST(CRC32, CheckValueOfTheDigits)
{
    EXPECT_EQ(0xCBF43926u, Crc32Of("123456789", 9));
    EXPECT_EQ(0u, Crc32Of("", 0));
}

TEST(CRC32, EqualsZlibOnVariedInputs)
{
    std::mt19937 random(1234);
    std::vector<uint8_t> buffer(70000);
    for (uint8_t& byte : buffer)
        byte = static_cast<uint8_t>(random());
    const size_t lengths[] = {1, 3, 8, 255, 256, 1000, 4096, 65537, 70000};
    for (size_t length : lengths)
    {
        SCOPED_TRACE(length);
        EXPECT_EQ(ZlibCrc32(buffer.data(), length), Crc32Of(buffer.data(), length));
    }
    const char* texts[] = {"a", "abc", "The quick brown fox jumps over the lazy dog", "MirelWeb"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(ZlibCrc32(text, std::strlen(text)), Crc32Of(text, std::strlen(text)));
    }
}

TEST(CRC32, PublishedValuesOfShortTexts)
{
    struct Case
    {
        const char* text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"message digest", 0x20159D7Fu},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.crc, Crc32Of(c.text, std::strlen(c.text)));
    }
}

TEST(CRC32, AnyStartingStateMatchesTheTableForm)
{
    // The state between ranges is the uncomplemented register, whatever value a caller starts from.
    std::mt19937 random(99);
    std::vector<uint8_t> buffer(3000);
    for (uint8_t& byte : buffer)
        byte = static_cast<uint8_t>(random());
    const uint32_t starts[] = {0u, 0xFFFFFFFFu, 0x12345678u, 0x80000001u};
    // Covers an empty range, which must return the start unchanged, and lengths just below, at and
    // just above eight bytes.
    const size_t lengths[] = {0, 1, 7, 8, 9, 3000};
    for (uint32_t start : starts)
        for (size_t length : lengths)
        {
            SCOPED_TRACE(testing::Message() << std::hex << start << " " << std::dec << length);
            EXPECT_EQ(ReferenceCRC32(start, buffer.data(), length), ComputeCRC32(start, buffer.data(), length));
        }
}

TEST(CRC32, RangesFedInOrderEqualTheWhole)
{
    const std::string text = "file data of a bundle, split across blocks";
    uint32_t crc = 0xFFFFFFFFu;
    crc = ComputeCRC32(crc, text.data(), 5);
    // An empty range in the middle must leave the register as it was. The complement is applied
    // once, after the last range, not between ranges.
    crc = ComputeCRC32(crc, text.data() + 5, 0);
    crc = ComputeCRC32(crc, text.data() + 5, text.size() - 5);
    EXPECT_EQ(ZlibCrc32(text.data(), text.size()), crc ^ 0xFFFFFFFFu);
}

TEST(CRC32, ConcurrentFirstUseGivesOneAnswer)
{
    // The vector has its full size before the threads start and each writes its own element, so no
    // lock is needed.
    std::vector<uint32_t> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = Crc32Of("123456789", 9); });
    for (std::thread& thread : threads)
        thread.join();
    for (uint32_t result : results)
        EXPECT_EQ(0xCBF43926u, result);
}

TEST(SHA1, FipsTestVectors)
{
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", SHA1ToHexString("abc", 3));
    const char* message448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ("84983e441c3bd26ebaae4aa1f95129e5e54670f1", SHA1ToHexString(message448, std::strlen(message448)));
    // A long message checks that state and length carry correctly across many 64-byte blocks.
    const std::string million(1000000, 'a');
    EXPECT_EQ("34aa973cd4c4daa4f61eeb2bdbad27316534016f", SHA1ToHexString(million.data(), million.size()));
    EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", SHA1ToHexString("", 0));
}

TEST(GUID, TextFormWritesEachWordLeastSignificantNibbleFirst)
{
    GUID guid{};
    EXPECT_EQ(std::string(32, '0'), GUIDToString(guid));

    const uint8_t first[16] = {0x01};
    std::memcpy(guid.data, first, 16);
    EXPECT_EQ("1" + std::string(31, '0'), GUIDToString(guid));

    // The bytes 12 34 56 78 form the little-endian word 0x78563412. Written from its lowest nibble
    // up, that is 21436587, so each byte appears with its two digits swapped.
    const uint8_t bytes[16] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0,
                               0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x01};
    std::memcpy(guid.data, bytes, 16);
    EXPECT_EQ("21436587a9cbed0f00000000ff000010", GUIDToString(guid));

    guid.data[0] = 0x12345678u;
    EXPECT_EQ("87654321", GUIDToString(guid).substr(0, 8));
}

TEST(GUID, CreatedGuidsAreRandomAndDistinct)
{
    std::set<std::string> seen;
    // Of 8192 bits about 4096 should be set, with a standard deviation near 45. The limits of 3276
    // and 4915 lie so far out that chance will not reach them.
    int bitsSet = 0;
    for (int i = 0; i < 64; ++i)
    {
        GUID guid{};
        CreateGUID(guid);
        const std::string text = GUIDToString(guid);
        EXPECT_EQ(32u, text.size());
        seen.insert(text);
        for (uint32_t word : guid.data)
            bitsSet += __builtin_popcount(word);
    }
    EXPECT_EQ(64u, seen.size());
    // 64 × 128 random bits: about half are set; all-zero or stuck output would be far off.
    EXPECT_GT(bitsSet, 64 * 128 * 4 / 10);
    EXPECT_LT(bitsSet, 64 * 128 * 6 / 10);
}

TEST(MurmurHash64, PublishedVerificationValue)
{
    // The published self-check of the 64A variant: hash the keys {0}, {0,1}, ... of lengths
    // 0..255 with seeds 256 - length, then hash the 256 concatenated 8-byte results with seed 0;
    // the low 32 bits of that are 0x1F0D3804.
    uint8_t key[256];
    uint8_t hashes[256 * 8];
    for (int i = 0; i < 256; ++i)
    {
        key[i] = static_cast<uint8_t>(i);
        // The key has i bytes, so the byte just stored at key[i] takes part only from the next
        // round on, and the first round hashes an empty key.
        const uint64_t hash = MurmurHash64(key, static_cast<size_t>(i), static_cast<uint32_t>(256 - i), 0);
        std::memcpy(hashes + i * 8, &hash, 8);
    }
    const uint64_t final = MurmurHash64(hashes, sizeof(hashes), 0, 0);
    EXPECT_EQ(0x1F0D3804u, static_cast<uint32_t>(final));
}

TEST(MurmurHash64, EmptyRangeMixesOnlyTheSeed)
{
    // With a zero seed and no length the state is 0, and neither the shifts nor the multiplication
    // can change that.
    EXPECT_EQ(0u, MurmurHash64("", 0, 0, 0));
    // Empty input: h = seed, then the final mix alone.
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    // The seed's high half is the last argument and its low half the one before it. The length
    // term drops out because the length is 0.
    uint64_t h = 0xDEADBEEF186726FEull;
    h ^= h >> 47;
    h *= m;
    h ^= h >> 47;
    EXPECT_EQ(h, MurmurHash64("", 0, 0x186726FE, 0xDEADBEEF));
}

TEST(MurmurHash64, MatchesTheReferenceFormWithA64BitSeed)
{
    std::mt19937 random(99);
    std::vector<uint8_t> data(64);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(random());
    // Lengths 0 to 64 pair every tail of 0 to 7 bytes with differing numbers of whole eight-byte
    // blocks.
    for (int length = 0; length <= 64; ++length)
    {
        SCOPED_TRACE(length);
        const uint32_t low = random(), high = random();
        EXPECT_EQ(ReferenceMurmurHash64A(data.data(), length, (uint64_t(high) << 32) | low),
                  MurmurHash64(data.data(), static_cast<size_t>(length), low, high));
    }
}
