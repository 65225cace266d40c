// Triangle strips to triangle lists: a strip of n indices holds the triangles (s[i], s[i+1],
// s[i+2]); odd ones are written (s[i+1], s[i], s[i+2]) to keep one winding, and degenerate ones
// (two equal indices) are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

size_t CountStripTriangles(const uint16_t* strip, size_t count);
size_t CountStripTriangles(const uint32_t* strip, size_t count);
// Writes into a buffer of 3 x CountStripTriangles entries; returns the indices written.
size_t StripToTriangles(const uint16_t* strip, size_t count, uint16_t* destination);
void StripToTriangles(const uint16_t* strip, size_t count, std::vector<uint32_t>& out);
void StripToTriangles(const uint32_t* strip, size_t count, std::vector<uint32_t>& out);
// Appends the strip's triangles to the list.
void Destripify(const uint32_t* strip, size_t count, std::vector<uint32_t>& out);
