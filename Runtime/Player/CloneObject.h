// Run-time copies of engine objects: a GameObject (or a component on one) is copied with its
// whole Transform hierarchy, anything else alone; references inside the copied set are redirected
// to the copies. Also the delayed destruction scripts and effects use.
#pragma once

#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

class Object;
class TempRemapTable;

// The copy of the source, named with "(Clone)" appended and awakened; null when the copy cannot
// be resolved at the end.
Object* CloneObject(Object& source);
// As CloneObject, with the copy's root Transform placed at the world pose before the awakening.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// Destroys the object (non-forced) once the delay in seconds has passed.
void DestroyObjectDelayed(Object* object, float delay);

// The steps, exposed for their tests.
Object* CloneWithRemapTable(Object& source, TempRemapTable& table);
void AwakeClones(TempRemapTable& table);
