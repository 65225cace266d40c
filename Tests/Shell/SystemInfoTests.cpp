/*
 * Checks the shell's system services: the copy buffer shared between threads, MD5, the logging of
 * opened URLs, and the processor and memory facts. MD5 is held against known digests and the
 * memory size against /proc/meminfo, so neither is judged by the code under test.
 */
#include "Platform/Shell/SystemInfo.h"

#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

TEST(SystemInfo, CopyBufferHoldsTheLastTextForEveryThread)
{
    // The buffer belongs to the process, so it has to be empty on entry, and the last line of the
    // test empties it again.
    EXPECT_EQ("", GetSystemCopyBuffer());
    SetSystemCopyBuffer("copied \xe2\x82\xac text");
    EXPECT_EQ("copied \xe2\x82\xac text", GetSystemCopyBuffer());
    std::string seen;
    std::thread reader([&seen] {
        seen = GetSystemCopyBuffer();
        SetSystemCopyBuffer("from another thread");
    });
    // After the join, seen can be read without a lock.
    reader.join();
    EXPECT_EQ("copied \xe2\x82\xac text", seen);
    EXPECT_EQ("from another thread", GetSystemCopyBuffer());
    SetSystemCopyBuffer("");
}

TEST(SystemInfo, MD5MatchesThePublishedVectors)
{
    const struct
    {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        unsigned char digest[16];
        EXPECT_EQ(1, ComputeMD5(reinterpret_cast<const unsigned char*>(c.input), std::strlen(c.input), digest));
        // 32 digits and the terminator. Each snprintf writes two digits and a terminator, which
        // the next pair overwrites.
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_STREQ(c.digest, hex);
    }
}

TEST(SystemInfo, OpenURLOnlyLogsTheRequest)
{
    LogCapture log;
    OpenURL("https://example.org/level?id=3;touch /tmp/x");
    EXPECT_TRUE(log.ExactlyOne(kLogTypeLog, "https://example.org/level?id=3;touch /tmp/x"));
}

TEST(SystemInfo, HardwareFactsArePlausible)
{
    const std::string processor = GetProcessorTypeName();
    EXPECT_FALSE(processor.empty());
    EXPECT_GT(GetPhysicalMemoryMB(), 64);
    // The kernel's own figure, read apart: MemTotal in kB.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    long long kilobytes = -1;
    // Takes the first word of a line and skips the rest until the MemTotal: label, leaving the
    // stream at its number.
    while (meminfo >> key && key != "MemTotal:")
        meminfo.ignore(1 << 10, '\n');
    ASSERT_TRUE(meminfo >> kilobytes) << "no MemTotal in /proc/meminfo";
    // Integer division drops the fraction, so both sides have to round down.
    EXPECT_EQ(kilobytes / 1024, GetPhysicalMemoryMB());
}
