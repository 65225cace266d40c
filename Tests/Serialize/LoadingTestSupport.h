// Fixtures of the loading tests: a temporary folder, serialized files of TestLinkObject records
// written by the project's writer, and a fresh persistent manager per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"

// One TestLinkObject record: its local ID, value and its two references as (file ID, local ID).
struct LinkRecord
{
    int localID;
    int value;
    int strongFileID = 0;
    int strongLocalID = 0;
    int weakFileID = 0;
    int weakLocalID = 0;
};

// Writes the records (and the external references, by path) as one serialized file.
inline bool BuildLinkFile(std::vector<LinkRecord> records, const std::vector<std::string>& externals,
                          dynamic_array<uint8_t>& bytes)
{
    ReferenceTablePersistentManager table;
    SerializedFileWriter writer;
    for (const std::string& path : externals)
    {
        FileIdentifier identifier;
        identifier.pathName = path;
        writer.AddExternalRef(identifier);
    }
    int nextFakeID = 900000;
    bool ok = true;
    for (const LinkRecord& record : records)
    {
        TestLinkObject* object = NewTestObject<TestLinkObject>();
        object->m_Value = record.value;
        if (record.strongLocalID != 0)
        {
            table.Add(nextFakeID, record.strongFileID, record.strongLocalID);
            object->m_Strong.SetInstanceID(nextFakeID);
            nextFakeID += 2;
        }
        if (record.weakLocalID != 0)
        {
            table.Add(nextFakeID, record.weakFileID, record.weakLocalID);
            object->m_Weak.SetInstanceID(nextFakeID);
            nextFakeID += 2;
        }
        ok = writer.AddObject(*object, record.localID) && ok;
        DestroySingleObject(object);
    }
    return writer.Finish(bytes) && ok;
}

inline bool WriteLinkFile(const std::string& path, const std::vector<LinkRecord>& records,
                          const std::vector<std::string>& externals = {})
{
    dynamic_array<uint8_t> bytes;
    if (!BuildLinkFile(records, externals, bytes))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// A temporary folder and a persistent manager installed for the test. Objects the test loads are
// destroyed before the manager goes, so no test sees another's objects.
class LoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirel-loading-XXXXXX").string();
        ASSERT_NE(nullptr, ::mkdtemp(&pattern[0]));
        m_Folder = pattern;
        m_Manager.reset(new PathNamePersistentManager());
    }
    void TearDown() override
    {
        for (int id : m_LoadedIDs)
            if (Object* object = FindObjectInIDMap(id))
                DestroySingleObject(object);
        m_Manager.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }
    // Destroyed at tear-down when still alive.
    void Track(int instanceID) { m_LoadedIDs.push_back(instanceID); }
    TestLinkObject* Load(const std::string& path, int localID)
    {
        int id = m_Manager->GetInstanceIDFromPathAndLocalID(path, localID);
        Track(id);
        return dynamic_pptr_cast<TestLinkObject>(ResolveInstanceID(id));
    }

    std::string m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<int> m_LoadedIDs;
};

// Every manager slot empty for the test; the managers a test creates or loads are destroyed and
// the slots restored at tear-down. The stand-in manager classes stream as their bases.
inline int SlotClass(int slot)
{
    return GetGameManagerTable().m_ManagerClassIDs[slot];
}

class ManagerSlotsTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        // The manager classes are stand-ins here; they stream as their base classes.
        const ObjectTransferFunctions* global = FindObjectTransferFunctions(GlobalGameManager::GetClassIDStatic());
        const ObjectTransferFunctions* level = FindObjectTransferFunctions(LevelGameManager::GetClassIDStatic());
        ASSERT_TRUE(global && level);
        for (int slot = 0; slot < kManagerCount; ++slot)
            if (SlotClass(slot) != -1 && !FindObjectTransferFunctions(SlotClass(slot)))
                RegisterObjectTransferFunctions(SlotClass(slot), slot < kFirstLevelManager ? *global : *level);
        Object::FindAllDerivedObjects(9, &m_ManagersBefore, true);
        for (int slot = 0; slot < kManagerCount; ++slot)
        {
            m_SlotsBefore[slot] = GetGameManagerSlot(slot);
            SetGameManager(slot, nullptr);
        }
    }
    void TearDown() override
    {
        std::vector<int> managers;
        Object::FindAllDerivedObjects(9, &managers, true);
        for (int id : managers)
            if (!std::binary_search(m_ManagersBefore.begin(), m_ManagersBefore.end(), id))
                DestroySingleObject(FindObjectInIDMap(id));
        for (int slot = 0; slot < kManagerCount; ++slot)
            SetGameManager(slot, m_SlotsBefore[slot]);
        LoadingTest::TearDown();
    }

    std::vector<int> m_ManagersBefore;
    Object* m_SlotsBefore[kManagerCount] = {};
};
