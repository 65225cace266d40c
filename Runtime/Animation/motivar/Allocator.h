// motivar::memory::Allocator: the interface through which every record and array of the Motivar
// runtime is made, so the runtime never calls the engine's memory manager itself. Allocators live
// inside their owners and are never deleted through this interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace motivar
{
namespace memory
{
class Allocator
{
public:
    // The pointer rounded up to alignment (a power of two).
    virtual void* AlignPtr(void* pointer, size_t alignment)
    {
        const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
        return reinterpret_cast<void*>(p + ((0 - p) & (alignment - 1)));
    }
    // At least size bytes at the alignment, or null.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Null is allowed.
    virtual void Deallocate(void* pointer) = 0;
    // Accounting hook called before each allocation by the construction functions.
    virtual void Trace(size_t size, size_t count, size_t alignment, const char* label, const char* file, int line)
    {
        (void)size, (void)count, (void)alignment, (void)label, (void)file, (void)line;
    }

    // count elements without initialisation (4-, 16- and 1-byte element arrays); null for 0.
    template<class T>
    T* ConstructArray(uint32_t count, size_t alignment = alignof(T))
    {
        static_assert(std::is_trivially_copyable<T>::value, "runtime arrays hold plain values");
        return static_cast<T*>(AllocateTraced(sizeof(T), count, alignment));
    }
    // count elements at their defaults (zero words for offset pointers and (int32, float) pairs,
    // identity for xform); null for 0.
    template<class T>
    T* ConstructDefaultArray(uint32_t count, size_t alignment = alignof(T))
    {
        void* block = AllocateTraced(sizeof(T), count, alignment);
        if (block)
            for (uint32_t i = 0; i < count; ++i)
                ::new (static_cast<char*>(block) + size_t(i) * sizeof(T)) T();
        return static_cast<T*>(block);
    }
    // One record with its defaults, or null.
    template<class T>
    T* Construct(size_t alignment = alignof(T))
    {
        void* block = AllocateTraced(sizeof(T), 1, alignment);
        return block ? ::new (block) T() : nullptr;
    }

protected:
    ~Allocator() = default;

    void* AllocateTraced(size_t elementSize, uint32_t count, size_t alignment)
    {
        if (count == 0)
            return nullptr;
        const size_t size = elementSize * size_t(count);
        Trace(size, count, alignment, "unknow", nullptr, 0);
        return Allocate(size, alignment);
    }
};
} // namespace memory
} // namespace motivar
