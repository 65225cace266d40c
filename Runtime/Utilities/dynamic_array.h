#pragma once
// The engine's growable array: std::vector's members that the engine uses, with storage taken from
// the memory manager under the array's own memory label, so that every array is accounted to its
// owner. An array may also refer to elements it does not own (keys read in place from a loaded
// resource image): the top bit of its capacity marks that storage, which the array never frees or
// writes; the first operation that changes the elements copies them into owned storage.

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#define MIREL_DYNAMIC_ARRAY_ASSERT(condition) MIREL_ASSERT(condition)

template <class T>
class dynamic_array
{
    template <class It>
    using RequireForwardIterator = std::enable_if_t<
        std::is_base_of<std::forward_iterator_tag, typename std::iterator_traits<It>::iterator_category>::value>;

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    // Not explicit, so that `= {}` and aggregates holding an array work.
    dynamic_array() noexcept : m_Label(kMemDynamicArray) {}
    explicit dynamic_array(MemoryLabel label) noexcept : m_Label(label) {}
    explicit dynamic_array(size_t count, MemoryLabel label = kMemDynamicArray) : m_Label(label) { resize(count); }
    dynamic_array(size_t count, const T& value, MemoryLabel label = kMemDynamicArray) : m_Label(label)
    {
        assign(count, value);
    }
    dynamic_array(std::initializer_list<T> values, MemoryLabel label = kMemDynamicArray) : m_Label(label)
    {
        assign(values.begin(), values.end());
    }
    template <class It, class = RequireForwardIterator<It>>
    dynamic_array(It first, It last, MemoryLabel label = kMemDynamicArray) : m_Label(label)
    {
        assign(first, last);
    }

