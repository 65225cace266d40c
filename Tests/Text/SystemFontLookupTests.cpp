// System font lookup: the fallback family names, the built-in table of the device's font files and
// the scan of the system font folder (here the fixture folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Runtime/Filters/Misc/SystemFontLookup.h"

// Comparing addresses shows that both calls hand out one and the same list, neither rebuilt nor
// copied. The size is asserted because front() and back() are undefined on an empty vector.
TEST(SystemFontLookup, DefaultNamesAreFilledOnce)
{
    const std::vector<std::string>& first = BuildDefaultFontNames();
    const std::vector<std::string>& second = BuildDefaultFontNames();
    EXPECT_EQ(&first, &second);
    ASSERT_EQ(11u, second.size());
    EXPECT_EQ("Arial", second.front());
    EXPECT_EQ("LastResort", second.back());
}

TEST(SystemFontLookup, TableDescribesKnownFilesByBaseName)
{
    const struct
    {
        const char* baseName;
        bool found;
        const char* family;
        const char* style;
        int styleFlags, faceFlags;
    } cases[] = {
        {"ArialBoldItalic", true, "Arial", "Bold Italic", 3, 89},
        {"_H_Cochin", true, "Cochin", "Regular", 0, 91},
        {"STHeiti-Light", true, "Heiti TC", "Light", 0, 27},
        {"_H_AvenirNextCondensed", true, "Avenir Next Condensed", "Bold", 2, 89},
        {"Arial.ttf", false, "", "", 0, 0},  // with its ending
        {"arial", false, "", "", 0, 0},      // case-sensitive
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.baseName);
        // Start values that no row expects: a failed lookup must leave its outputs as they were,
        // and a successful one must overwrite all four.
        std::string family = "unchanged", style = "unchanged";
        int32_t styleFlags = -1, faceFlags = -1;
        ASSERT_EQ(c.found, GetSystemFontInfo(c.baseName, family, style, styleFlags, faceFlags));
        if (!c.found)
        {
            EXPECT_EQ("unchanged", family);
            EXPECT_EQ(-1, styleFlags);
            continue;
        }
        EXPECT_EQ(c.family, family);
        EXPECT_EQ(c.style, style);
        EXPECT_EQ(c.styleFlags, styleFlags);
        EXPECT_EQ(c.faceFlags, faceFlags);
    }
}

TEST(SystemFontLookup, ScanListsFontFilesWithLowerCaseEndingsInSubfolders)
{
    namespace fs = std::filesystem;
    // The process ID keeps test programs running at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("mirel-font-scan-" + std::to_string(::getpid()));
    fs::create_directories(folder / "truetype" / "family");
    // Each file holds the single byte "x", so the scan can choose by name alone. "b.TTF" and
    // "f.txt" are the two it must leave out.
    for (const char* name : {"a.ttf", "b.TTF", "c.otf", "d.ttc", "e.dfont", "f.txt", "truetype/family/g.ttf"})
        std::ofstream(folder / name) << "x";
    // The folder is a process-wide setting that other tests use, so it is put back after each
    // scan.
    const std::string saved = GetSystemFontFolder();
    SetSystemFontFolder(folder.string());
    std::vector<std::string> paths;
    ScanSystemFontFiles(paths);
    SetSystemFontFolder(saved);
    std::vector<std::string> names;
    for (const std::string& path : paths)
        names.push_back(fs::path(path).lexically_relative(folder).string());
    // Folder iteration has no set order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::vector<std::string>({"a.ttf", "c.otf", "d.ttc", "e.dfont", "truetype/family/g.ttf"}), names);

    SetSystemFontFolder((folder / "missing").string());
    // The vector still holds the five paths of the first scan; finding it empty proves that a scan
    // of a missing folder also clears old results.
    ScanSystemFontFiles(paths);
    EXPECT_TRUE(paths.empty());
    SetSystemFontFolder(saved);
    fs::remove_all(folder);
}
