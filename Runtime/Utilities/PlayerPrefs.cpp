#include "Runtime/Utilities/PlayerPrefs.h"

#include "Runtime/Utilities/Mutex.h"

#include <map>

namespace
{
// Values are typed: an integer is not answered as a string and the other way round.
class InMemoryPlayerPrefsStore : public PlayerPrefsStore
{
public:
    bool GetInt(const std::string& key, int& value) override
    {
        Mutex::AutoLock lock(m_Mutex);
        const auto found = m_Values.find(key);
        if (found == m_Values.end() || !found->second.isInt)
            return false;
        value = found->second.intValue;
        return true;
    }
    bool GetString(const std::string& key, std::string& value) override
    {
        Mutex::AutoLock lock(m_Mutex);
        const auto found = m_Values.find(key);
        if (found == m_Values.end() || found->second.isInt)
            return false;
        value = found->second.stringValue;
        return true;
    }
    void SetInt(const std::string& key, int value) override
    {
        Mutex::AutoLock lock(m_Mutex);
        Value& stored = m_Values[key];
        stored.isInt = true;
        stored.intValue = value;
        stored.stringValue.clear();
    }
    void SetString(const std::string& key, const std::string& value) override
    {
        Mutex::AutoLock lock(m_Mutex);
        Value& stored = m_Values[key];
        stored.isInt = false;
        stored.intValue = 0;
        stored.stringValue = value;
    }
    void Sync() override {}
    void Clear()
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Values.clear();
    }

private:
    struct Value
    {
        bool isInt = false;
        int intValue = 0;
        std::string stringValue;
    };
    Mutex m_Mutex;
    std::map<std::string, Value> m_Values;
};

InMemoryPlayerPrefsStore& BuiltInStore()
{
    static InMemoryPlayerPrefsStore store;
    return store;
}

PlayerPrefsStore* g_Store = nullptr;

PlayerPrefsStore& Store()
{
    return g_Store ? *g_Store : BuiltInStore();
}

std::string StoreKey(std::string key)
{
    for (char& c : key)
    {
        if (c == '@')
            c = '_';
    }
    return key;
}
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    int value = 0;
    return Store().GetInt(StoreKey(key), value) ? value : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    std::string value;
    return Store().GetString(StoreKey(key), value) ? value : defaultValue;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    Store().SetString(StoreKey(key), value);
    return true;
}

void PlayerPrefs::Sync()
{
    Store().Sync();
}

void PlayerPrefs::SetStore(PlayerPrefsStore* store)
{
    g_Store = store;
}

void PlayerPrefs::ClearInMemoryStore()
{
    BuiltInStore().Clear();
}
