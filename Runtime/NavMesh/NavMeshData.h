// What the navigation manager needs of a navigation mesh: its Detour mesh and its height-mesh
// entries. No asset class provides it in this engine, so scenes load none; tests build one.
#pragma once

#include <vector>

class dtNavMesh;

// An object that answers height queries for a part of the mesh (none is installed here).
struct HeightMeshEntry
{
    int objectInstanceID = 0;
};

class NavMeshData
{
public:
    virtual ~NavMeshData() = default;
    virtual dtNavMesh* GetDetourNavMesh() const = 0;
    virtual const std::vector<HeightMeshEntry>& GetHeightMeshEntries() const = 0;
};

// Answers heights for height-mesh entries; the engine installs none, so the query finds it null.
class IHeightSource
{
public:
    virtual ~IHeightSource() = default;
    // The highest height of the entry's object under the point, below maxHeight; false for none.
    virtual bool GetHeight(const HeightMeshEntry& entry, const float* position, float maxHeight, float& height) const = 0;
};

IHeightSource* GetHeightSource();
void SetHeightSource(IHeightSource* source);
