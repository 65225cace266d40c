// Test helper: a temporary path that no other test uses at the same moment. CTest runs the tests
// of one suite as parallel processes (and several checkouts may test at once), so a fixed name
// under the temporary folder would be written by one test while another reads it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

inline std::string UniqueTempPath(const std::string& stem, const std::string& extension = "")
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-a-test";
    return ::testing::TempDir() + stem + "-" + std::to_string(::getpid()) + "-" + test + extension;
}
