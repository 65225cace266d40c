// Native side of MirelEngine.Behaviour: the enabled flag.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"

namespace
{
// Reads and writes the enabled flag through the checked conversion, so a handle without a native
// Behaviour is refused before the flag is touched; AppendBehaviourBindings lists both functions
// under the managed property's accessor names.
bool Behaviour_get_enabled(MonoObject* self)
{
    return ScriptingObjectToObjectOfClassChecked<Behaviour>(self)->GetEnabled();
}

void Behaviour_set_enabled(MonoObject* self, bool value)
{
    ScriptingObjectToObjectOfClassChecked<Behaviour>(self)->SetEnabled(value);
}
}

void AppendBehaviourBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Behaviour::get_enabled", reinterpret_cast<const void*>(&Behaviour_get_enabled)});
    table.push_back({"MirelEngine.Behaviour::set_enabled", reinterpret_cast<const void*>(&Behaviour_set_enabled)});
}
