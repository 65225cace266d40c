// NamedObject: the base of assets that carry a serialized name (materials, meshes, textures...).
#pragma once

#include <string>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Utilities/ConstantString.h"

class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject, EditorExtension, 130, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    NamedObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    const char* GetName() const override { return m_Name.c_str(); }
    // Assigns only when the text differs, so renaming to the same name allocates nothing.
    void SetName(const char* name) override;

protected:
    ConstantString m_Name; // an owned copy carries the object's memory label
};

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    // Read through a temporary string, released afterwards.
    std::string name = m_Name.c_str();
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        m_Name.assign(name.c_str(), GetMemoryLabel());
}
