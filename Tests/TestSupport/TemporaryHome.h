// Test helper: a fresh temporary folder that MIREL_HOME points at while the helper lives, so
// that no test reads or writes the real home. Removes the folder tree and restores the previous
// MIREL_HOME on destruction.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TemporaryHome
{
public:
    TemporaryHome()
    {
        const char* previous = std::getenv("MIREL_HOME");
        m_HadPrevious = previous != nullptr;
        if (m_HadPrevious)
            m_Previous = previous;
        std::string pattern = (std::filesystem::temp_directory_path() / "mirel-test-XXXXXX").string();
        char* made = ::mkdtemp(&pattern[0]);
        EXPECT_NE(nullptr, made) << "mkdtemp failed";
        m_Path = pattern;
        ::setenv("MIREL_HOME", m_Path.c_str(), 1);
    }

    ~TemporaryHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
        if (m_HadPrevious)
            ::setenv("MIREL_HOME", m_Previous.c_str(), 1);
        else
            ::unsetenv("MIREL_HOME");
    }

    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    // The folder itself, without a trailing slash.
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& relative) const { return m_Path + "/" + relative; }

private:
    std::string m_Path;
    std::string m_Previous;
    bool m_HadPrevious = false;
};
