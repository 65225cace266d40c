// Creating GameObjects at run time: a named GameObject with components given by class name, the
// empty GameObject with a Transform that scripts create, and the five built-in primitives.
#pragma once

class GameObject;
class Object;

enum CreatePrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
};

// The component names end with null; each one that cannot be added is logged as an error and
// the rest are still added.
GameObject& CreateGameObject(const char* name, const char* firstComponent, ...);
// Null names the GameObject "New Game Object".
GameObject& CreateGameObjectWithTransform(const char* name);
// Null for a value outside 0..4.
GameObject* CreatePrimitive(int type);

// The steps of the mesh, physics and rendering subsystems a primitive needs; null entries are
// skipped until those subsystems install them.
struct PrimitiveServices
{
    void (*setSharedMesh)(Object& meshFilter, Object* mesh) = nullptr;
    void (*setCapsuleHeight)(Object& capsuleCollider, float height) = nullptr;
    void (*setMaterial)(Object& renderer, Object* material, int index) = nullptr;
};
PrimitiveServices& GetPrimitiveServices();
