// Triangle lists to one triangle strip: edge adjacency built with a radix sort, strips grown
// greedily from the least connected triangles keeping one winding, all joined with degenerate
// triangles. Behind the script call that returns a submesh as a strip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A stable least-significant-byte-first sort of 32-bit keys that returns the order as ranks (key
// indices). The ranks carry over: a second sort of as many keys starts from the first one's order,
// which is how composite keys are sorted one field at a time.
class RadixSorter
{
public:
    const uint32_t* Sort(const uint32_t* keys, size_t count, bool signedKeys);
    const uint32_t* GetRanks() const { return m_Ranks.data(); }

private:
    std::vector<uint32_t> m_Ranks, m_Spare;
};

// False, with the output empty, for no input or a mesh with an edge shared by three or more
// triangles. A partial triangle at the end of the input is ignored.
bool Stripify(const uint32_t* triangles, size_t indexCount, std::vector<uint32_t>& strip);
