// Native side of MirelEngine.Gradient: the managed object owns one native gradient, made by its
// constructor and freed by its finaliser; script fields of the class stream that gradient.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Utilities/Gradient.h"

namespace
{
// The managed Gradient keeps the address of its native gradient in its first field.
Gradient** NativeField(MonoObject* self)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
    return field ? reinterpret_cast<Gradient**>(reinterpret_cast<char*>(self) + mono_field_get_offset(field)) : nullptr;
}

void Gradient_Init(MonoObject* self)
{
    if (Gradient** native = self ? NativeField(self) : nullptr)
        *native = new Gradient();
}

// The field is cleared, so that a second release finds nothing to free.
void Gradient_Cleanup(MonoObject* self)
{
    Gradient** native = self ? NativeField(self) : nullptr;
    if (native && *native)
    {
        delete *native;
        *native = nullptr;
    }
}
} // namespace

void AppendGradientBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Gradient::Init", reinterpret_cast<const void*>(&Gradient_Init)});
    table.push_back({"MirelEngine.Gradient::Cleanup", reinterpret_cast<const void*>(&Gradient_Cleanup)});
}
