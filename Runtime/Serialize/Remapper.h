// The two-way map between persistent instance IDs and (file index, local ID). IDs are handed out
// in steps of 2 and never reused; a scene load may claim a contiguous range of IDs for one file
// instead of map entries.
#pragma once

#include <cstddef>
#include <map>
#include <utility>

class Remapper
{
public:
    struct Identifier
    {
        int fileIndex;
        int localID;
        bool operator<(const Identifier& other) const
        {
            return fileIndex != other.fileIndex ? fileIndex < other.fileIndex : localID < other.localID;
        }
    };

    // 0 for file index -1; a new ID (highest + 2) for a pair never seen.
    int GetOrCreateInstanceID(int fileIndex, int localID);
    // False, with (-1, 0), when the ID belongs to no file.
    bool InstanceIDToFileAndLocalID(int instanceID, int& fileIndex, int& localID) const;
    void Remove(int instanceID);

    // Claims first = highest + 2 .. highest + 2 + 2 * largestLocalID for the file; returns first.
    int PreallocateRange(int fileIndex, int largestLocalID);
    void ClearPreallocatedRange();
    bool IsInPreallocatedRange(int instanceID) const;

    int GetHighestInstanceID() const { return m_HighestInstanceID; }
    void SetHighestInstanceID(int value) { m_HighestInstanceID = value; }
    size_t GetEntryCount() const { return m_IDToIdentifier.size(); }

private:
    std::map<Identifier, int> m_IdentifierToID;
    std::map<int, Identifier> m_IDToIdentifier;
    int m_HighestInstanceID = 0;
    int m_RangeFirst = 0;
    int m_RangeLast = 0;
    int m_RangeFile = -1;
};
