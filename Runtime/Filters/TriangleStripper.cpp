/*
 * A triangle list is turned into one long strip in three stages. TriangleAdjacency sorts all edges
 * with RadixSorter so that equal ones lie side by side, and links the two triangles of each shared
 * edge. TriangleStripBuilder then starts from triangles not yet taken, tries a strip from each of
 * their three edges in both directions and keeps the longest. Finally the strips are joined with
 * repeated indices, each placed so that its winding survives. Stripify runs the stages in that
 * order and stops if the adjacency cannot be built.
 */
#include "Runtime/Filters/TriangleStripper.h"

#include <algorithm>
#include <cstring>

// The returned pointer leads into the sorter's own ranks, so it holds only until the next Sort or
// the sorter's end. The keys themselves are not moved.
const uint32_t* RadixSorter::Sort(const uint32_t* keys, size_t count, bool signedKeys)
{
    // Ranks from a sort of another number of keys would name keys that are not there.
    if (count != m_Ranks.size())
    {
        m_Ranks.resize(count);
        m_Spare.resize(count);
        for (size_t i = 0; i < count; ++i)
            m_Ranks[i] = uint32_t(i);
    }
    uint32_t histogram[4][256];
    std::memset(histogram, 0, sizeof(histogram));
    bool sorted = true;
    // One scan fills the histograms for all four passes, since a pass reorders the keys but does
    // not change how often a byte occurs. It also notices keys already in order under the current
    // ranks, which need no pass.
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[m_Ranks[i]];
        for (int b = 0; b < 4; ++b)
            ++histogram[b][(key >> (8 * b)) & 0xFF];
        if (i > 0 && sorted)
        {
            const uint32_t previous = keys[m_Ranks[i - 1]];
            sorted = signedKeys ? int32_t(previous) <= int32_t(key) : previous <= key;
        }
    }
    if (sorted)
        return m_Ranks.data();
    uint32_t negatives = 0;
    if (signedKeys)
        for (int bucket = 128; bucket < 256; ++bucket)
            negatives += histogram[3][bucket];
    for (int b = 0; b < 4; ++b)
    {
        const uint32_t* counts = histogram[b];
        const uint32_t firstByte = (keys[m_Ranks[0]] >> (8 * b)) & 0xFF;
        if (counts[firstByte] == count)
            continue;  // every key has this byte: the pass would change nothing
        uint32_t offsets[256];
        // In the top byte, buckets 128 to 255 hold the negative keys and must come first. For the
        // keys 5 and -1, negatives is 1, so bucket 0 starts at slot 1 and bucket 128 at slot 0,
        // which puts -1 before 5.
        if (signedKeys && b == 3)
        {
            offsets[0] = negatives;
            for (int i = 1; i < 128; ++i)
                offsets[i] = offsets[i - 1] + counts[i - 1];
            offsets[128] = 0;
            for (int i = 129; i < 256; ++i)
                offsets[i] = offsets[i - 1] + counts[i - 1];
        }
        else
        {
            offsets[0] = 0;
            for (int i = 1; i < 256; ++i)
                offsets[i] = offsets[i - 1] + counts[i - 1];
        }
        // Going through the ranks in their current order keeps equal bytes in that order; the
        // later passes and carried-over ranks depend on this stability.
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t rank = m_Ranks[i];
            m_Spare[offsets[(keys[rank] >> (8 * b)) & 0xFF]++] = rank;
        }
        m_Ranks.swap(m_Spare);
    }
    return m_Ranks.data();
}

namespace
{
// Cannot clash with a real link: its top two bits are 3, while edge numbers end at 2.
const uint32_t kNoLink = 0xFFFFFFFFu;

// Per triangle its corners A, B, C and a link per edge (0: AB, 1: AC, 2: BC): the neighbour's
// index in the low 30 bits and the neighbour's own edge number in the top 2.
struct TriangleAdjacency
{
    std::vector<uint32_t> corners;  // 3 per triangle
    std::vector<uint32_t> links;    // 3 per triangle

    // Matches the edge in either direction and gives 255 when the triangle does not have it.
    static int EdgeNumber(const uint32_t* c, uint32_t v0, uint32_t v1)
    {
        const uint32_t edges[3][2] = {{c[0], c[1]}, {c[0], c[2]}, {c[1], c[2]}};
        for (int e = 0; e < 3; ++e)
            if ((edges[e][0] == v0 && edges[e][1] == v1) || (edges[e][0] == v1 && edges[e][1] == v0))
                return e;
        return 255;
    }

