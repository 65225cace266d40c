/*
 * Strips of 16- or 32-bit indices become triangle lists through one shared walk, WalkStrip, which
 * hands each triangle it keeps to a callable. Counting and writing differ only in that callable,
 * so a count matches what is then written, and Destripify can reserve the exact room before it
 * appends.
 */
#include "Runtime/Filters/TriangleStripConversion.h"

namespace
{
template<class Index, class Emit>
void WalkStrip(const Index* strip, size_t count, Emit emit)
{
    // Adding to i instead of subtracting from the unsigned count keeps strips of 0 or 1 indices
    // from wrapping round.
    for (size_t i = 0; i + 2 < count; ++i)
    {
        const Index a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || a == c || b == c)
            continue;
        // Dropped triangles still take up a position: in 0 1 2 2 3 4 the last triangle sits at i =
        // 3 and is emitted as 3 2 4.
        if (i & 1)
            emit(b, a, c);
        else
            emit(a, b, c);
    }
}

template<class Index>
size_t CountImpl(const Index* strip, size_t count)
{
    size_t triangles = 0;
    WalkStrip(strip, count, [&](Index, Index, Index) { ++triangles; });
    return triangles;
}

template<class Index>
void AppendImpl(const Index* strip, size_t count, std::vector<uint32_t>& out)
{
    WalkStrip(strip, count, [&](Index a, Index b, Index c) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
    });
}
} // namespace

size_t CountStripTriangles(const uint16_t* strip, size_t count)
{
    return CountImpl(strip, count);
}

size_t CountStripTriangles(const uint32_t* strip, size_t count)
{
    return CountImpl(strip, count);
}

size_t StripToTriangles(const uint16_t* strip, size_t count, uint16_t* destination)
{
    size_t written = 0;
    WalkStrip(strip, count, [&](uint16_t a, uint16_t b, uint16_t c) {
        destination[written++] = a;
        destination[written++] = b;
        destination[written++] = c;
    });
    return written;
}

void StripToTriangles(const uint16_t* strip, size_t count, std::vector<uint32_t>& out)
{
    AppendImpl(strip, count, out);
}

void StripToTriangles(const uint32_t* strip, size_t count, std::vector<uint32_t>& out)
{
    AppendImpl(strip, count, out);
}

void Destripify(const uint32_t* strip, size_t count, std::vector<uint32_t>& out)
{
    out.reserve(out.size() + 3 * CountStripTriangles(strip, count));
    StripToTriangles(strip, count, out);
}
