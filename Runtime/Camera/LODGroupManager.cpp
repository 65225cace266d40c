/*
 * Turns each group's screen-relative heights into world distances once, so that a culling pass
 * only has to compare numbers to pick levels. Records, masks and fades sit in three parallel
 * arrays under one index, with index 0 reserved, and a removal moves the last entry into the hole
 * and renumbers its client. ComputeLODMasks refills masks and fades for one set of culling
 * parameters; GetLODFade then reads that result, so it has to follow the ComputeLODMasks call of
 * the same pass.
 */
#include "Runtime/Camera/LODGroupManager.h"

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
std::unique_ptr<LODGroupManager> g_LODGroupManager;
}

LODGroupManager::LODGroupManager()
{
    // Record 0 stands for "no group": never selected, so its mask stays 0.
    Record none;
    std::memset(static_cast<void*>(&none), 0, sizeof(none));
    m_Records.push_back(none);
    m_SelectionMasks.push_back(0);
    m_SelectionFades.push_back(0.0f);
}

int LODGroupManager::AddLODGroup(Client& group, const LODGroupDescription& lods, const Vector3f& worldPoint,
                                 float worldSize)
{
    // The three arrays grow together, so one index is valid in all of them.
    const int index = static_cast<int>(m_Records.size());
    Record record;
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    m_Records.push_back(record);
    m_SelectionMasks.push_back(0);
    m_SelectionFades.push_back(0.0f);
    // The client learns its index while the record is still blank; UpdateLODGroup fills it right
    // after.
    group.SetManagerIndex(index);
    UpdateLODGroup(index, group, lods, worldPoint, worldSize);
    m_Records[index].reserved = 0;
    return index;
}

void LODGroupManager::UpdateLODGroup(int index, Client& group, const LODGroupDescription& lods,
                                     const Vector3f& worldPoint, float worldSize)
{
    MIREL_ASSERT(index > 0 && index < static_cast<int>(m_Records.size()));
    Record& record = m_Records[index];
    record.worldReferencePoint = worldPoint;
    record.group = &group;
    const int count = lods.levelCount < kMaximumLODLevels ? lods.levelCount : kMaximumLODLevels;
    record.levelCount = count;
    float largest = 0.0f;
    for (int i = 0; i < kMaximumLODLevels; ++i)
    {
        if (i < count)
        {
            // A height of 0 divides to infinity: that level, once reached, is kept at any distance.
            const float height = lods.screenRelativeHeights[i];
            // Solves height = size / distance for the distance. With world size 6, heights 0.6,
            // 0.3 and 0.1 give 10, 20 and 60, and the cull distance below becomes 60 * 60 = 3600.
            record.distances[i] = height != 0.0f ? worldSize / height : std::numeric_limits<float>::infinity();
            if (record.distances[i] > largest)
                largest = record.distances[i];
        }
        else
            record.distances[i] = 0.0f;
    }
    record.cullDistanceSqr = largest * largest;
    const float transition = lods.screenRelativeTransitionHeight;
    if (transition > 0.00001f && count > 0)
    {
        const float h0 = lods.screenRelativeHeights[0];
        // The band's width in world units is measured at the first level and used for all levels.
        // World size 6, first height 0.6 and transition 0.1 give 6 / 0.5 - 6 / 0.6 = 12 - 10 = 2.
        record.fadeDistance = worldSize / (h0 - transition) - worldSize / h0;
    }
    else
        record.fadeDistance = 0.0f;
}

void LODGroupManager::UpdateLODGroupPosition(int index, const Vector3f& worldPoint)
{
    if (index > 0 && index < static_cast<int>(m_Records.size()))
        m_Records[index].worldReferencePoint = worldPoint;
}

void LODGroupManager::RemoveLODGroup(int index)
{
    const int last = static_cast<int>(m_Records.size()) - 1;
    if (index <= 0 || index > last)
    {
        ErrorString("LODGroupManager::RemoveLODGroup: the group is not registered");
        return;
    }
    // Read before the slot is overwritten, so that the right client is told -1 at the end.
    Client* removed = m_Records[index].group;
    if (index != last)
    {
        // With records 0 to 4, removing 2 copies record 4 into slot 2 and tells its client the new
        // index 2. Mask and fade move along, so the last selection still matches its group.
        m_Records[index] = m_Records[last];
        m_SelectionMasks[index] = m_SelectionMasks[last];
        m_SelectionFades[index] = m_SelectionFades[last];
        if (m_Records[index].group != nullptr)
            m_Records[index].group->SetManagerIndex(index);
    }
    m_Records.pop_back();
    m_SelectionMasks.pop_back();
    m_SelectionFades.pop_back();
    if (removed != nullptr)
        removed->SetManagerIndex(-1);
}

float LODGroupManager::CalculateLODFrustumSize(const CullingParameters& parameters)
{
    if (parameters.isOrthographic)
        return 2.0f * parameters.orthoSize;
    // Degrees times pi / 360 is half the angle in radians, so this is the view height at distance
    // 1: 90 degrees gives 2 * tan(45) = 2.
    return 2.0f * std::tan(parameters.lodFieldOfView * 3.14159265358979f / 360.0f);
}

