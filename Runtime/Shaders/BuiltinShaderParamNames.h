// The graphics device's name tables of built-in shader parameters (vectors, matrices, texture
// environments): property names that resolve to device storage instead of a property sheet.
#pragma once

namespace BuiltinShaderParamNames
{
enum Kind
{
    kVector = 0,
    kMatrix = 1,
    kTexEnv = 2,
    kKindCount = 3
};

constexpr int kVectorCount = 118;
constexpr int kMatrixCount = 15;
constexpr int kTexEnvCount = 14;

// Index of the name in the table of that kind (main names and aliases), or -1.
int Find(Kind kind, const char* name);
// The main name at that index, or null when the index is out of range.
const char* GetName(Kind kind, int index);
} // namespace BuiltinShaderParamNames
