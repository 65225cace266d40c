// NamedObject: the base of assets that carry a serialized name (materials, meshes, textures...).
#pragma once

#include <string>

#include "Runtime/BaseClasses/EditorExtension.h"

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
    std::string m_Name;
};

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
}
