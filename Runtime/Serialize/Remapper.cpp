/*
 * Translates between instance IDs and pairs of file index and local ID, by arithmetic for the one
 * preallocated range and through two mirrored maps for everything else. Both directions try the
 * range first. New IDs and new ranges start above m_HighestInstanceID, which keeps them apart.
 */
#include "Runtime/Serialize/Remapper.h"

#include <algorithm>

// With a range of 102 to 108, local ID 3 of the range's file gives 102 + 2 * 3 = 108, while local
// ID 4 lies past the end and gets a map entry.
int Remapper::GetOrCreateInstanceID(int fileIndex, int localID)
{
    if (fileIndex == -1)
        return 0;
    // A reference from the file past its own objects (damaged or foreign data) must not take an
    // ID beyond the range: those belong to objects created later.
    if (m_RangeFile != -1 && fileIndex == m_RangeFile && localID >= 0 &&
        localID <= (m_RangeLast - m_RangeFirst) / 2)
        return m_RangeFirst + 2 * localID;
    Identifier identifier{fileIndex, localID};
    std::map<Identifier, int>::iterator found = m_IdentifierToID.find(identifier);
    if (found != m_IdentifierToID.end())
        return found->second;
    m_HighestInstanceID += 2;
    m_IdentifierToID.emplace(identifier, m_HighestInstanceID);
    m_IDToIdentifier.emplace(m_HighestInstanceID, identifier);
    return m_HighestInstanceID;
}

bool Remapper::InstanceIDToFileAndLocalID(int instanceID, int& fileIndex, int& localID) const
{
    if (IsInPreallocatedRange(instanceID))
    {
        fileIndex = m_RangeFile;
        localID = (instanceID - m_RangeFirst) / 2;
        return true;
    }
    std::map<int, Identifier>::const_iterator found = m_IDToIdentifier.find(instanceID);
    if (found == m_IDToIdentifier.end())
    {
        fileIndex = -1;
        localID = 0;
        return false;
    }
    fileIndex = found->second.fileIndex;
    localID = found->second.localID;
    return true;
}

void Remapper::Remove(int instanceID)
{
    std::map<int, Identifier>::iterator found = m_IDToIdentifier.find(instanceID);
    if (found == m_IDToIdentifier.end())
        return;
    // The identifier is read from the entry, so that entry must be erased last. The highest ID
    // stays, so the removed one is not handed out again.
    m_IdentifierToID.erase(found->second);
    m_IDToIdentifier.erase(found);
}

int Remapper::PreallocateRange(int fileIndex, int largestLocalID)
{
    largestLocalID = std::max(largestLocalID, 0);
    // With a highest ID of 100 and a largest local ID of 3, the range is 102 to 108 and the next
    // new ID is 110.
    m_RangeFirst = m_HighestInstanceID + 2;
    m_HighestInstanceID = m_RangeFirst + 2 * largestLocalID;
    m_RangeLast = m_HighestInstanceID;
    m_RangeFile = fileIndex;
    return m_RangeFirst;
}

void Remapper::ClearPreallocatedRange()
{
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFile = -1;
}

bool Remapper::IsInPreallocatedRange(int instanceID) const
{
    return m_RangeFile != -1 && instanceID >= m_RangeFirst && instanceID <= m_RangeLast;
}
