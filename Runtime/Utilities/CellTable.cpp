/*
 * Hashes a position and normal to a 64-bit key and keeps 16-byte values in one flat array, probed
 * from the key's upper half. SetKey first calls MakeRoom, which may rebuild the array, then places
 * the entry; GetKey and EraseKey only probe. An erased slot holds a marker that still counts as
 * filled until SetKey reuses it or a rebuild drops it. Filled slots, markers included, never
 * exceed half the buckets, so each probe meets an empty one.
 */
#include "Runtime/Utilities/CellTable.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/MurmurHash.h"

#include <cstring>

namespace
{
const uint32_t kSeedLow = 0x186726FE;
const uint32_t kSeedHigh = 0xDEADBEEF;

// Answers 0 to 5 for +x, -x, +y, -y, +z, -z by the largest component. Ties go to x, then y; a zero
// normal gives 1.
uint32_t FaceIndex(float nx, float ny, float nz)
{
    const float ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    if (ax >= ay && ax >= az)
        return nx > 0 ? 0 : 1;
    if (ay >= az)
        return ny > 0 ? 2 : 3;
    return nz > 0 ? 4 : 5;
}
}

CellTable::CellTable(uint64_t emptyKey)
    : m_Entries(nullptr), m_BucketCount(0), m_ElementCount(0), m_DeletedCount(0), m_EnlargeThreshold(0),
      m_ShrinkThreshold(0), m_ShrinkPending(false), m_EmptyKey(emptyKey), m_DeletedKey(0), m_UseDeletedKey(false)
{
}

CellTable::~CellTable()
{
    if (m_Entries != nullptr)
        MIREL_FREE(kMemSTL, m_Entries);
}

uint64_t CellTable::CellKey(float px, float py, float pz, float nx, float ny, float nz, float cellSize)
{
    // Rounding down keeps the cells beside zero apart: with cellSize 2, px -1 gives cell -1 and px
    // 1 gives 0, where a plain cast would give 0 for both.
    const int32_t cell[3] = {static_cast<int32_t>(std::floor(px / cellSize)),
                             static_cast<int32_t>(std::floor(py / (4.0f * cellSize))),
                             static_cast<int32_t>(std::floor(pz / cellSize))};
    const uint64_t hash = MurmurHash64(cell, sizeof(cell), kSeedLow, kSeedHigh);
    // The face alters only the low three bits, and probing starts from the upper 32, so all faces
    // of a cell share a first bucket.
    return hash ^ FaceIndex(nx, ny, nz);
}

size_t CellTable::MinBucketsFor(size_t count)
{
    // Stops once count is strictly below half the buckets: 15 gives 32, 16 gives 64.
    size_t buckets = kMinBucketCount;
    while (buckets / 2 <= count)
        buckets *= 2;
    return buckets;
}

size_t CellTable::FindBucket(uint64_t key, bool& found, size_t& firstDeleted) const
{
    found = false;
    firstDeleted = SIZE_MAX;
    const size_t mask = m_BucketCount - 1;
    size_t bucket = static_cast<size_t>(key >> 32) & mask;
    // Triangular probing (steps 1, 2, 3, ...) visits every bucket of a power-of-two table.
    for (size_t step = 1; step <= m_BucketCount; ++step)
    {
        const uint64_t stored = m_Entries[bucket].key;
        if (stored == m_EmptyKey)
            return bucket;
        if (m_UseDeletedKey && stored == m_DeletedKey)
        {
            // A marker does not end the search, since the key may lie further along; the first is
            // remembered for SetKey to reuse.
            if (firstDeleted == SIZE_MAX)
                firstDeleted = bucket;
        }
        else if (stored == key)
        {
            found = true;
            return bucket;
        }
        bucket = (bucket + step) & mask;
    }
    return SIZE_MAX;
}

