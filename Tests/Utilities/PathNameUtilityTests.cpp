/*
 * Checks the path text helpers, recursive folder creation and the platform folder getters, the
 * last two against the real file system and environment. The joining and splitting cases run from
 * tables and touch no disk, while most folder cases work below a TemporaryHome, which the getters
 * follow as long as MIREL_HOME is in force. Environment variables are shared by the whole process,
 * so the tests that change HOME, the XDG variables or MIREL_DATA_PATH copy the old text first and
 * put it back at their end.
 */
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformFolders.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

TEST(PathNameUtility, AppendPathNameJoinsWithExactlyOneSlash)
{
    struct Case { const char* a; const char* b; const char* joined; };
    // An empty side adds no slash: "" and "b" give "b", not "/b", so joining to an empty parent
    // does not turn a relative path into an absolute one.
    const Case cases[] = {
        {"a/", "/b", "a/b"},
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"", "", ""},
        {"/root//x/", "//y", "/root//x//y"}, // only one slash at the seam is dropped
        {"/", "Data", "/Data"},
    };
    for (const Case& c : cases)
    {
        // The std::string on the left makes this a text concatenation; two plain char pointers
        // cannot be added.
        SCOPED_TRACE(std::string(c.a) + " + " + c.b);
        EXPECT_EQ(c.joined, AppendPathName(c.a, c.b));
    }
}

TEST(PathNameUtility, ExtensionsAndComponents)
{
    EXPECT_EQ("level1.assets", AppendPathNameExtension("level1", "assets"));
    EXPECT_EQ("level1", AppendPathNameExtension("level1", ""));

    struct Case { const char* path; const char* withoutExtension; const char* parent; const char* last; };
    // A dot counts only after the last slash, so "dir.old/file" has no extension, and only the
    // last dot cuts: "file.tar.gz" becomes "file.tar". A trailing slash means an empty last
    // component, so the parent of "a/b/" is "a/b". The name ".hidden" is all extension and leaves
    // an empty text.
    const Case cases[] = {
        {"dir.old/file", "dir.old/file", "dir.old", "file"},
        {"dir/file.tar.gz", "dir/file.tar", "dir", "file.tar.gz"},
        {"file", "file", "", "file"},
        {"a/b/", "a/b/", "a/b", ""},
        {"/x.png", "/x", "", "x.png"},
        {".hidden", "", "", ".hidden"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.withoutExtension, DeletePathNameExtension(c.path));
        EXPECT_EQ(c.parent, DeleteLastPathNameComponent(c.path));
        EXPECT_EQ(c.last, GetLastPathNameComponent(c.path));
    }

    // A path that already uses forward slashes must come through unchanged.
    std::string path = "Data/Managed/a.dll";
    NormalizePathInPlace(path);
    EXPECT_EQ("Data/Managed/a.dll", path);
}

TEST(PathNameUtility, CreateDirectoryRecursiveBuildsMissingParents)
{
    TemporaryHome home;
    // Two levels, "one" and "one/two", are missing above the target, so the call has to make the
    // parents before "three".
    const std::string deep = home / "one/two/three";
    EXPECT_TRUE(CreateDirectoryRecursive(deep));
    EXPECT_TRUE(IsDirectoryCreated(home / "one"));
    EXPECT_TRUE(IsDirectoryCreated(deep));
    // Existing folder: true without change.
    EXPECT_TRUE(CreateDirectoryRecursive(deep));

    // A regular file where a folder should go.
    std::ofstream(home / "one/file") << "x";
    // The path exists here but is no folder, so existence alone must not count as success; one
    // level further down, the failure of the parent has to reach the caller.
    EXPECT_FALSE(CreateDirectoryRecursive(home / "one/file"));
    EXPECT_FALSE(CreateDirectoryRecursive(home / "one/file/below"));
}

TEST(PathNameUtility, CreateDirectoryRecursiveNeedsAnExistingAncestor)
{
    // Directly below the root the parent text is empty: the recursion stops with false.
    EXPECT_FALSE(CreateDirectoryRecursive("/mirel-should-not-exist-below-root"));
    // A false result must also leave nothing behind on the disk.
    EXPECT_FALSE(IsDirectoryCreated("/mirel-should-not-exist-below-root"));
    // A relative path with no existing ancestor in the current directory.
    SetCurrentDirectory("");
    EXPECT_FALSE(CreateDirectoryRecursive("nofolder"));
}

