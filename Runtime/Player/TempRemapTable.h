// TempRemapTable: the (source instance ID, copy instance ID) pairs of one clone operation, kept
// sorted by source so that the remap step finds a copy by bisection without allocating.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "Runtime/Utilities/MemoryLabels.h"
#include "Runtime/Utilities/MemoryManager.h"

class TempRemapTable
{
public:
    typedef std::pair<int, int> Pair;
    typedef std::vector<Pair, stl_allocator<Pair, kMemSerializationTemp>> Container;

    void Reserve(size_t count) { m_Pairs.reserve(count); }
    // Keeps the first pair of a source.
    void Insert(int source, int copy)
    {
        Container::iterator at = LowerBound(source);
        if (at == m_Pairs.end() || at->first != source)
            m_Pairs.insert(at, Pair(source, copy));
    }
    // The copy of the source, or 0 when the source is not in the table.
    int Find(int source) const
    {
        Container::const_iterator at = std::lower_bound(
            m_Pairs.begin(), m_Pairs.end(), source, [](const Pair& pair, int id) { return pair.first < id; });
        return at != m_Pairs.end() && at->first == source ? at->second : 0;
    }
    const Container& GetPairs() const { return m_Pairs; }
    size_t size() const { return m_Pairs.size(); }

private:
    Container::iterator LowerBound(int source)
    {
        return std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                                [](const Pair& pair, int id) { return pair.first < id; });
    }

    Container m_Pairs;
};