bool CellTable::SetKey(uint64_t key, const uint32_t value[4])
{
    MIREL_ASSERT(key != m_EmptyKey && !(m_UseDeletedKey && key == m_DeletedKey));
    // Must precede FindBucket: it creates the array on first use, and a rebuild moves entries to
    // other buckets.
    MakeRoom(1);
    bool found;
    size_t firstDeleted;
    size_t bucket = FindBucket(key, found, firstDeleted);
    if (!found)
    {
        if (firstDeleted != SIZE_MAX)
        {
            bucket = firstDeleted;
            // The slot is already counted in m_ElementCount, so only the marker count falls.
            --m_DeletedCount;
        }
        else
        {
            ++m_ElementCount;
        }
        m_Entries[bucket].key = key;
    }
    std::memcpy(m_Entries[bucket].value, value, sizeof(m_Entries[bucket].value));
    return true;
}

bool CellTable::GetKey(uint64_t key, uint32_t value[4]) const
{
    if (m_BucketCount == 0)
        return false;
    bool found;
    size_t firstDeleted;
    const size_t bucket = FindBucket(key, found, firstDeleted);
    if (!found)
        return false;
    std::memcpy(value, m_Entries[bucket].value, sizeof(m_Entries[bucket].value));
    return true;
}

void CellTable::SetDeletedKey(uint64_t deletedKey)
{
    m_DeletedKey = deletedKey;
    m_UseDeletedKey = true;
}

bool CellTable::EraseKey(uint64_t key)
{
    MIREL_ASSERT(m_UseDeletedKey);
    if (m_BucketCount == 0 || !m_UseDeletedKey)
        return false;
    bool found;
    size_t firstDeleted;
    const size_t bucket = FindBucket(key, found, firstDeleted);
    if (!found)
        return false;
    // Storing the empty key here would cut off keys placed further along the same probe path.
    m_Entries[bucket].key = m_DeletedKey;
    ++m_DeletedCount;
    m_ShrinkPending = true;
    return true;
}

void CellTable::MakeRoom(size_t count)
{
    if (m_ShrinkPending)
    {
        const size_t live = m_ElementCount - m_DeletedCount;
        if (live < m_ShrinkThreshold && m_BucketCount > kMinBucketCount)
        {
            // Halves until the live entries fill at least a fifth: 14 live in 256 buckets pass 128
            // (limit 25.6) and stop at 64 (limit 12.8).
            size_t buckets = m_BucketCount / 2;
            while (buckets > kMinBucketCount && static_cast<double>(live) < buckets * 0.2)
                buckets /= 2;
            Rebuild(buckets);
        }
        m_ShrinkPending = false;
    }
    if (m_BucketCount > 0 && m_ElementCount + count <= m_EnlargeThreshold)
        return;
    const size_t wanted = MinBucketsFor(m_ElementCount + count);
    if (m_BucketCount >= wanted)
        return;
    // Markers are left out because the rebuild drops them, so the size may stay the same: 32
    // buckets with 16 filled, 10 of them erased, need room for 7 and remain 32.
    Rebuild(MinBucketsFor(m_ElementCount + count - m_DeletedCount));
}

void CellTable::Rebuild(size_t bucketCount)
{
    Entry* entries = static_cast<Entry*>(MIREL_MALLOC_ALIGNED(kMemSTL, bucketCount * sizeof(Entry), 16));
    MIREL_ASSERT(entries != nullptr);
    for (size_t i = 0; i < bucketCount; ++i)
        entries[i].key = m_EmptyKey;

    Entry* old = m_Entries;
    const size_t oldCount = m_BucketCount;
    // FindBucket reads these members, so the new array must be installed before the old entries
    // are reinserted.
    m_Entries = entries;
    m_BucketCount = bucketCount;
    m_ElementCount = 0;
    m_DeletedCount = 0;
    for (size_t i = 0; i < oldCount; ++i)
    {
        const uint64_t key = old[i].key;
        if (key == m_EmptyKey || (m_UseDeletedKey && key == m_DeletedKey))
            continue;
        bool found;
        size_t firstDeleted;
        const size_t bucket = FindBucket(key, found, firstDeleted);
        m_Entries[bucket] = old[i];
        ++m_ElementCount;
    }
    m_EnlargeThreshold = static_cast<size_t>(bucketCount * 0.5);
    m_ShrinkThreshold = static_cast<size_t>(bucketCount * 0.2);
    m_ShrinkPending = false;
    if (old != nullptr)
        MIREL_FREE(kMemSTL, old);
}
