// A persistent manager over explicit tables of (instance ID <-> file ID, local ID), installed
// while a file is written or read without the full loader: the data builder, tests and fuzzing.
// It loads nothing on demand.
#pragma once

#include <map>
#include <utility>

#include "Runtime/BaseClasses/PersistentManagerInterface.h"

class ReferenceTablePersistentManager : public PersistentManager
{
public:
    // Installs itself for its lifetime, restoring the previous manager afterwards.
    ReferenceTablePersistentManager() : m_Previous(GetPersistentManagerPtr()) { SetPersistentManager(this); }
    ~ReferenceTablePersistentManager() override { SetPersistentManager(m_Previous); }
    ReferenceTablePersistentManager(const ReferenceTablePersistentManager&) = delete;
    ReferenceTablePersistentManager& operator=(const ReferenceTablePersistentManager&) = delete;

    void Add(int instanceID, int fileID, int localID)
    {
        m_ToFile[instanceID] = std::make_pair(fileID, localID);
        m_ToInstance[std::make_pair(fileID, localID)] = instanceID;
    }

    Object* ReadObject(int) override { return nullptr; }
    Object* ReadObjectThreadSafe(int) override { return nullptr; }
    bool IsObjectAvailable(int instanceID) override { return m_ToFile.count(instanceID) != 0; }
    void MakeObjectUnpersistent(int, int) override {}
    bool InstanceIDToFileAndLocalID(int instanceID, int& fileID, int& localID) override
    {
        auto found = m_ToFile.find(instanceID);
        if (found == m_ToFile.end())
            return false;
        fileID = found->second.first;
        localID = found->second.second;
        return true;
    }
    // Unknown pairs give 0 (no object).
    int FileAndLocalIDToInstanceID(int fileID, int localID) override
    {
        auto found = m_ToInstance.find(std::make_pair(fileID, localID));
        return found == m_ToInstance.end() ? 0 : found->second;
    }

private:
    PersistentManager* m_Previous;
    std::map<int, std::pair<int, int>> m_ToFile;
    std::map<std::pair<int, int>, int> m_ToInstance;
};
