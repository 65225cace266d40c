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
        int64_t offset = GetOffset();
        if (offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + offset);
    }
    // Records built one by one come from separate allocations, which may lie anywhere in the
    // address space, so the distance is kept whole.
    void Set(T* target)
    {
        int64_t offset = target ? int64_t(reinterpret_cast<char*>(target) - reinterpret_cast<char*>(this)) : 0;
        uint64_t bits = uint64_t(offset);
        m_Low = uint32_t(bits);
        m_High = uint32_t(bits >> 32);
    }
    bool IsNull() const { return (m_Low | m_High) == 0; }
    int64_t GetOffset() const { return int64_t((uint64_t(m_High) << 32) | m_Low); }

    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }
    explicit operator bool() const { return !IsNull(); }

private:
    // Two 32-bit halves (low first, as the block writer lays offset pointers out) keep the field at
    // 8 bytes on a 4-byte alignment, so the packed records keep their sizes.
    uint32_t m_Low = 0;
    uint32_t m_High = 0;
};

static_assert(sizeof(OffsetPtr<int>) == 8, "an offset pointer field takes 8 bytes");
