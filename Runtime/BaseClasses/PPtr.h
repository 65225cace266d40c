// PPtr: a persistent pointer to an engine object, held as an instance ID; dereferencing looks the
// ID up in the instance-ID map and, for positive IDs not in memory, loads the object through the
// persistent manager.
#pragma once

#include <string>

#include "Runtime/BaseClasses/BaseObject.h"

// 0 gives null; otherwise the map; when absent and positive, the persistent manager's load.
Object* ResolveInstanceID(int instanceID);

// The class name a PPtr records in its type string. A class that a lower layer holds by PPtr without
// seeing its header gets a specialization in Runtime/BaseClasses/PPtrClassNames.h, which the class's
// own header includes too, so that every user sees the same name.
template<class T>
struct PPtrClassName
{
    static const char* Get() { return T::GetClassStringStatic(); }
};

template<class T>
class PPtr
{
public:
    enum { kIsPPtr = 1 };
    typedef T ValueType;

    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    static Object* Resolve(int instanceID) { return ResolveInstanceID(instanceID); }

    // The object when it exists and derives from T, else null.
    T* Get() const { return dynamic_pptr_cast<T>(ResolveInstanceID(m_InstanceID)); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

    // "PPtr<" + class name + ">", built once on first use.
    static const char* GetTypeString()
    {
        static const std::string typeName = std::string("PPtr<") + PPtrClassName<T>::Get() + ">";
        return typeName.c_str();
    }

private:
    int m_InstanceID;
};
