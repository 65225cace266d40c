/*
 * Stores validated surface settings and combines those of two touching materials into one friction
 * and one restitution value. Each material may name its own combine mode; the numerically larger
 * one is used, so the result does not depend on which material is asked.
 */
#include "Platform/PhysicsKit/NxMaterial.h"

#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/NxScene.h"

#include <algorithm>

namespace
{
float Combine(int mode, float a, float b)
{
    // Average is the default branch: frictions of 0.2 and 0.6 give 0.4, where multiplying them
    // would give 0.12.
    switch (mode)
    {
        case NX_CM_MIN: return std::min(a, b);
        case NX_CM_MULTIPLY: return a * b;
        case NX_CM_MAX: return std::max(a, b);
        default: return (a + b) * 0.5f;
    }
}
}

bool NxMaterialDesc::isValid() const
{
    if (!std::isfinite(dynamicFriction) || !std::isfinite(staticFriction) || !std::isfinite(restitution))
        return false;
    // Friction has no upper bound, but a restitution above 1 would return more speed than the
    // impact brought.
    if (dynamicFriction < 0.0f || staticFriction < 0.0f || restitution < 0.0f || restitution > 1.0f)
        return false;
    if (dynamicFrictionV < 0.0f || staticFrictionV < 0.0f)
        return false;
    // The range test relies on the four combine modes being numbered from average to max.
    return frictionCombineMode >= NX_CM_AVERAGE && frictionCombineMode <= NX_CM_MAX &&
           restitutionCombineMode >= NX_CM_AVERAGE && restitutionCombineMode <= NX_CM_MAX;
}

NxMaterial::NxMaterial(NxScene& scene, NxMaterialIndex index, const NxMaterialDesc& desc)
    : m_Scene(&scene), m_Index(index), m_Desc(desc)
{
}

void NxMaterial::loadFromDesc(const NxMaterialDesc& desc)
{
    // A refused description is reported and the material keeps its previous settings.
    if (!desc.isValid())
    {
        KIT_ERROR(&m_Scene->getPhysicsSDK(), "NxMaterial::loadFromDesc: invalid material description (negative or non-finite friction, or restitution outside 0..1)");
        return;
    }
    m_Desc = desc;
}

float NxMaterial::combinedFriction(const NxMaterial& other) const
{
    // The flag on either material is enough to remove friction from the pair, ahead of any combine
    // mode.
    if ((m_Desc.flags | other.m_Desc.flags) & NX_MF_DISABLE_FRICTION)
        return 0.0f;
    int mode = std::max(m_Desc.frictionCombineMode, other.m_Desc.frictionCombineMode);
    // Bullet has one friction coefficient per contact: the dynamic one drives sliding, which is what shows.
    return Combine(mode, m_Desc.dynamicFriction, other.m_Desc.dynamicFriction);
}

float NxMaterial::combinedRestitution(const NxMaterial& other) const
{
    // The restitution mode is chosen apart from the friction mode, so one pair may average
    // friction and take the larger restitution.
    int mode = std::max(m_Desc.restitutionCombineMode, other.m_Desc.restitutionCombineMode);
    return Combine(mode, m_Desc.restitution, other.m_Desc.restitution);
}
