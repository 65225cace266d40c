// Registration of engine classes: the record chain (bases first), the per-class callbacks of the
// four start/stop phases, and the phase runners. Runtime/Registration/ClassList.h holds the one list.
#pragma once

#include "Runtime/BaseClasses/BaseObject.h"

void RegisterClassCallbacks(int classID, ClassRegistrationCallback* initialize, ClassRegistrationCallback* postInitialize,
                            ClassRegistrationCallback* initializeGraphics, ClassRegistrationCallback* cleanup);
// Classes that only ever appear as bases (Object, GlobalGameManager) get no callbacks; this lets
// stand-in classes find them by ID all the same.
void RegisterBaseOnlyClass(int classID, ClassRegistrationCallback* ensureRecord);
// Runs the initialise callback of a class (or its base-only record function) unless registered.
void EnsureClassRegisteredByID(int classID);

void RegisterAllClasses();
void InitializeAllClasses();
void CallPostInitializeClassCallbacks();
void CallInitializeGraphicsClassCallbacks();
void CleanupAllClasses();

// Creates the record of T, its bases first. This is every class's initialise callback.
template<class T>
void EnsureClassRecord()
{
    if (Object::ClassIDToRTTI(T::kClassID))
        return;
    int baseClassID = -1;
    if constexpr (T::kClassID != 0)
    {
        EnsureClassRecord<typename T::Super>();
        baseClassID = T::Super::kClassID;
    }
    ObjectFactoryFunction* factory = nullptr;
    if constexpr (!T::kIsAbstractClass)
        factory = &ProduceObjectOfClass<T>;
    Object::InitializeClass(T::kClassID, baseClassID, T::GetClassStringStatic(), int(sizeof(T)), factory,
                            T::kIsAbstractClass != 0);
}

// One line of the registration list for a class with only an initialise callback.
#define MIREL_REGISTER_CLASS(ClassName)                                                            \
    RegisterClassCallbacks(ClassName::kClassID, &EnsureClassRecord<ClassName>, nullptr, nullptr, nullptr)

// One line for a class with further callbacks (each a function pointer or nullptr).
#define MIREL_REGISTER_CLASS_CALLBACKS(ClassName, postInitialize, initializeGraphics, cleanup)      \
    RegisterClassCallbacks(ClassName::kClassID, &EnsureClassRecord<ClassName>, postInitialize,     \
                           initializeGraphics, cleanup)

#define MIREL_REGISTER_BASE_ONLY(ClassName) RegisterBaseOnlyClass(ClassName::kClassID, &EnsureClassRecord<ClassName>)
