/*
 * Routes each preference call to the installed store, or to a built-in map when none is installed.
 * On the way in, PlayerPrefs rewrites the key; on the way out, it replaces a failed lookup with
 * the caller's default. Setters write and then read back through the same store to learn whether
 * the value was kept. The built-in store guards its map with a mutex, while the pointer to the
 * installed store has no lock of its own. Base class defaults let a store leave out floats and
 * deletion.
 */
#include "Runtime/Utilities/PlayerPrefs.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Mutex.h"

#include <cstring>
#include <map>

namespace
{
// Values are typed: an integer is not answered as a string or a float, and the other way round.
class InMemoryPlayerPrefsStore : public PlayerPrefsStore
{
public:
    bool GetInt(const std::string& key, int& value) override
    {
        Mutex::AutoLock lock(m_Mutex);
        // The lock must span both the lookup and the copy, because the pointer refers into the map
        // and another thread could erase the entry.
        const Value* stored = Find(key, kInt);
        if (stored)
            value = stored->intValue;
        return stored != nullptr;
    }
    bool GetFloat(const std::string& key, float& value) override
    {
        Mutex::AutoLock lock(m_Mutex);
        const Value* stored = Find(key, kFloat);
        if (stored)
            value = stored->floatValue;
        return stored != nullptr;
    }
    bool GetString(const std::string& key, std::string& value) override
    {
        Mutex::AutoLock lock(m_Mutex);
        const Value* stored = Find(key, kString);
        if (stored)
            value = stored->stringValue;
        return stored != nullptr;
    }
    void SetInt(const std::string& key, int value) override
    {
        Mutex::AutoLock lock(m_Mutex);
        // Assigning a fresh Value clears whatever the key held before, so a key has one kind at a
        // time: after SetInt("a", 5) and SetString("a", "x"), GetInt("a") fails.
        Value& stored = m_Values[key] = Value();
        stored.kind = kInt;
        stored.intValue = value;
    }
    void SetFloat(const std::string& key, float value) override
    {
        Mutex::AutoLock lock(m_Mutex);
        Value& stored = m_Values[key] = Value();
        stored.kind = kFloat;
        stored.floatValue = value;
    }
    void SetString(const std::string& key, const std::string& value) override
    {
        Mutex::AutoLock lock(m_Mutex);
        Value& stored = m_Values[key] = Value();
        stored.kind = kString;
        stored.stringValue = value;
    }
    bool HasKey(const std::string& key) override
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_Values.count(key) != 0;
    }
    void DeleteKey(const std::string& key) override
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Values.erase(key);
    }
    void DeleteAll() override
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Values.clear();
    }
    // Values live in memory only, so there is nothing to write and saving succeeds.
    void Sync() override {}
    bool Save() override { return true; }

private:
    enum Kind
    {
        kInt,
        kFloat,
        kString
    };
    // One entry of the map; kind tells which of the three value fields is meaningful, and the
    // other two keep their defaults.
    struct Value
    {
        Kind kind = kInt;
        int intValue = 0;
        float floatValue = 0.0f;
        std::string stringValue;
    };
    // Call with m_Mutex held. A missing key and a key of another kind both give null, which is how
    // the getters report either case as false.
    const Value* Find(const std::string& key, Kind kind) const
    {
        const auto found = m_Values.find(key);
        return found != m_Values.end() && found->second.kind == kind ? &found->second : nullptr;
    }

    Mutex m_Mutex;
    std::map<std::string, Value> m_Values; // guarded by m_Mutex
};

// Constructed on first use, so preferences also work when called during static initialisation.
InMemoryPlayerPrefsStore& BuiltInStore()
{
    static InMemoryPlayerPrefsStore store;
    return store;
}

// Not owned: an installed store must outlive its use here, or be replaced first. Null selects the
// built-in store.
PlayerPrefsStore* g_Store = nullptr;

PlayerPrefsStore& Store()
{
    return g_Store ? *g_Store : BuiltInStore();
}

// Works on its own copy of the key. "user@home" becomes "user_home", so both spellings reach the
// same entry. Each keyed call in PlayerPrefs must pass through here, or a value written under one
// spelling would not be found again.
std::string StoreKey(std::string key)
{
    for (char& c : key)
    {
        if (c == '@')
            c = '_';
    }
    return key;
}

// The == half accepts a store that gives back 0.0 for -0.0, whose bits differ.
bool SameFloat(float a, float b)
{
    // Bit equality, so that a stored NaN counts as read back.
    return std::memcmp(&a, &b, sizeof(float)) == 0 || a == b;
}
}

// Answering false makes PlayerPrefs::GetFloat return its default and PlayerPrefs::SetFloat report
// a refusal for a store without floats.
bool PlayerPrefsStore::GetFloat(const std::string&, float&)
{
    return false;
}

void PlayerPrefsStore::SetFloat(const std::string& key, float)
{
    ErrorString("PlayerPrefs::SetFloat: the preference store keeps no float values; '" + key + "' is not stored");
}

// Probes the typed getters in turn and discards the values, stopping at the first that succeeds. A
// store with a cheaper lookup can override this, as the in-memory one does.
bool PlayerPrefsStore::HasKey(const std::string& key)
{
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    return GetInt(key, intValue) || GetString(key, stringValue) || GetFloat(key, floatValue);
}

void PlayerPrefsStore::DeleteKey(const std::string& key)
{
    ErrorString("PlayerPrefs::DeleteKey: the preference store cannot delete; '" + key + "' is kept");
}

void PlayerPrefsStore::DeleteAll()
{
    ErrorString("PlayerPrefs::DeleteAll: the preference store cannot delete; every value is kept");
}

// Sync returns no result, so a store whose writes can fail must override Save to report it.
bool PlayerPrefsStore::Save()
{
    Sync();
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    int value = 0;
    // The store's answer decides, not the value: a stored 0 is returned as 0 even when the default
    // is 7.
    return Store().GetInt(StoreKey(key), value) ? value : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    float value = 0.0f;
    return Store().GetFloat(StoreKey(key), value) ? value : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    std::string value;
    return Store().GetString(StoreKey(key), value) ? value : defaultValue;
}

// Each setter reads the value back: a store that dropped it has refused it, and the caller is
// told so rather than shown success.
bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    // The key is mapped once, so the write and the read back use the same entry.
    const std::string mapped = StoreKey(key);
    Store().SetInt(mapped, value);
    int stored = 0;
    return Store().GetInt(mapped, stored) && stored == value;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    const std::string mapped = StoreKey(key);
    Store().SetFloat(mapped, value);
    float stored = 0.0f;
    return Store().GetFloat(mapped, stored) && SameFloat(stored, value);
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    const std::string mapped = StoreKey(key);
    Store().SetString(mapped, value);
    std::string stored;
    return Store().GetString(mapped, stored) && stored == value;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    return Store().HasKey(StoreKey(key));
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    Store().DeleteKey(StoreKey(key));
}

void PlayerPrefs::DeleteAll()
{
    Store().DeleteAll();
}

bool PlayerPrefs::Save()
{
    return Store().Save();
}

void PlayerPrefs::Sync()
{
    Store().Sync();
}

// Only redirects later calls: values already in the previous store are not copied, and those in
// the built-in store reappear once null is set.
void PlayerPrefs::SetStore(PlayerPrefsStore* store)
{
    g_Store = store;
}

void PlayerPrefs::ClearInMemoryStore()
{
    // Addresses the built-in store directly, so an installed store keeps its values.
    BuiltInStore().DeleteAll();
}
