// MessageData: the one argument of an engine message: its parameter kind, a value word (an int,
// a bool, the bits of a float, or the address of an engine object or record) and a managed object.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/ObjectDefines.h"

// Parameter kinds: class IDs for engine objects, 1000xx for values.
enum MessageParameterKind
{
    kNoMessageParameter = 0,
    kGameObjectMessageParameter = 1,
    kComponentMessageParameter = 2,
    kColliderMessageParameter = 56,
    kIntMessageParameter = 100000,
    kBoolMessageParameter = 100001,
    kFloatMessageParameter = 100002,
    kManagedObjectMessageParameter = 100003,
    kCollisionMessageParameter = 100004,
    kVectorMessageParameter = 100005,
    kEngineRecordMessageParameter = 100006,
};

struct MessageData
{
    int type = kNoMessageParameter;
    intptr_t data = 0;                          // pointer-sized so that it can hold an address
    ScriptingObjectPtr scriptParameter = nullptr; // null when the sender has no managed object

    void SetInt(int value)
    {
        type = kIntMessageParameter;
        data = value;
    }
    void SetBool(bool value)
    {
        type = kBoolMessageParameter;
        data = value ? 1 : 0;
    }
    // The float's bits travel unchanged.
    void SetFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        type = kFloatMessageParameter;
        data = intptr_t(bits);
    }
    void SetPointer(const void* pointer, int kind)
    {
        type = kind;
        data = reinterpret_cast<intptr_t>(pointer);
    }

    int GetInt() const { return int(data); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        uint32_t bits = uint32_t(uintptr_t(data));
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template<class T>
    T* GetPointer() const { return reinterpret_cast<T*>(data); }
};
