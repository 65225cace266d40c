#pragma once
// Open-addressing map from spatial cell keys to 16-byte values: particle collision caches
// per-cell data in it. Keys come from a position (cells four times as tall as wide) and the
// dominant axis of a normal. Owned by one user; no lock.

#include <cmath>
#include <cstddef>
#include <cstdint>

class CellTable
{
public:
    struct Entry
    {
        uint64_t key;
        uint32_t value[4];
    };
    enum { kMinBucketCount = 32 };

    // emptyKey (and deletedKey, when erasing is used) must never equal a real key.
    explicit CellTable(uint64_t emptyKey);
    ~CellTable();
    CellTable(const CellTable&) = delete;
    CellTable& operator=(const CellTable&) = delete;

    // The key of the cell of `position` (cell width cellSize) on the face given by `normal`.
    static uint64_t CellKey(float px, float py, float pz, float nx, float ny, float nz, float cellSize);
    template<class Vector3>
    static uint64_t CellKey(const Vector3& position, const Vector3& normal, float cellSize)
    {
        return CellKey(position.x, position.y, position.z, normal.x, normal.y, normal.z, cellSize);
    }

    // Stores the value under the cell's key, replacing an existing value. Returns true.
    template<class Vector3>
    bool Set(const Vector3& position, const Vector3& normal, const uint32_t value[4], float cellSize)
    {
        return SetKey(CellKey(position, normal, cellSize), value);
    }
    // True and the stored value when the cell's key is present.
    template<class Vector3>
    bool Get(const Vector3& position, const Vector3& normal, uint32_t value[4], float cellSize) const
    {
        return GetKey(CellKey(position, normal, cellSize), value);
    }

    bool SetKey(uint64_t key, const uint32_t value[4]);
    bool GetKey(uint64_t key, uint32_t value[4]) const;
    // Erasing marks entries with the deleted key, which must be set first; the table shrinks
    // on the next insertion when few live entries remain.
    void SetDeletedKey(uint64_t deletedKey);
    bool EraseKey(uint64_t key);

    size_t GetBucketCount() const { return m_BucketCount; }
    // Live entries.
    size_t GetSize() const { return m_ElementCount - m_DeletedCount; }

private:
    // Bucket of the key, or of the first free slot on its probe path when absent (-1: none).
    size_t FindBucket(uint64_t key, bool& found, size_t& firstDeleted) const;
    void MakeRoom(size_t count);
    void Rebuild(size_t bucketCount);
    static size_t MinBucketsFor(size_t count);

    Entry* m_Entries;      // m_BucketCount entries under "STL", aligned to 16; owned
    size_t m_BucketCount;  // a power of two, at least 32 (0 before the first insertion)
    size_t m_ElementCount; // filled slots, deleted ones included
    size_t m_DeletedCount;
    size_t m_EnlargeThreshold; // bucket count × 0.5
    size_t m_ShrinkThreshold;  // bucket count × 0.2
    bool m_ShrinkPending;
    uint64_t m_EmptyKey;
    uint64_t m_DeletedKey;
    bool m_UseDeletedKey;
};
