// OffsetPtr: a pointer stored as the distance from itself to its target, so that a tree of runtime
// records packed into one block stays valid after a plain memory copy. Reading never writes: the
// constants it points into are shared read-only between evaluation jobs.
#pragma once

#include <cstddef>
#include <cstdint>

template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() = default;
    // A copy points at the same target from its own address.
    OffsetPtr(const OffsetPtr& other) { Set(other.Get()); }
    OffsetPtr& operator=(const OffsetPtr& other)
    {
        Set(other.Get());
        return *this;
    }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    // Null for an offset of 0.
    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(&m_Offset)) + m_Offset);
    }
    // Targets lie within ±2 GB of the pointer: records of one constant share one block.
    void Set(T* target)
    {
        m_Offset = target ? int32_t(reinterpret_cast<char*>(target) - reinterpret_cast<char*>(&m_Offset)) : 0;
        m_Pad = 0;
    }
    bool IsNull() const { return m_Offset == 0; }
    int32_t GetOffset() const { return m_Offset; }

    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }
    explicit operator bool() const { return m_Offset != 0; }

private:
    int32_t m_Offset = 0;
    // Keeps the stored field at 8 bytes, as the block writer lays offset pointers out; always 0.
    uint32_t m_Pad = 0;
};

static_assert(sizeof(OffsetPtr<int>) == 8, "an offset pointer field takes 8 bytes");
