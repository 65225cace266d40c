#pragma once
// Player preferences as the foundation sees them: typed values under text keys, kept by a store
// that the shell provides. Until the shell's file-backed store is installed, an in-memory store
// serves (values live for the process only).

#include <string>

// The storage behind PlayerPrefs; the shell installs its own with PlayerPrefs::SetStore.
class PlayerPrefsStore
{
public:
    virtual ~PlayerPrefsStore() {}
    // False when the key is missing or holds no integer.
    virtual bool GetInt(const std::string& key, int& value) = 0;
    // False when the key is missing or holds no string.
    virtual bool GetString(const std::string& key, std::string& value) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void Sync() = 0;
};

class PlayerPrefs
{
public:
    // The stored integer, or the default when the key is missing or holds another kind.
    static int GetInt(const std::string& key, int defaultValue = 0);
    // The stored string, or the default. Keys are rewritten with '@' → '_' first.
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
    static bool SetString(const std::string& key, const std::string& value);
    static void Sync();

    // Null restores the built-in in-memory store. The store is not owned.
    static void SetStore(PlayerPrefsStore* store);
    // Forgets every value of the built-in in-memory store (tests start from a clean state).
    static void ClearInMemoryStore();
};
