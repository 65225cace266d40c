// A save killed part-way must lose nothing that was saved before it.
#include "Platform/Shell/FilePlayerPrefsStore.h"

#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// True once a save's temporary file in the folder holds more than `bytes`.
bool TemporaryFileLargerThan(const std::string& folder, uintmax_t bytes)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("prefs.xml.tmp-", 0) == 0 && entry.file_size(ignored) > bytes)
            return true;
    }
    return false;
}
}

TEST(PlayerPrefsCrash, AProcessKilledDuringASaveLeavesThePreviousFileWholeAndReadable)
{
    TemporaryHome home;
    const std::string path = home / "prefs.xml";
    {
        FilePlayerPrefsStore store(path);
        store.SetInt("generation", 1);
        store.SetString("name", "saved before");
        ASSERT_TRUE(store.Save());
    }

    int killedMidWrite = 0;
    for (int attempt = 0; attempt < 5 && killedMidWrite == 0; ++attempt)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // A save large enough to take a while to write out.
            FilePlayerPrefsStore store(path);
            store.SetInt("generation", 2);
            store.SetString("blob", std::string(48 * 1024 * 1024, 'x'));
            store.Save();
            _exit(0);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool caught = false;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (TemporaryFileLargerThan(home.Path(), 1024 * 1024))
            {
                caught = true;
                break;
            }
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                break; // finished before it could be caught; try again from the old file
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (caught)
        {
            kill(child, SIGKILL);
            ++killedMidWrite;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!caught)
        {
            // The child's save completed: put the old file back for the next attempt.
            FilePlayerPrefsStore reset(path);
            reset.DeleteAll();
            reset.SetInt("generation", 1);
            reset.SetString("name", "saved before");
            ASSERT_TRUE(reset.Save());
        }
    }
    ASSERT_EQ(1, killedMidWrite) << "no save was caught while writing";

    LogCapture log;
    FilePlayerPrefsStore reopened(path);
    EXPECT_TRUE(log.NothingLogged());
    EXPECT_FALSE(reopened.LoadedDamagedFile());
    int generation = 0;
    std::string name;
    EXPECT_TRUE(reopened.GetInt("generation", generation));
    EXPECT_TRUE(reopened.GetString("name", name));
    EXPECT_EQ(1, generation);
    EXPECT_EQ("saved before", name);
    EXPECT_FALSE(reopened.HasKey("blob"));

    // The next save goes through, whatever the dead save left beside the file.
    reopened.SetInt("generation", 3);
    EXPECT_TRUE(reopened.Save());
    FilePlayerPrefsStore after(path);
    EXPECT_TRUE(after.GetInt("generation", generation));
    EXPECT_EQ(3, generation);
}
