#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

// Five attempts 0.2 s apart: a file that appears while the opener waits is picked up.
TEST(FileRetry, RetryPicksUpAFileThatAppearsLate)
{
    TemporaryHome home;
    const std::string path = home / "late";
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ofstream(path) << "late";
    });
    File file;
    LogCapture log;
    EXPECT_TRUE(file.Open(path, kReadPermission, File::kRetryFlag));
    writer.join();
    EXPECT_TRUE(log.NothingLogged());
    char buffer[4];
    EXPECT_EQ(4, file.Read(0, buffer, 4));
}

TEST(FileRetry, SilentRetryOfAMissingFileGivesUpQuietly)
{
    TemporaryHome home;
    File file;
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(home / "missing", kReadPermission, File::kSilentFlag | File::kRetryFlag));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(log.NothingLogged());
    // Four sleeps of 0.2 s lie between the five attempts (a lower bound only: the machine may be slow).
    EXPECT_GE(waited, 0.75);
}
