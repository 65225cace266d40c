// The compact per-group LOD records (world reference point, level distances in world units) and the
// per-pass selection of which levels each group draws and how far its cross-fade has gone.
#pragma once

#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

class LODGroup;
struct CullingParameters;

enum { kMaximumLODLevels = 8 };

// What the manager needs of a group to precompute its record.
struct LODGroupDescription
{
    const float* screenRelativeHeights; // per level, descending
    int levelCount;                     // at most kMaximumLODLevels
    float screenRelativeTransitionHeight; // width of the cross-fade band; 0 = none
};

class LODGroupManager
{
public:
    // Told when its record moved (by a removal), so that it can renumber its renderers' nodes.
    class Client
    {
    public:
        virtual ~Client() {}
        virtual void SetManagerIndex(int index) = 0;
    };

    struct Record
    {
        Vector3f worldReferencePoint;
        float cullDistanceSqr; // beyond it nothing is drawn (perspective cameras)
        float distances[kMaximumLODLevels];
        int levelCount;
        float fadeDistance;    // 0 = no cross-fade
        Client* group;         // not owned; null in the reserved record 0
        uint32_t reserved;
    };

    LODGroupManager();

    // Appends a record and tells the client its index (1 or more).
    int AddLODGroup(Client& group, const LODGroupDescription& lods, const Vector3f& worldPoint, float worldSize);
    void UpdateLODGroup(int index, Client& group, const LODGroupDescription& lods, const Vector3f& worldPoint,
                        float worldSize);
    void UpdateLODGroupPosition(int index, const Vector3f& worldPoint);
    // Moves the last record into the hole; the removed client gets -1.
    void RemoveLODGroup(int index);

    // One pass's selection: mask and fade per record; the mask array, indexed by group index.
    const uint8_t* ComputeLODMasks(const CullingParameters& parameters);
    // The cross-fade value of a renderer with node mask nodeMask in group groupIndex.
    float GetLODFade(uint32_t groupIndex, uint32_t nodeMask) const;
    static float CalculateLODFrustumSize(const CullingParameters& parameters);

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }

    size_t GetRecordCount() const { return m_Records.size(); }
    const Record& GetRecord(int index) const { return m_Records[index]; }
    uint8_t GetSelectedMask(int index) const { return m_SelectionMasks[index]; }
    float GetSelectedFade(int index) const { return m_SelectionFades[index]; }

private:
    void SelectLODPerspective(const Record& record, const Vector3f& referencePosition, float frustumSize, int firstLevel,
                              uint32_t firstBit, uint8_t& mask, float& fade) const;
    void SelectLODOrthographic(const Record& record, float frustumSize, int firstLevel, uint32_t firstBit, uint8_t& mask,
                               float& fade) const;

    dynamic_array<uint8_t> m_SelectionMasks;
    dynamic_array<float> m_SelectionFades;
    dynamic_array<Record> m_Records;
    float m_LODBias = 1.0f;
    int m_MaximumLODLevel = 0; // levels below it are never selected
};

// The process's manager (created with the LODGroup class); null before.
LODGroupManager* GetLODGroupManagerPtr();
LODGroupManager& GetLODGroupManager();
void CreateLODGroupManager();
void DestroyLODGroupManager();
