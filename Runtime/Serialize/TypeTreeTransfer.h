// The type-tree visitor: one pass over a class's transfer builds its TypeTree (names, type names,
// byte sizes, alignment flags, byte offsets); it reads and changes no value.
#pragma once

#include <string>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/BaseClasses/TransferDefines.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeTransfer
{
public:
    // The tree is filled in place; objectAddress/objectSize give byte offsets to the fields inside.
    TypeTreeTransfer(TypeTree& tree, int options, const void* objectAddress, int objectSize)
        : m_Tree(tree), m_Options(options), m_ObjectAddress(static_cast<const char*>(objectAddress)), m_ObjectSize(objectSize) {}

    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return false; }
    int GetFlags() const { return m_Options; }
    void SetVersion(int version) { if (m_Current) m_Current->m_Version = version; }
    void Align();
    // Where a field's bytes are stored does not change what it is or what it references.
    void SetActiveResourceImage(int) {}

    void BeginTransfer(const char* name, const char* typeName, const void* data, int metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress, int metaFlags);
    void EndArrayTransfer();
    TypeTree* GetCurrent() { return m_Current; }

    template<class T>
    void Transfer(T& value, const char* name, int metaFlags = 0);

    void TransferString(std::string& value, const char* name, int metaFlags);
    void TransferTypelessData(int32_t& byteCount, const char* name, int metaFlags);
    void TransferTypelessDataBytes(int32_t, void*) {}

    // The root of an object: "Base" typed with the class name around the class's fields.
    template<class T>
    void TransferRoot(T& object, const char* className)
    {
        BeginTransfer("Base", className, &object, 0);
        object.Transfer(*this);
        EndTransfer();
    }

private:
    void SetByteSize(int size) { m_Current->m_ByteSize = size; }

    TypeTree& m_Tree;
    TypeTree* m_Current = nullptr;
    int m_Options;
    const char* m_ObjectAddress;
    int m_ObjectSize;
    int m_NextIndex = 0;
};

template<class T>
void TypeTreeTransfer::Transfer(T& value, const char* name, int metaFlags)
{
    if constexpr (std::is_arithmetic<T>::value)
    {
        BeginTransfer(name, SerializeTypeName<T>::Get(), &value, metaFlags);
        SetByteSize(int(sizeof(T)));
        EndTransfer();
    }
    else if constexpr (std::is_same<T, std::string>::value)
    {
        TransferString(value, name, metaFlags);
    }
    else if constexpr (IsPPtr<T>::value)
    {
        BeginTransfer(name, T::GetTypeString(), &value, metaFlags);
        int32_t fileID = 0, pathID = 0;
        BeginTransfer("m_FileID", "SInt32", nullptr, 1);
        SetByteSize(4);
        EndTransfer();
        BeginTransfer("m_PathID", "SInt32", nullptr, 1);
        SetByteSize(4);
        EndTransfer();
        (void)fileID;
        (void)pathID;
        EndTransfer();
    }
    else if constexpr (IsPair<T>::value)
    {
        BeginTransfer(name, "pair", &value, metaFlags);
        Transfer(PairFirst(value), "first");
        Transfer(value.second, "second");
        EndTransfer();
    }
    else if constexpr (ContainerTraits<T>::kIsContainer)
    {
        typedef typename ContainerTraits<T>::Element Element;
        BeginTransfer(name, ContainerTraits<T>::Name(), &value, metaFlags);
        BeginArrayTransfer("Array", "Array", nullptr, 0);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
        EndTransfer();
    }
    else
    {
        BeginTransfer(name, SerializeTypeName<T>::Get(), &value, metaFlags);
        value.Transfer(*this);
        EndTransfer();
    }
}
