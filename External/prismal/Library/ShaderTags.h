// Tag names and values of shaders interned into one process-wide map of IDs, compared without
// regard to ASCII case, so that tags compare as integers. Thread-safe.
#pragma once

namespace Prismal
{
// The ID of the name; a new name gets the number of names already held.
int GetShaderTagID(const char* name);
// The name as first seen, or "<unknown tag>".
const char* GetShaderTagName(int id);
// Empties the map at shutdown.
void CleanupShaderTags();
} // namespace Prismal
