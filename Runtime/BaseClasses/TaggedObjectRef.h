// TaggedObjectRef: one word that holds either an object's address or, until its first use after
// loading or remapping, the object's instance ID with the low bit set (instance IDs are even).
// Reading resolves the ID through the instance-ID lookup with loading and stores the address back.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"

template<class T>
class TaggedObjectRef
{
public:
    TaggedObjectRef() : m_Word(0) {}
    TaggedObjectRef(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    TaggedObjectRef& operator=(T* object)
    {
        m_Word = reinterpret_cast<uintptr_t>(object);
        return *this;
    }

    // Stores an unresolved instance ID (0 stores null).
    void SetInstanceID(int instanceID)
    {
        m_Word = instanceID == 0 ? 0 : (static_cast<uintptr_t>(static_cast<intptr_t>(instanceID)) | 1u);
    }

    bool IsTagged() const { return (m_Word & 1u) != 0; }
    bool IsNull() const { return m_Word == 0; }

    // Instance ID without resolving: from the tag or from the object.
    int GetInstanceID() const
    {
        if (IsTagged())
            return static_cast<int>(static_cast<intptr_t>(m_Word & ~static_cast<uintptr_t>(1)));
        T* object = reinterpret_cast<T*>(m_Word);
        return object ? object->GetInstanceID() : 0;
    }

    // Resolves in place; a reference whose object cannot be found becomes null.
    T* Get()
    {
        if (IsTagged())
        {
            T* object = dynamic_pptr_cast<T>(ResolveInstanceID(GetInstanceID()));
            m_Word = reinterpret_cast<uintptr_t>(object);
        }
        return reinterpret_cast<T*>(m_Word);
    }

    operator T*() { return Get(); }
    T* operator->() { return Get(); }

    // The address when already resolved, else null (no lookup).
    T* GetIfResolved() const { return IsTagged() ? nullptr : reinterpret_cast<T*>(m_Word); }

private:
    uintptr_t m_Word;
};
