// PhysicMaterial: the asset that carries friction and bounciness. Each one owns one kit material in
// the main scene, which shapes address by its 16-bit index; one may be the scene's default.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/Vector3.h"

class NxMaterial;
struct NxMaterialDesc;

class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject, 134, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Below this length the anisotropy direction counts as none.
    static constexpr float kMinAnisotropyLength = 0.1f;

    PhysicMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    static void PostInitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    void ReleaseKitMaterial();
    void UpdateAnisotropy();
    void CopyToDefaultMaterial();
    // The kit description of the current fields (bounciness clamped to [0, 1]).
    void BuildDescription(NxMaterialDesc& desc) const;

    // The kit material's index; 0 (the scene default) without one.
    int GetMaterialIndex() const { return m_KitMaterial ? m_MaterialIndex : 0; }
    NxMaterial* GetKitMaterial() const { return m_KitMaterial; }
    // Used by the scene rebuild, which releases and recreates every kit material.
    void ForgetKitMaterial() { m_KitMaterial = nullptr; m_MaterialIndex = -1; }
    void AdoptKitMaterial(NxMaterial* material);

    float dynamicFriction;
    float staticFriction;
    float bounciness;
    int frictionCombine;
    int bounceCombine;
    Vector3f frictionDirection2;
    float dynamicFriction2;
    float staticFriction2;

private:
    // Not serialized.
    int m_MaterialIndex;       // -1 without a kit material
    NxMaterial* m_KitMaterial; // owned by the main scene
};

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(dynamicFriction, "dynamicFriction", kDebugPropertyMask);
    transfer.Transfer(staticFriction, "staticFriction", kDebugPropertyMask);
    transfer.Transfer(bounciness, "bounciness", kDebugPropertyMask);
    transfer.Transfer(frictionCombine, "frictionCombine");
    transfer.Transfer(bounceCombine, "bounceCombine");
    transfer.Transfer(frictionDirection2, "frictionDirection2");
    transfer.Transfer(dynamicFriction2, "dynamicFriction2");
    transfer.Transfer(staticFriction2, "staticFriction2");
}