    // Writes each edge as a (smaller, larger) vertex pair, so that two triangles running along it
    // in opposite directions give the same key. After a false return the links may be partly
    // filled and must not be used.
    bool Build(const uint32_t* triangles, size_t count)
    {
        corners.assign(triangles, triangles + count * 3);
        links.assign(count * 3, kNoLink);
        std::vector<uint32_t> smaller(count * 3), larger(count * 3), owner(count * 3);
        for (size_t t = 0; t < count; ++t)
        {
            const uint32_t* c = &corners[t * 3];
            const uint32_t pairs[3][2] = {{c[0], c[1]}, {c[0], c[2]}, {c[1], c[2]}};
            for (int e = 0; e < 3; ++e)
            {
                smaller[t * 3 + e] = std::min(pairs[e][0], pairs[e][1]);
                larger[t * 3 + e] = std::max(pairs[e][0], pairs[e][1]);
                owner[t * 3 + e] = uint32_t(t);
            }
        }
        RadixSorter sorter;
        // The least significant field goes first. The last sort leaves the edges ordered by larger
        // vertex, then smaller vertex, then triangle, so the copies of one edge form a single run.
        sorter.Sort(owner.data(), owner.size(), true);
        sorter.Sort(smaller.data(), smaller.size(), true);
        const uint32_t* order = sorter.Sort(larger.data(), larger.size(), true);
        size_t run = 0;
        while (run < owner.size())
        {
            size_t end = run + 1;
            while (end < owner.size() && smaller[order[end]] == smaller[order[run]] &&
                   larger[order[end]] == larger[order[run]])
                ++end;
            if (end - run > 2)
                return false;  // an edge of three or more triangles
            if (end - run == 2)
            {
                const uint32_t t0 = owner[order[run]], t1 = owner[order[run + 1]];
                const uint32_t v0 = smaller[order[run]], v1 = larger[order[run]];
                const int e0 = EdgeNumber(&corners[t0 * 3], v0, v1), e1 = EdgeNumber(&corners[t1 * 3], v0, v1);
                if (e0 == 255 || e1 == 255)
                    return false;
                // Both sides are linked, so a strip can cross the edge from either triangle.
                // Triangle numbers must stay below 2^30 to leave the top bits free.
                links[t0 * 3 + e0] = t1 | (uint32_t(e1) << 30);
                links[t1 * 3 + e1] = t0 | (uint32_t(e0) << 30);
            }
            run = end;
        }
        return true;
    }

    uint32_t Link(uint32_t t, uint32_t v0, uint32_t v1) const
    {
        const int e = EdgeNumber(&corners[t * 3], v0, v1);
        return e == 255 ? kNoLink : links[t * 3 + e];
    }

    // True when the triangle holds v0 -> v1 as one of its edges in winding order (AB, BC, CA).
    bool HasDirectedEdge(uint32_t t, uint32_t v0, uint32_t v1) const
    {
        const uint32_t* c = &corners[t * 3];
        return (c[0] == v0 && c[1] == v1) || (c[1] == v0 && c[2] == v1) || (c[2] == v0 && c[0] == v1);
    }

    // For a triangle with repeated corners there may be no third vertex; its last corner is
    // returned then, so the strip still gets an entry.
    uint32_t Opposite(uint32_t t, uint32_t a, uint32_t b) const
    {
        const uint32_t* c = &corners[t * 3];
        for (int k = 0; k < 3; ++k)
            if (c[k] != a && c[k] != b)
                return c[k];
        return c[2];
    }
};

// Each triangle ends up in exactly one strip: Compute skips those in m_Used, and ComputeBestStrip
// marks the winning strip's triangles there.
class TriangleStripBuilder
{
public:
    explicit TriangleStripBuilder(const TriangleAdjacency& adjacency)
        : m_Adjacency(adjacency), m_Used(adjacency.corners.size() / 3, 0), m_TryStamp(m_Used.size(), 0),
          m_Strip(m_Used.size() + 5), m_Faces(m_Used.size() + 2)
    {
    }

    // Triangles with few neighbours start first, as they are the easiest to leave stranded once
    // the strips around them have taken their links.
    void Compute(std::vector<uint32_t>& joined)
    {
        const size_t count = m_Used.size();
        std::vector<uint32_t> connectivity(count);
        for (size_t t = 0; t < count; ++t)
            for (int e = 0; e < 3; ++e)
                connectivity[t] += m_Adjacency.links[t * 3 + e] != kNoLink;
        RadixSorter sorter;
        const uint32_t* order = sorter.Sort(connectivity.data(), count, true);
        std::vector<uint32_t> starts(order, order + count);
        for (uint32_t t : starts)
            if (!m_Used[t])
                ComputeBestStrip(t);
        ConnectAllStrips(joined);
    }

private:
    // Grows a strip from edge (a, b) of triangle t; returns the entries written at `strip`.
    // A triangle is used for the current try when an earlier strip took it or this try reached it;
    // stamping avoids copying the used flags for every try.
    bool IsUsed(uint32_t t) const { return m_Used[t] || m_TryStamp[t] == m_Try; }

