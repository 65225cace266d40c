// A surface material of one scene, addressed by shapes through its 16-bit index (0 = scene default).
// Supports: friction, restitution, combine modes, the anisotropy fields (stored) and the no-friction flag.
#pragma once

#include "Platform/PhysicsKit/NxTypes.h"

enum NxMaterialFlag
{
    NX_MF_ANISOTROPIC = 1,
    NX_MF_DISABLE_FRICTION = 16
};

struct NxMaterialDesc
{
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;       // 0..1
    float dynamicFrictionV = 0.0f;  // along the anisotropy direction (stored)
    float staticFrictionV = 0.0f;
    Vector3f dirOfAnisotropy = Vector3f(1.0f, 0.0f, 0.0f);
    uint32_t flags = 0;
    int frictionCombineMode = NX_CM_AVERAGE;
    int restitutionCombineMode = NX_CM_AVERAGE;

    void setToDefault() { *this = NxMaterialDesc(); }
    bool isValid() const;
};

class NxScene;

class NxMaterial
{
public:
    NxMaterialIndex getMaterialIndex() const { return m_Index; }
    NxScene& getScene() const { return *m_Scene; }

    void loadFromDesc(const NxMaterialDesc& desc);
    void saveToDesc(NxMaterialDesc& desc) const { desc = m_Desc; }

    float getDynamicFriction() const { return m_Desc.dynamicFriction; }
    float getStaticFriction() const { return m_Desc.staticFriction; }
    float getRestitution() const { return m_Desc.restitution; }
    uint32_t getFlags() const { return m_Desc.flags; }
    void setFlags(uint32_t flags) { m_Desc.flags = flags; }
    void setDirOfAnisotropy(const Vector3f& direction) { m_Desc.dirOfAnisotropy = direction; }

    // Friction used for a contact with `other`, after the combine modes.
    float combinedFriction(const NxMaterial& other) const;
    float combinedRestitution(const NxMaterial& other) const;

private:
    friend class NxScene;
    NxMaterial(NxScene& scene, NxMaterialIndex index, const NxMaterialDesc& desc);

    NxScene* m_Scene;
    NxMaterialIndex m_Index;
    NxMaterialDesc m_Desc;
};
