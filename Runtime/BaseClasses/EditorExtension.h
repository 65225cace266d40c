// EditorExtension: the base of game objects, components and named assets; in the player it only
// adds the prefab query, which nothing answers true.
#pragma once

#include "Runtime/BaseClasses/BaseObject.h"

class EditorExtension : public Object
{
    DECLARE_OBJECT_CLASS(EditorExtension, Object, 18, 0)
public:
    EditorExtension(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    virtual bool IsPrefabParent() const { return false; }
};