    // A copy takes the source's label, as it belongs to the same kind of owner.
    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(const dynamic_array& other, MemoryLabel label) : m_Label(label) { assign(other.begin(), other.end()); }
    // The storage moves with the label it was allocated under.
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Size(other.m_Size), m_Capacity(other.m_Capacity), m_Label(other.m_Label)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }

    ~dynamic_array()
    {
        DestroyRange(m_Data, m_Data + m_Size);
        Release();
    }

    // Copy assignment keeps this array's label: the elements are copied into its own storage.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            DestroyRange(m_Data, m_Data + m_Size);
            Release();
            m_Data = other.m_Data;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            m_Label = other.m_Label;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }
    dynamic_array& operator=(std::initializer_list<T> values)
    {
        assign(values.begin(), values.end());
        return *this;
    }

    MemoryLabel get_memory_label() const { return m_Label; }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kNotOwnedBit; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }

    // Refers to [first, last) without owning or copying it; the caller keeps it alive and
    // unchanged for as long as the array refers to it.
    void assign_external(T* first, T* last)
    {
        static_assert(std::is_copy_constructible<T>::value, "elements referred to are copied at the first change");
        DestroyRange(m_Data, m_Data + m_Size);
        Release();
        m_Data = first;
        m_Size = size_t(last - first);
        m_Capacity = m_Size | kNotOwnedBit;
    }

    // Copies elements the array refers to into storage of its own; nothing for owned storage.
    void make_owned()
    {
        if (owns_data())
            return;
        if (m_Size == 0)
        {
            m_Data = nullptr;
            m_Capacity = 0;
            return;
        }
        if constexpr (std::is_copy_constructible<T>::value)
        {
            T* storage = AllocateStorage(m_Size);
            std::uninitialized_copy(m_Data, m_Data + m_Size, storage);
            m_Data = storage;
            m_Capacity = m_Size;
        }
    }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }

    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }
    const_iterator cbegin() const { return m_Data; }
    const_iterator cend() const { return m_Data + m_Size; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    // Unchecked, like std::vector; MIREL_ASSERT guards them where asserts are on.
    T& operator[](size_t index)
    {
        MIREL_DYNAMIC_ARRAY_ASSERT(index < m_Size);
        return m_Data[index];
    }
    const T& operator[](size_t index) const
    {
        MIREL_DYNAMIC_ARRAY_ASSERT(index < m_Size);
        return m_Data[index];
    }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[m_Size - 1]; }
    const T& back() const { return (*this)[m_Size - 1]; }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_Size == capacity())
        {
            // The new element is built in the new storage before the old elements move, so an
            // argument that refers to one of them is still valid while it is read.
            const size_t newCapacity = GrownCapacity(m_Size + 1);
            T* storage = AllocateStorage(newCapacity);
            try
            {
                ::new (static_cast<void*>(storage + m_Size)) T(std::forward<Args>(args)...);
            }
            catch (...)
            {
                FreeMemory(storage, m_Label);
                throw;
            }
            MoveToStorage(storage);
            m_Capacity = newCapacity;
        }
        else
        {
            ::new (static_cast<void*>(m_Data + m_Size)) T(std::forward<Args>(args)...);
        }
        ++m_Size;
        return m_Data[m_Size - 1];
    }

    void pop_back()
    {
        MIREL_DYNAMIC_ARRAY_ASSERT(m_Size > 0);
        --m_Size;
        m_Data[m_Size].~T();
    }

    // New elements are value-initialised (zero for plain types), as std::vector does.
    void resize(size_t count)
    {
        make_owned();
        if (count < m_Size)
        {
            DestroyRange(m_Data + count, m_Data + m_Size);
            m_Size = count;
            return;
        }
        reserve(count);
        for (; m_Size < count; ++m_Size)
            ::new (static_cast<void*>(m_Data + m_Size)) T();
    }
    void resize(size_t count, const T& value)
    {
        if (count < m_Size)
        {
            make_owned();
            DestroyRange(m_Data + count, m_Data + m_Size);
            m_Size = count;
            return;
        }
        if (count > capacity() || !owns_data())
        {
            // `value` may be an element of this array: copy it before the storage moves.
            T copy(value);
            reserve(count);
            for (; m_Size < count; ++m_Size)
                ::new (static_cast<void*>(m_Data + m_Size)) T(copy);
            return;
        }
        for (; m_Size < count; ++m_Size)
            ::new (static_cast<void*>(m_Data + m_Size)) T(value);
    }

    void reserve(size_t count)
    {
        if (count <= capacity() && owns_data())
            return;
        if (count < m_Size)
            count = m_Size;
        T* storage = AllocateStorage(count);
        MoveToStorage(storage);
        m_Capacity = count;
    }

    void shrink_to_fit()
    {
        if (!owns_data() || m_Capacity == m_Size)
            return;
        if (m_Size == 0)
        {
            Release();
            return;
        }
        T* storage = AllocateStorage(m_Size);
        MoveToStorage(storage);
        m_Capacity = m_Size;
    }

    // Keeps the storage.
    void clear()
    {
        DestroyRange(m_Data, m_Data + m_Size);
        m_Size = 0;
    }

    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        MIREL_DYNAMIC_ARRAY_ASSERT(m_Data <= first && first <= last && last <= m_Data + m_Size);
        const size_t firstIndex = size_t(first - m_Data);
        const size_t lastIndex = size_t(last - m_Data);
        if (firstIndex != lastIndex)
            make_owned();
        T* from = m_Data + firstIndex;
        T* to = m_Data + lastIndex;
        if (from != to)
        {
            T* newEnd = std::move(to, m_Data + m_Size, from);
            DestroyRange(newEnd, m_Data + m_Size);
            m_Size = size_t(newEnd - m_Data);
        }
        return from;
    }

    // Inserts by appending and rotating into place, which stays correct when the inserted values
    // are elements of this array.
    iterator insert(const_iterator position, const T& value)
    {
        const size_t index = IndexOf(position);
        emplace_back(value);
        std::rotate(m_Data + index, m_Data + m_Size - 1, m_Data + m_Size);
        return m_Data + index;
    }
    iterator insert(const_iterator position, T&& value)
    {
        const size_t index = IndexOf(position);
        emplace_back(std::move(value));
        std::rotate(m_Data + index, m_Data + m_Size - 1, m_Data + m_Size);
        return m_Data + index;
    }
    template <class... Args>
    iterator emplace(const_iterator position, Args&&... args)
    {
        const size_t index = IndexOf(position);
        emplace_back(std::forward<Args>(args)...);
        std::rotate(m_Data + index, m_Data + m_Size - 1, m_Data + m_Size);
        return m_Data + index;
    }
    iterator insert(const_iterator position, size_t count, const T& value)
    {
        const size_t index = IndexOf(position);
        if (count == 0)
            return m_Data + index;
        const size_t oldSize = m_Size;
        resize(m_Size + count, value);
        std::rotate(m_Data + index, m_Data + oldSize, m_Data + m_Size);
        return m_Data + index;
    }
    template <class It, class = RequireForwardIterator<It>>
    iterator insert(const_iterator position, It first, It last)
    {
        const size_t index = IndexOf(position);
        const size_t count = size_t(std::distance(first, last));
        if (count == 0)
            return m_Data + index;
        const size_t oldSize = m_Size;
        if (oldSize + count > capacity() || !owns_data())
        {
            // Copy the new values into the new storage while the old one (which the range may
            // point into) is still alive.
            const size_t newCapacity = GrownCapacity(oldSize + count);
            T* storage = AllocateStorage(newCapacity);
            std::uninitialized_copy(first, last, storage + oldSize);
            MoveToStorage(storage);
            m_Capacity = newCapacity;
        }
        else
        {
            std::uninitialized_copy(first, last, m_Data + oldSize);
        }
        m_Size = oldSize + count;
        std::rotate(m_Data + index, m_Data + oldSize, m_Data + m_Size);
        return m_Data + index;
    }
    iterator insert(const_iterator position, std::initializer_list<T> values)
    {
        return insert(position, values.begin(), values.end());
    }

    void assign(size_t count, const T& value)
    {
        T copy(value);
        clear();
        resize(count, copy);
    }
    template <class It, class = RequireForwardIterator<It>>
    void assign(It first, It last)
    {
        const size_t count = size_t(std::distance(first, last));
        if (count > capacity() || !owns_data())
        {
            // The source may be inside this array: fill the new storage before the old one goes.
            T* storage = AllocateStorage(count);
            std::uninitialized_copy(first, last, storage);
            DestroyRange(m_Data, m_Data + m_Size);
            Release();
            m_Data = storage;
            m_Capacity = count;
            m_Size = count;
            return;
        }
        // Assign over the live elements, construct the rest, destroy what is left over.
        T* out = m_Data;
        T* liveEnd = m_Data + m_Size;
        for (; first != last && out != liveEnd; ++first, ++out)
            *out = *first;
        if (out != liveEnd)
        {
            DestroyRange(out, liveEnd);
        }
        else
        {
            for (; first != last; ++first, ++out)
                ::new (static_cast<void*>(out)) T(*first);
        }
        m_Size = size_t(out - m_Data);
    }
    void assign(std::initializer_list<T> values) { assign(values.begin(), values.end()); }

    // Swaps storage and labels: each block stays with the label it was allocated under.
    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
        std::swap(m_Label, other.m_Label);
    }

    friend bool operator==(const dynamic_array& a, const dynamic_array& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator!=(const dynamic_array& a, const dynamic_array& b) { return !(a == b); }

private:
    static constexpr int kAlignment = alignof(T) > 16 ? int(alignof(T)) : 16;
    static constexpr size_t kNotOwnedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    size_t IndexOf(const_iterator position) const
    {
        MIREL_DYNAMIC_ARRAY_ASSERT(m_Data <= position && position <= m_Data + m_Size);
        return size_t(position - m_Data);
    }

    // Doubling, so that a run of push_back calls costs amortised constant time.
    size_t GrownCapacity(size_t needed) const
    {
        size_t grown = capacity() * 2;
        return grown < needed ? needed : grown;
    }

    T* AllocateStorage(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        void* block = AllocateMemory(count * sizeof(T), kAlignment, m_Label, kAllocateOptionNone, "", __LINE__);
        // The memory manager has already reported the failure; an array cannot go on without room.
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    // Moves the live elements into `storage` (which has room for them) and frees the old block.
    void MoveToStorage(T* storage) noexcept
    {
        if (m_Data)
        {
            if (std::is_trivially_copyable<T>::value)
            {
                std::memcpy(static_cast<void*>(storage), static_cast<const void*>(m_Data), m_Size * sizeof(T));
            }
            else
            {
                for (size_t i = 0; i < m_Size; ++i)
                {
                    ::new (static_cast<void*>(storage + i)) T(std::move_if_noexcept(m_Data[i]));
                    m_Data[i].~T();
                }
            }
            if (owns_data())
                FreeMemory(m_Data, m_Label);
        }
        m_Data = storage;
    }

    void Release() noexcept
    {
        if (m_Data && owns_data())
            FreeMemory(m_Data, m_Label);
        m_Data = nullptr;
        m_Capacity = 0;
    }

    static void DestroyRange(T* first, T* last) noexcept
    {
        if (!std::is_trivially_destructible<T>::value)
            for (; first != last; ++first)
                first->~T();
    }

    T* m_Data = nullptr;      // owned; allocated under m_Label
    size_t m_Size = 0;        // live elements
    size_t m_Capacity = 0;    // elements the storage holds; kNotOwnedBit marks storage not ours
    MemoryLabel m_Label;
};

template <class T>
void swap(dynamic_array<T>& a, dynamic_array<T>& b) noexcept
{
    a.swap(b);
}
