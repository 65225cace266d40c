// The foundation's preference layer over a store: the read-back that tells a refused value from a
// stored one, and the defaults a store of integers and strings gets for the newer calls.
#include "Runtime/Utilities/PlayerPrefs.h"

#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Keeps integers and strings; with `dropWrites` it accepts every call and keeps nothing, as a
// store whose medium is gone would.
class MinimalStore : public PlayerPrefsStore
{
public:
    // PlayerPrefs works on this object from construction to destruction. The destructor resets the
    // pointer so that later tests do not call into a dead store.
    MinimalStore() { PlayerPrefs::SetStore(this); }
    ~MinimalStore() override { PlayerPrefs::SetStore(nullptr); }
    bool GetInt(const std::string& key, int& value) override
    {
        // A missing key returns false and leaves `value` untouched, which is how a caller tells
        // "not stored" from a stored 0.
        auto found = ints.find(key);
        if (found == ints.end())
            return false;
        value = found->second;
        return true;
    }
    bool GetString(const std::string& key, std::string& value) override
    {
        auto found = strings.find(key);
        if (found == strings.end())
            return false;
        value = found->second;
        return true;
    }
    void SetInt(const std::string& key, int value) override
    {
        if (!dropWrites)
            ints[key] = value;
    }
    void SetString(const std::string& key, const std::string& value) override
    {
        if (!dropWrites)
            strings[key] = value;
    }
    void Sync() override { ++syncs; }

    // Affects writes only: values stored before it was set can still be read.
    bool dropWrites = false;
    int syncs = 0;
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
};
}

TEST(PlayerPrefs, SettersReportAValueTheStoreDidNotKeep)
{
    MinimalStore store;
    EXPECT_TRUE(PlayerPrefs::SetInt("a@b", 3));
    // The '@' reaches the store as '_', so the lookup uses the changed key. Had the value been
    // stored under "a@b", operator[] would insert a 0 here and the comparison would fail.
    EXPECT_EQ(3, store.ints["a_b"]);
    EXPECT_TRUE(PlayerPrefs::SetString("name", "x"));
    store.dropWrites = true;
    EXPECT_FALSE(PlayerPrefs::SetInt("other", 1));
    // The read-back finds "x" where "changed" was written. The check must therefore compare
    // values; finding the key is not enough.
    EXPECT_FALSE(PlayerPrefs::SetString("name", "changed")) << "the old value is still there";
    EXPECT_EQ("x", PlayerPrefs::GetString("name"));
}

TEST(PlayerPrefs, AStoreOfIntegersAndStringsGetsWorkingDefaultsForTheNewerCalls)
{
    MinimalStore store;
    PlayerPrefs::SetInt("count", 1);
    PlayerPrefs::SetString("text", "t");
    EXPECT_TRUE(PlayerPrefs::HasKey("count"));
    EXPECT_TRUE(PlayerPrefs::HasKey("text"));
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
    // The stored integer 1 is not converted: this store has no floats, so the caller's default
    // comes back.
    EXPECT_FLOAT_EQ(2.5f, PlayerPrefs::GetFloat("count", 2.5f));
    EXPECT_TRUE(PlayerPrefs::Save()) << "a store without a save of its own syncs";
    EXPECT_EQ(1, store.syncs);

    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; they reach
        // the store through PlayerPrefs.
        void (*call)();
        const char* logged;
    };
    const Case refusals[] = {
        {"SetFloat", [] { EXPECT_FALSE(PlayerPrefs::SetFloat("ratio", 0.5f)); }, "'ratio' is not stored"},
        {"DeleteKey", [] { PlayerPrefs::DeleteKey("count"); }, "'count' is kept"},
        {"DeleteAll", [] { PlayerPrefs::DeleteAll(); }, "every value is kept"},
    };
    for (const Case& c : refusals)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so that "exactly one error" counts the messages of this
        // call alone.
        LogCapture log;
        c.call();
        EXPECT_TRUE(log.ExactlyOneError(c.logged));
    }
    // Neither DeleteKey nor DeleteAll removed anything, as their messages say.
    EXPECT_TRUE(PlayerPrefs::HasKey("count"));
}

TEST(PlayerPrefs, TheInMemoryStoreKeepsEveryKindApartAndDeletes)
{
    // No store is set in this test, so the calls work on the in-memory store. It outlives a single
    // test and is emptied first.
    PlayerPrefs::ClearInMemoryStore();
    EXPECT_TRUE(PlayerPrefs::SetFloat("v", 0.25f));
    EXPECT_FLOAT_EQ(0.25f, PlayerPrefs::GetFloat("v"));
    // A key holds one value of one kind. Asking for another kind gives the default, neither a
    // conversion of 0.25 nor an error.
    EXPECT_EQ(9, PlayerPrefs::GetInt("v", 9));
    EXPECT_EQ("d", PlayerPrefs::GetString("v", "d"));
    EXPECT_TRUE(PlayerPrefs::SetInt("v", 4)) << "another kind replaces the value";
    // Once the integer 4 is stored, the float under the same key is gone.
    EXPECT_FLOAT_EQ(-1.0f, PlayerPrefs::GetFloat("v", -1.0f));
    EXPECT_TRUE(PlayerPrefs::SetString("w", "text"));
    PlayerPrefs::DeleteKey("v");
    EXPECT_FALSE(PlayerPrefs::HasKey("v"));
    EXPECT_TRUE(PlayerPrefs::HasKey("w"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("w"));
    EXPECT_TRUE(PlayerPrefs::Save());
}
