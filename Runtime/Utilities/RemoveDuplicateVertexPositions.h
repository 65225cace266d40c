#pragma once
// Merges vertices with identical positions (collision meshes): kept vertices are packed to the
// front in first-seen order, and the 16-bit triangle indices are rewritten to them.

#include <cstdint>
#include <cstring>
#include <vector>

namespace removeduplicates
{
inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
}

// `positions`: array of n vectors with x, y, z (resizable); `indices`: 16-bit triangle indices;
// `remap` receives each old vertex's new index. False, with positions and indices unchanged,
// when no two positions are equal (a coordinate that is NaN never equals anything).
template<class PositionArray, class IndexArray, class RemapArray>
bool RemoveDuplicateVertexPositions(PositionArray& positions, IndexArray& indices, RemapArray& remap)
{
    using removeduplicates::FloatBits;
    const size_t count = positions.size();
    remap.resize(count);
    if (count == 0)
        return false;
    size_t bucketCount = 1;
    while (bucketCount < count)
        bucketCount *= 2;
    // Bucket heads followed by one chain link per kept vertex; -1 ends a chain.
    std::vector<int32_t> hash(bucketCount + count, -1);
    int32_t* heads = hash.data();
    int32_t* next = hash.data() + bucketCount;

    size_t kept = 0;
    for (size_t j = 0; j < count; ++j)
    {
        const auto position = positions[j];
        const uint32_t h = (FloatBits(position.x) + 11u * FloatBits(position.y) - 17u * FloatBits(position.z)) &
                           0x7FFFFFFFu;
        const size_t bucket = (h ^ (h >> 22) ^ (h >> 12)) & (bucketCount - 1);
        int32_t match = -1;
        for (int32_t k = heads[bucket]; k != -1; k = next[k])
        {
            const auto& candidate = positions[static_cast<size_t>(k)];
            if (candidate.x == position.x && candidate.y == position.y && candidate.z == position.z)
            {
                match = k;
                break;
            }
        }
        if (match != -1)
        {
            remap[j] = match;
            continue;
        }
        remap[j] = static_cast<int32_t>(kept);
        positions[kept] = position;
        next[kept] = heads[bucket];
        heads[bucket] = static_cast<int32_t>(kept);
        ++kept;
    }
    if (kept == count)
        return false;
    positions.resize(kept);
    for (auto& index : indices)
        index = static_cast<uint16_t>(remap[index]);
    return true;
}
