// Native side of MirelEngine.Gradient: the managed object owns one native gradient, made by its
// constructor and deleted on the main thread once its finaliser has run; script fields of the class
// stream that gradient.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Scripting/FinalizedNativeRecord.h"
#include "Runtime/Utilities/Gradient.h"

namespace
{
// The managed Gradient keeps the address of its native gradient in its first field.
void Gradient_Init(MonoObject* self)
{
    MonoClassField* field = self ? mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr") : nullptr;
    if (!field)
        return;
    void* gradient = new Gradient();
    mono_field_set_value(self, field, &gradient);
}
} // namespace

void AppendGradientBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Gradient::Init", reinterpret_cast<const void*>(&Gradient_Init)});
    table.push_back({"MirelEngine.Gradient::Cleanup", reinterpret_cast<const void*>(&QueueDeleteOfManagedRecord<Gradient>)});
}
