// The reference visitor: passes every PPtr of an object through a GenerateIDFunctor, which may
// replace its instance ID (written back when asked). Other fields are not touched.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/BaseClasses/TransferDefines.h"

// Walks an object's fields through Transfer and hands the instance ID of each PPtr it reaches to
// the functor, together with the meta flags in force at that point. Containers, pairs and nested
// types recurse until a PPtr or a plain value ends the descent. Flags accumulate on a stack, so a
// reference sees those of the fields around it. The functor is called even without write-back,
// which allows references to be merely inspected.
class RemapPPtrTransfer
{
public:
    RemapPPtrTransfer(int options, bool writeBack) : m_Options(options), m_WriteBack(writeBack)
    {
        m_MetaFlags.reserve(4);
        // The base entry of 0 lets the top be read before any push; each pop must match a push so
        // that it stays.
        m_MetaFlags.push_back(0);
    }
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }

    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return m_WriteBack; }
    int GetFlags() const { return m_Options; }
    void SetVersion(int) {}
    void Align() {}
    // Where a field's bytes are stored does not change what it is or what it references.
    void SetActiveResourceImage(int) {}
    void TransferTypelessData(int32_t, const char*, int = 0) {}
    void TransferTypelessDataBytes(int32_t, void*) {}

    // Nested flags add up: 4 pushed inside 1 gives 5, and the pop brings back 1.
    void PushMetaFlag(int flag) { m_MetaFlags.push_back(m_MetaFlags.back() | uint32_t(flag)); }
    void PopMetaFlag() { m_MetaFlags.pop_back(); }
    int GetMetaFlags() const { return int(m_MetaFlags.back()); }
    size_t GetMetaFlagDepth() const { return m_MetaFlags.size(); }

    template<class T>
    void Transfer(T& value, const char* name, int metaFlags = 0);

    int RemapInstanceID(int instanceID, int metaFlags)
    {
        if (metaFlags)
            PushMetaFlag(metaFlags);
        // Without a functor the ID comes back unchanged.
        int result = m_Functor ? m_Functor->GenerateInstanceID(instanceID, GetMetaFlags()) : instanceID;
        if (metaFlags)
            PopMetaFlag();
        return result;
    }

private:
    GenerateIDFunctor* m_Functor = nullptr;
    std::vector<uint32_t> m_MetaFlags;
    int m_Options;
    bool m_WriteBack;
};

template<class T>
void RemapPPtrTransfer::Transfer(T& value, const char*, int metaFlags)
{
    if constexpr (std::is_arithmetic<T>::value || std::is_same<T, std::string>::value)
    {
        (void)value;
    }
    else if constexpr (IsPPtr<T>::value)
    {
        int remapped = RemapInstanceID(value.GetInstanceID(), metaFlags);
        if (m_WriteBack)
            value.SetInstanceID(remapped);
    }
    else if constexpr (IsPair<T>::value)
    {
        Transfer(PairFirst(value), "first");
        Transfer(value.second, "second");
    }
    else if constexpr (ContainerTraits<T>::kIsContainer)
    {
        typedef typename ContainerTraits<T>::Element Element;
        if (metaFlags)
            PushMetaFlag(metaFlags);
        if constexpr (ContainerTraits<T>::kIsSet)
        {
            // Re-insert so that a set (or map) keyed by instance ID stays ordered.
            T remapped;
            for (const auto& element : value)
            {
                // Elements of a set can't be changed in place, so a copy is remapped. If 3 becomes
                // 10 in {3, 8}, the rebuilt set is {8, 10}; if both become 0, a set of unique keys
                // keeps one element.
                Element copy = element;
                Transfer(copy, "data");
                remapped.insert(copy);
            }
            if (m_WriteBack)
                value.swap(remapped);
        }
        else
        {
            for (auto& element : value)
                Transfer(element, "data");
        }
        if (metaFlags)
            PopMetaFlag();
    }
    else
    {
        if (metaFlags)
            PushMetaFlag(metaFlags);
        // The type's own Transfer method calls back into this visitor for each field it lists.
        value.Transfer(*this);
        if (metaFlags)
            PopMetaFlag();
    }
}
