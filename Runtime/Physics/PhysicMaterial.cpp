/*
 * Mirrors the friction and bounce fields into one kit material. AwakeFromLoad creates it once a
 * scene exists, or reloads it in place, then applies the anisotropy and, for the manager's default
 * material, copies the result over index 0. Plain writes to the fields stay on the asset until
 * such a call. The scene rebuild releases the kit material and hands back a new one through
 * AdoptKitMaterial.
 */
#include "Runtime/Physics/PhysicMaterial.h"

#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Physics/PhysicsManager.h"

PhysicMaterial::PhysicMaterial(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), dynamicFriction(0.0f), staticFriction(0.0f), bounciness(0.0f), frictionCombine(0),
      bounceCombine(0), frictionDirection2(0.0f, 0.0f, 0.0f), dynamicFriction2(0.0f), staticFriction2(0.0f),
      m_MaterialIndex(-1), m_KitMaterial(nullptr)
{
}

PhysicMaterial::~PhysicMaterial()
{
    ReleaseKitMaterial();
}

void PhysicMaterial::PostInitializeClass()
{
    AddTransferNameConversion("PhysicMaterial", "bouncyness", "bounciness");
}

// Changes the fields alone; the kit material keeps its old values until AwakeFromLoad. Friction
// becomes 0.4 here, while a newly constructed material has 0.
void PhysicMaterial::Reset()
{
    Super::Reset();
    frictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    frictionCombine = 0;
    bounceCombine = 0;
    dynamicFriction = 0.4f;
    staticFriction = 0.4f;
    bounciness = 0.0f;
    dynamicFriction2 = 0.0f;
    staticFriction2 = 0.0f;
}

void PhysicMaterial::BuildDescription(NxMaterialDesc& desc) const
{
    desc.setToDefault();
    desc.dynamicFriction = dynamicFriction;
    desc.staticFriction = staticFriction;
    // A NaN bounciness reads as none, like a negative one.
    desc.restitution = bounciness > 0.0f ? std::min(bounciness, 1.0f) : 0.0f;
    desc.dynamicFrictionV = dynamicFriction2;
    desc.staticFrictionV = staticFriction2;
    // A placeholder axis with the flag off: loading this description clears the anisotropy, so
    // UpdateAnisotropy has to follow.
    desc.dirOfAnisotropy = Vector3f(1.0f, 0.0f, 0.0f);
    desc.flags = 0;
    desc.frictionCombineMode = frictionCombine;
    desc.restitutionCombineMode = bounceCombine;
}

void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NxMaterialDesc desc;
    BuildDescription(desc);
    if (m_KitMaterial)
        m_KitMaterial->loadFromDesc(desc);
    else if (NxScene* scene = GetPhysicsScene())
        AdoptKitMaterial(scene->createMaterial(desc));
    if (!m_KitMaterial)
        return;
    UpdateAnisotropy();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // The test against 0 keeps a material without an ID from matching an unset default reference.
    if (manager && manager->GetDefaultMaterialReference().GetInstanceID() == GetInstanceID() && GetInstanceID() != 0)
        CopyToDefaultMaterial();
}

void PhysicMaterial::AdoptKitMaterial(NxMaterial* material)
{
    m_KitMaterial = material;
    m_MaterialIndex = material ? int(material->getMaterialIndex()) : -1;
}

void PhysicMaterial::ReleaseKitMaterial()
{
    if (!m_KitMaterial)
        return;
    if (GetPhysicsScene())
        GetPhysicsScene()->releaseMaterial(*m_KitMaterial);
    ForgetKitMaterial();
}

void PhysicMaterial::UpdateAnisotropy()
{
    if (!m_KitMaterial)
        return;
    const float length = Magnitude(frictionDirection2);
    // Written as a negation so that a NaN length also counts as none. A direction of (0, 0, 2)
    // becomes (0, 0, 1); (0.05, 0, 0) is too short and clears the flag.
    if (!(length >= kMinAnisotropyLength))
    {
        m_KitMaterial->setDirOfAnisotropy(Vector3f(0.0f, 0.0f, 0.0f));
        m_KitMaterial->setFlags(m_KitMaterial->getFlags() & ~uint32_t(NX_MF_ANISOTROPIC));
        return;
    }
    m_KitMaterial->setDirOfAnisotropy(frictionDirection2 / length);
    m_KitMaterial->setFlags(m_KitMaterial->getFlags() | NX_MF_ANISOTROPIC);
}

void PhysicMaterial::CopyToDefaultMaterial()
{
    NxScene* scene = GetPhysicsScene();
    NxMaterial* defaultMaterial = scene ? scene->getMaterialFromIndex(0) : nullptr;
    if (!m_KitMaterial || !defaultMaterial)
        return;
    NxMaterialDesc desc;
    desc.setToDefault();
    desc.dirOfAnisotropy = Vector3f(1.0f, 0.0f, 0.0f);
    // Saved from the kit rather than the fields, so the anisotropy set by UpdateAnisotropy is
    // copied too.
    m_KitMaterial->saveToDesc(desc);
    defaultMaterial->loadFromDesc(desc);
}
