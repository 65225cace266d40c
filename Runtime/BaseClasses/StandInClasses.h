// Stand-ins for the engine classes of later subsystems (cameras, renderers, colliders, scripts,
// managers...): they take their place in the class table with their IDs, names and bases, so that
// derivation answers, requirement tables and the manager slots work; a concrete stand-in can be
// produced and carries its registered class ID, but has none of its class's behaviour. When a
// class is written, its line in Runtime/Registration/ClassList.h changes from MIREL_STANDIN to
// MIREL_CLASS.
#pragma once

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"

typedef Behaviour StandInBehaviourBase;
typedef Component StandInComponentBase;
typedef GlobalGameManager StandInGlobalManagerBase;
typedef LevelGameManager StandInLevelManagerBase;
typedef NamedObject StandInNamedObjectBase;

template<class Base>
class StandInObject : public Base
{
public:
    StandInObject(MemoryLabel label, ObjectCreationMode mode, int classID) : Base(label, mode), m_StandInClassID(classID) {}
    int GetClassIDVirtual() const override { return m_StandInClassID; }

private:
    int m_StandInClassID;
};

template<int ClassID, class Base>
Object* ProduceStandIn(MemoryLabel label, ObjectCreationMode mode)
{
    void* memory = AllocateObjectMemory(sizeof(StandInObject<Base>), label);
    return memory ? new (memory) StandInObject<Base>(label, mode, ClassID) : nullptr;
}

// Records the stand-in's description and registers its initialise callback.
void RegisterStandInClass(int classID, const char* name, int baseClassID, bool isAbstract, int size,
                          ObjectFactoryFunction* factory, ClassRegistrationCallback* initialize);
// Creates the stand-in's record, its base first.
void InitializeStandInClass(int classID);

template<int ClassID>
void InitializeStandInClassCallback()
{
    InitializeStandInClass(ClassID);
}

#define MIREL_REGISTER_STANDIN(ClassID, ClassName, BaseClassID, IsAbstract, CppBase)               \
    RegisterStandInClass(ClassID, #ClassName, BaseClassID, IsAbstract,                             \
                         int(sizeof(StandInObject<CppBase>)),                                      \
                         (IsAbstract) ? nullptr : &ProduceStandIn<ClassID, CppBase>,               \
                         &InitializeStandInClassCallback<ClassID>)