const uint8_t* LODGroupManager::ComputeLODMasks(const CullingParameters& parameters)
{
    // The bias divides the measured size: at 2, groups seem half as far away and each level holds
    // for twice the distance.
    const float frustumSize = CalculateLODFrustumSize(parameters) / m_LODBias;
    const int firstLevel = m_MaximumLODLevel;
    const int bitLimit = parameters.isOrthographic ? 32 : kMaximumLODLevels;
    // The range test keeps the shift defined; the bit must match the level at which the selection
    // loops start.
    const uint32_t firstBit = firstLevel >= 0 && firstLevel < bitLimit ? 1u << firstLevel : 0u;
    for (size_t r = 1; r < m_Records.size(); ++r)
    {
        if (parameters.isOrthographic)
            SelectLODOrthographic(m_Records[r], frustumSize, firstLevel, firstBit, m_SelectionMasks[r],
                                  m_SelectionFades[r]);
        else
            SelectLODPerspective(m_Records[r], parameters.lodPosition, frustumSize, firstLevel, firstBit,
                                 m_SelectionMasks[r], m_SelectionFades[r]);
    }
    // Points into the manager's own array: the next call overwrites it, and adding or removing a
    // group can invalidate it.
    return m_SelectionMasks.data();
}

void LODGroupManager::SelectLODPerspective(const Record& record, const Vector3f& referencePosition, float frustumSize,
                                           int firstLevel, uint32_t firstBit, uint8_t& mask, float& fade) const
{
    mask = 0;
    fade = 0.0f;
    // The distance measured in view heights at that distance, squared: the group's screen-relative
    // height is its size over this.
    const float relativeSqr = frustumSize * frustumSize * SqrMagnitude(record.worldReferencePoint - referencePosition);
    // Beyond the largest level distance no level can match, so the mask stays 0.
    if (record.cullDistanceSqr < relativeSqr)
        return;
    uint32_t bit = firstBit;
    for (int i = firstLevel < 0 ? 0 : firstLevel; i < record.levelCount; ++i, bit <<= 1)
    {
        if (relativeSqr < record.distances[i] * record.distances[i])
        {
            if (record.fadeDistance != 0.0f)
            {
                // With distances 10, 20 and 60, a fade distance of 2 and a relative distance of 9,
                // the rest is 1: mask 0b11 and fade 0.5. At 15 the second level has 5 left, giving
                // mask 0b10 and fade 1.
                const float rest = record.distances[i] - std::sqrt(relativeSqr);
                if (record.fadeDistance > rest)
                {
                    // In the last level the second bit names a level without renderers, so the
                    // group fades out to nothing; for level 7 the cast drops that bit.
                    mask = static_cast<uint8_t>(bit | (bit << 1));
                    fade = rest / record.fadeDistance;
                    return;
                }
            }
            mask = static_cast<uint8_t>(bit);
            fade = 1.0f;
            return;
        }
    }
}

void LODGroupManager::SelectLODOrthographic(const Record& record, float frustumSize, int firstLevel, uint32_t firstBit,
                                            uint8_t& mask, float& fade) const
{
    mask = 0;
    fade = 0.0f;
    uint32_t bit = firstBit;
    for (int i = firstLevel < 0 ? 0 : firstLevel; i < record.levelCount; ++i, bit <<= 1)
    {
        // The view height stands in for the distance, so position plays no part. World size 6 at
        // height 0.6 gives 10: the level is used while the view is less than 10 units tall.
        if (frustumSize < record.distances[i])
        {
            const float rest = record.distances[i] - frustumSize;
            // The rest is above 0 here, so a fade distance of 0 never starts a cross-fade.
            if (record.fadeDistance > rest)
            {
                mask = static_cast<uint8_t>(bit | (bit << 1));
                fade = rest / record.fadeDistance;
            }
            else
            {
                mask = static_cast<uint8_t>(bit);
                fade = 1.0f;
            }
            return;
        }
    }
}

float LODGroupManager::GetLODFade(uint32_t groupIndex, uint32_t nodeMask) const
{
    if (nodeMask == 0 || groupIndex >= m_SelectionMasks.size())
        return 0.999f;
    const uint32_t selected = m_SelectionMasks[groupIndex];
    // True when the node is in every selected level, and also when nothing is selected: there is
    // nothing to blend.
    if ((selected & nodeMask) == selected)
        return 0.999f;
    uint32_t highest = 0x80u;
    while (highest != 0 && (selected & highest) == 0)
        highest >>= 1;
    // During a cross-fade two adjacent levels are selected and the nearer (lower) one is primary.
    const uint32_t primary = (selected & ~highest) == 0 ? highest : highest >> 1;
    float fade = m_SelectionFades[groupIndex];
    // The two sides add up to 1. With mask 0b11 and fade 0.25, a level 0 node gets 0.25 and a
    // level 1 node 0.75.
    if ((nodeMask & primary) == 0)
        fade = 1.0f - fade;
    if (fade < 0.0f)
        return 0.0f;
    return fade < 0.999f ? fade : 0.999f;
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return g_LODGroupManager.get();
}

LODGroupManager& GetLODGroupManager()
{
    MIREL_ASSERT(g_LODGroupManager != nullptr);
    return *g_LODGroupManager;
}

void CreateLODGroupManager()
{
    // A repeated call keeps the existing manager and its records.
    if (!g_LODGroupManager)
        g_LODGroupManager.reset(new LODGroupManager());
}

void DestroyLODGroupManager()
{
    // Groups may outlive the manager, which is why LODGroup tests the pointer before it uses the
    // manager.
    g_LODGroupManager.reset();
}