    // Parity is 0 when the current triangle is wound a, b, d and 1 when it is wound b, a, d. A
    // neighbour of the same winding runs along the shared edge the other way, so it must hold d ->
    // b for parity 0 and b -> d for parity 1. The parity flips with every step, as the winding in
    // a strip does.
    size_t TrackStrip(uint32_t t, uint32_t a, uint32_t b, uint32_t* strip, uint32_t* faces, int parity)
    {
        strip[0] = a;
        strip[1] = b;
        size_t length = 2, faceCount = 0;
        for (;;)
        {
            const uint32_t d = m_Adjacency.Opposite(t, a, b);
            strip[length++] = d;
            faces[faceCount++] = t;
            m_TryStamp[t] = m_Try;
            const uint32_t link = m_Adjacency.Link(t, b, d);
            if (link == kNoLink)
                break;
            const uint32_t neighbour = link & 0x3FFFFFFFu;
            const bool continues = !IsUsed(neighbour) && (parity == 0 ? m_Adjacency.HasDirectedEdge(neighbour, d, b)
                                                                    : m_Adjacency.HasDirectedEdge(neighbour, b, d));
            if (!continues)
                break;
            parity ^= 1;
            a = b;
            b = d;
            t = neighbour;
        }
        return length;
    }

    void ComputeBestStrip(uint32_t start)
    {
        const uint32_t* c = &m_Adjacency.corners[start * 3];
        // Each edge is given in winding order, CA rather than AC, so that the first triangle fits
        // parity 0.
        const uint32_t edges[3][2] = {{c[0], c[1]}, {c[2], c[0]}, {c[1], c[2]}};
        std::vector<uint32_t> bestStrip, bestFaces;
        size_t bestLength = 0, bestFirst = 0;
        for (const auto& edge : edges)
        {
            ++m_Try;
            std::vector<uint32_t>& strip = m_Strip;
            std::vector<uint32_t>& faces = m_Faces;
            const size_t first = TrackStrip(start, edge[0], edge[1], strip.data(), faces.data(), 0);
            // After the reversal the start triangle is the last one of the first half. The second
            // call writes its three vertices again over the same places and grows on from its
            // other side, hence length = first + second - 3.
            std::reverse(strip.begin(), strip.begin() + long(first));
            std::reverse(faces.begin(), faces.begin() + long(first - 2));
            const size_t second =
                TrackStrip(start, strip[first - 3], strip[first - 2], strip.data() + first - 3, faces.data() + first - 3, 1);
            const size_t length = first + second - 3;
            if (length > bestLength)
            {
                bestLength = length;
                bestFirst = first;
                bestStrip.assign(strip.begin(), strip.begin() + long(length));
                bestFaces.assign(faces.begin(), faces.begin() + long(length - 2));
            }
        }
        for (uint32_t face : bestFaces)
            m_Used[face] = 1;
        // The start triangle now sits at index first - 3, which must be odd because its vertices
        // were reversed. When first is odd, a strip of one or two triangles is mended by swapping
        // its middle vertices. A longer one is turned round, which moves the triangle to length -
        // first. With length 8 and first 5 that is 3, still odd, so a doubled front vertex shifts
        // it to 4.
        if (bestFirst & 1)
        {
            if (bestLength == 3 || bestLength == 4)
                std::swap(bestStrip[1], bestStrip[2]);
            else
            {
                std::reverse(bestStrip.begin(), bestStrip.end());
                if ((bestLength - bestFirst) & 1)
                    bestStrip.insert(bestStrip.begin(), bestStrip.front());
            }
        }
        m_Strips.push_back(std::move(bestStrip));
    }

    // Repeating the last index and the next strip's first one makes only degenerate triangles
    // between strips. Each strip must start at an even position to keep its winding: after 4
    // indices it starts at 6, while after 3 it would start at 5, so one more index is added or a
    // doubled first one is left out.
    void ConnectAllStrips(std::vector<uint32_t>& joined)
    {
        joined.clear();
        for (size_t s = 0; s < m_Strips.size(); ++s)
        {
            const std::vector<uint32_t>& strip = m_Strips[s];
            size_t from = 0;
            if (s > 0)
            {
                const bool odd = joined.size() & 1;
                joined.push_back(joined.back());
                joined.push_back(strip[0]);
                if (odd)
                {
                    if (strip.size() > 1 && strip[0] == strip[1])
                        from = 1;
                    else
                        joined.push_back(strip[0]);
                }
            }
            joined.insert(joined.end(), strip.begin() + long(from), strip.end());
        }
    }

    // Held by reference, so the adjacency must outlive the builder.
    const TriangleAdjacency& m_Adjacency;
    std::vector<uint8_t> m_Used;       // taken by a finished strip
    std::vector<uint32_t> m_TryStamp;  // the try that last reached each triangle
    // Raised before each try, so the initial stamp 0 never matches a running one.
    uint32_t m_Try = 0;
    std::vector<uint32_t> m_Strip, m_Faces;  // scratch of the current try
    std::vector<std::vector<uint32_t>> m_Strips;
};
} // namespace

bool Stripify(const uint32_t* triangles, size_t indexCount, std::vector<uint32_t>& strip)
{
    strip.clear();
    const size_t count = indexCount / 3;
    if (count == 0)
        return false;
    TriangleAdjacency adjacency;
    if (!adjacency.Build(triangles, count))
        return false;
    TriangleStripBuilder builder(adjacency);
    std::vector<uint32_t> joined;
    builder.Compute(joined);
    strip.reserve(joined.size());
    strip.assign(joined.begin(), joined.end());
    return true;
}