TEST(PlatformFolders, MirelHomeRootsDocumentsAndCaches)
{
    TemporaryHome home;
    EXPECT_EQ(home / "Documents", GetDocumentsDirectory());
    EXPECT_EQ(home / "Caches", GetCachesDirectory());
    // This has to come before the calls below: it shows that the two directory getters above only
    // work out the path and do not create it.
    EXPECT_FALSE(IsDirectoryCreated(home / "Documents"));

    // The getters create the folders on first use.
    EXPECT_EQ(home / "Documents", GetPersistentDataFolder());
    EXPECT_TRUE(IsDirectoryCreated(home / "Documents"));
    EXPECT_EQ(home / "Caches", GetTemporaryCacheFolder());
    EXPECT_TRUE(IsDirectoryCreated(home / "Caches"));
    EXPECT_TRUE(ExcludeFromBackup(home / "Documents"));
}

TEST(PlatformFolders, PersistentFolderIsEmptyWhenItCannotBeMade)
{
    TemporaryHome home;
    // Documents cannot be created below a regular file.
    std::ofstream(home / "blocked") << "x";
    ::setenv("MIREL_HOME", (home / "blocked").c_str(), 1);
    // With MIREL_HOME naming a regular file, "blocked/Documents" can be worked out but not
    // created. The getter then answers with an empty text, so callers must test for that before
    // they append a file name.
    EXPECT_EQ("", GetPersistentDataFolder());
    EXPECT_EQ("", GetTemporaryCacheFolder());
}

TEST(PlatformFolders, PersistentFolderIsEmptyWithoutAnyHome)
{
    TemporaryHome home;
    const char* savedHome = std::getenv("HOME");
    // Copied because the pointer from getenv may no longer be valid once the environment changes.
    // From here on savedHome only tells whether the variable was set at all.
    const std::string saved = savedHome ? savedHome : "";
    ::unsetenv("MIREL_HOME");
    ::unsetenv("HOME");
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const std::string xdg = savedXdg ? savedXdg : "";
    ::unsetenv("XDG_DATA_HOME");
    // With MIREL_HOME, XDG_DATA_HOME and HOME all unset there is no root left to build on, and the
    // path itself is already empty.
    EXPECT_EQ("", GetDocumentsDirectory());
    EXPECT_EQ("", GetPersistentDataFolder());
    // A variable that was unset at the start stays unset; setting it to the empty copy would leave
    // a different environment.
    if (savedHome)
        ::setenv("HOME", saved.c_str(), 1);
    if (savedXdg)
        ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
}

TEST(PlatformFolders, XdgFoldersWithoutMirelHome)
{
    TemporaryHome home;
    ::unsetenv("MIREL_HOME");
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedCache = std::getenv("XDG_CACHE_HOME");
    const std::string data = savedData ? savedData : "", cache = savedCache ? savedCache : "";
    ::setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache/").c_str(), 1);
    // The XDG folders are shared between programs, hence the added "mirel" level. The cache
    // variable above ends in a slash, and the result still has just one at the seam.
    EXPECT_EQ(home / "share/mirel/Documents", GetDocumentsDirectory());
    EXPECT_EQ(home / "cache/mirel", GetCachesDirectory());
    // Unsetting in the second branch matters: otherwise the variable would go on naming a folder
    // of this test's temporary home.
    savedData ? (void)::setenv("XDG_DATA_HOME", data.c_str(), 1) : (void)::unsetenv("XDG_DATA_HOME");
    savedCache ? (void)::setenv("XDG_CACHE_HOME", cache.c_str(), 1) : (void)::unsetenv("XDG_CACHE_HOME");
}

TEST(PlatformFolders, DataFolderFollowsMirelDataPathOrTheExecutable)
{
    const char* saved = std::getenv("MIREL_DATA_PATH");
    const std::string savedText = saved ? saved : "";
    ::setenv("MIREL_DATA_PATH", "/opt/game/build/Data/", 1);
    // The trailing slash of the variable is dropped first. Without that, the parent taken for the
    // bundle path would be "/opt/game/build/Data" instead of "/opt/game/build".
    EXPECT_EQ("/opt/game/build/Data", GetDataFolder());
    EXPECT_EQ("/opt/game/build/Data/Raw", GetRawFolder());
    EXPECT_EQ("/opt/game/build", GetBundlePath());

    ::unsetenv("MIREL_DATA_PATH");
    const std::string bundle = GetBundlePath();
    EXPECT_TRUE(IsDirectoryCreated(bundle));
    // Without the variable the bundle is the folder of the running executable. Either of two test
    // programs may contain this test, so one of the two names has to be found there.
    EXPECT_TRUE(IsFileCreated(AppendPathName(bundle, "test_utilities")) ||
                IsFileCreated(AppendPathName(bundle, "test_utilities_slow")));
    EXPECT_EQ(bundle + "/Data", GetDataFolder());
    if (saved)
        ::setenv("MIREL_DATA_PATH", savedText.c_str(), 1);
}
