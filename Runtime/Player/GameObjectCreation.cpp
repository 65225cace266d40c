/*
 * Builds GameObjects from class names. A new object is reset, named, awakened and activated while
 * still empty, and its components are then added one by one to the active object. A primitive is a
 * table row turned into such a component list, after which its mesh, capsule height, collider fit
 * and material are applied in that order. The mesh, height and material steps go through function
 * pointers in a shared PrimitiveServices.
 */
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <cstdarg>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kMeshClassID = 43;
const int kMaterialClassID = 21;
const int kMeshFilterClassID = 33;
const int kRendererClassID = 25;
const int kColliderClassID = 56;
const int kCapsuleColliderClassID = 136;

struct PrimitiveRow
{
    const char* name;
    const char* collider;
    const char* mesh;
    bool capsuleHeight; // capsule height 2.0
    bool resetCollider; // the collider fits itself to the mesh once it is set
};

// Indexed directly by CreatePrimitiveType, so the rows must stay in the enum's order: type 3 has
// to find the Cube row.
const PrimitiveRow kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", false, false},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", true, false},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", true, false},
    {"Cube", "BoxCollider", "Cube.fbx", false, true},
    {"Plane", "MeshCollider", "New-Plane.fbx", false, true},
};

GameObject& NewActiveGameObject(const char* name)
{
    GameObject* gameObject = static_cast<GameObject*>(
        Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    MIREL_ASSERT(gameObject);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    gameObject->Activate();
    return *gameObject;
}

// Reads names until a null pointer, so the caller's list must end with one. A null first name adds
// nothing. The error string is new for each name, so a failure is logged without text from an
// earlier one.
void AddNamedComponents(GameObject& gameObject, const char* first, va_list more)
{
    for (const char* name = first; name; name = va_arg(more, const char*))
    {
        std::string error;
        if (!AddComponentByClassName(gameObject, name, &error))
            ErrorString(error);
    }
}

GameObject& CreateWithComponents(const char* name, const char* first, ...)
{
    GameObject& gameObject = NewActiveGameObject(name);
    va_list more;
    va_start(more, first);
    AddNamedComponents(gameObject, first, more);
    va_end(more);
    return gameObject;
}
} // namespace

// What a primitive needs of the mesh and physics classes.
DECLARE_ENGINE_HOOK(PrimitiveServices.setSharedMesh);
DECLARE_ENGINE_HOOK(PrimitiveServices.setCapsuleHeight);
DECLARE_ENGINE_HOOK(PrimitiveServices.setMaterial);

// The single instance is built on the first call and handed out by reference, so an entry
// installed through it is seen by later calls to CreatePrimitive.
PrimitiveServices& GetPrimitiveServices()
{
    static PrimitiveServices services;
    return services;
}

GameObject& CreateGameObject(const char* name, const char* firstComponent, ...)
{
    GameObject& gameObject = NewActiveGameObject(name);
    va_list more;
    va_start(more, firstComponent);
    AddNamedComponents(gameObject, firstComponent, more);
    va_end(more);
    return gameObject;
}

GameObject& CreateGameObjectWithTransform(const char* name)
{
    return CreateWithComponents(name ? name : "New Game Object", "Transform", nullptr);
}

GameObject* CreatePrimitive(int type)
{
    // Guards the table lookup below, which has no bounds check of its own.
    if (type < kPrimitiveSphere || type > kPrimitivePlane)
        return nullptr;
    const PrimitiveRow& row = kPrimitives[type];
    // The Transform arrives through the MeshFilter's requirement.
    GameObject& gameObject = CreateWithComponents(row.name, "MeshFilter", row.collider, "MeshRenderer", nullptr);
    PrimitiveServices& services = GetPrimitiveServices();

    // Whatever the lookup returns is passed on, so setSharedMesh can receive a null mesh.
    Object* mesh = GetBuiltinResourceManager().GetResource(kMeshClassID, row.mesh);
    Component* meshFilter = gameObject.QueryComponentDerivedFrom(kMeshFilterClassID);
    if (meshFilter && services.setSharedMesh)
        services.setSharedMesh(*meshFilter, mesh);

    if (row.capsuleHeight)
    {
        Component* capsule = gameObject.QueryComponentDerivedFrom(kCapsuleColliderClassID);
        if (capsule && services.setCapsuleHeight)
            services.setCapsuleHeight(*capsule, 2.0f);
    }
    // Has to come after the mesh is set, since the fit is taken from it. Reset runs before
    // SmartReset so that the defaults do not overwrite the fitted values, and AwakeFromLoad comes
    // last to work with the result.
    if (row.resetCollider)
    {
        if (Component* collider = gameObject.QueryComponentDerivedFrom(kColliderClassID))
        {
            collider->Reset();
            collider->SmartReset();
            collider->AwakeFromLoad(kDefaultAwakeFromLoad);
        }
    }

    Object* material = GetBuiltinResourceManager().GetResource(kMaterialClassID, "Default-Diffuse.mat");
    // Looked up by the base renderer class, so the MeshRenderer added above is found as a derived
    // type. The material goes to index 0.
    Component* renderer = gameObject.QueryComponentDerivedFrom(kRendererClassID);
    if (renderer && services.setMaterial)
        services.setMaterial(*renderer, material, 0);
    return &gameObject;
}
