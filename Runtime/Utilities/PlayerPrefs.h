#pragma once
// Player preferences as the foundation sees them: typed values under text keys, kept by a store
// that the shell provides. Until the shell's file-backed store is installed, an in-memory store
// serves (values live for the process only).

#include <string>

// The storage behind PlayerPrefs; the shell installs its own with PlayerPrefs::SetStore. Keys
// reach a store already rewritten ('@' → '_'). The calls past Sync have defaults for stores that
// keep only integers and strings.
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

    // False when the key is missing or holds no float.
    virtual bool GetFloat(const std::string& key, float& value);
    // A store without floats logs the refusal and keeps nothing.
    virtual void SetFloat(const std::string& key, float value);
    // True when any value is stored under the key.
    virtual bool HasKey(const std::string& key);
    virtual void DeleteKey(const std::string& key);
    virtual void DeleteAll();
    // Writes every value to the store's medium now; false (the store logs why) when that failed.
    virtual bool Save();
};

class PlayerPrefs
{
public:
    // The stored integer, or the default when the key is missing or holds another kind.
    static int GetInt(const std::string& key, int defaultValue = 0);
    // The stored float, or the default when the key is missing or holds another kind.
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    // The stored string, or the default. Keys are rewritten with '@' → '_' first.
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
    // False when the store refused the value (it does not read back as stored).
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    // A missing key changes nothing.
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the store now; false when the write failed (logged by the store).
    static bool Save();
    // Save for the engine's own moments (pause, quit); the result is logged by the store.
    static void Sync();

    // Null restores the built-in in-memory store. The store is not owned.
    static void SetStore(PlayerPrefsStore* store);
    // Forgets every value of the built-in in-memory store (tests start from a clean state).
    static void ClearInMemoryStore();
};
