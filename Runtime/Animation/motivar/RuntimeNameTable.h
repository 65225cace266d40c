// The runtime's fixed table of 102 names and their ids (CRC-32 of the name): ports of the
// evaluation vocabulary, transform channels (entries 92-101) and special curves ("GravityWeight",
// entry 43), so that run-time code never hashes these names.
#pragma once

#include <cstdint>

namespace motivar
{
struct RuntimeName
{
    uint32_t id = 0;
    const char* name = nullptr;
};

enum { kRuntimeNameCount = 102, kGravityWeightName = 43, kPositionXName = 92 };

// Built once, thread-safely, on first use.
const RuntimeName* GetRuntimeNameTable();
// index 0..101 (not checked).
uint32_t GetRuntimeNameId(int index);
// The id of any name (the standard CRC-32 of its characters).
uint32_t ComputeNameId(const char* name);
} // namespace motivar
