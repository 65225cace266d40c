// Registers every class of the class list with the class registry and its transfer with the
// serializer. The list names classes of every subsystem, so this file sits in the library at the
// top of the link graph.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Registration/ClassListIncludes.h"
#include "Runtime/Serialize/TransferFunctionTable.h"

namespace
{
void RegisterClassRecords()
{
#define MIREL_CLASS(Name) MIREL_REGISTER_CLASS(Name);
#define MIREL_CLASS_CALLBACKS(Name, post, gfx, cleanup) MIREL_REGISTER_CLASS_CALLBACKS(Name, post, gfx, cleanup);
#define MIREL_CLASS_NOT_SERIALIZED(Name) MIREL_REGISTER_CLASS(Name);
#define MIREL_BASE_ONLY(Name) MIREL_REGISTER_BASE_ONLY(Name);
#define MIREL_BASE_ONLY_SERIALIZED(Name) MIREL_REGISTER_BASE_ONLY(Name);
#define MIREL_STANDIN(ID, Name, BaseID, IsAbstract, CppBase) MIREL_REGISTER_STANDIN(ID, Name, BaseID, IsAbstract, CppBase);
#include "Runtime/Registration/ClassList.h"
#undef MIREL_CLASS
#undef MIREL_CLASS_CALLBACKS
#undef MIREL_CLASS_NOT_SERIALIZED
#undef MIREL_BASE_ONLY
#undef MIREL_BASE_ONLY_SERIALIZED
#undef MIREL_STANDIN
}

void RegisterTransfers()
{
#define MIREL_CLASS(Name) RegisterObjectTransfer<Name>();
#define MIREL_CLASS_CALLBACKS(Name, post, gfx, cleanup) RegisterObjectTransfer<Name>();
#define MIREL_CLASS_NOT_SERIALIZED(Name)
#define MIREL_BASE_ONLY(Name)
#define MIREL_BASE_ONLY_SERIALIZED(Name) RegisterObjectTransfer<Name>();
#define MIREL_STANDIN(ID, Name, BaseID, IsAbstract, CppBase) RegisterStandInObjectTransfer<ID, CppBase>();
#include "Runtime/Registration/ClassList.h"
#undef MIREL_CLASS
#undef MIREL_CLASS_CALLBACKS
#undef MIREL_CLASS_NOT_SERIALIZED
#undef MIREL_BASE_ONLY
#undef MIREL_BASE_ONLY_SERIALIZED
#undef MIREL_STANDIN
}
} // namespace

void RegisterAllClasses()
{
    Object::RegisterMaximumClassID(221);
    RegisterClassRecords();
    RegisterTransfers();
}
