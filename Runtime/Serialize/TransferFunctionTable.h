// The per-class entry points into the one transfer template of each serialisable class: for every
// registered class ID, the template instantiated for the four visitors. The serializer reaches an
// object's fields only through this table, so that the object model needs no link to it.
#pragma once

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

struct ObjectTransferFunctions
{
    void (*write)(Object&, BinaryWriteTransfer&) = nullptr;
    void (*read)(Object&, BinaryReadTransfer&) = nullptr;
    void (*remap)(Object&, RemapPPtrTransfer&) = nullptr;
    void (*typeTree)(Object&, TypeTreeTransfer&) = nullptr;
};

void RegisterObjectTransferFunctions(int classID, const ObjectTransferFunctions& functions);
// The functions of exactly this class, or null.
const ObjectTransferFunctions* FindObjectTransferFunctions(int classID);

template<class T>
void RegisterObjectTransfer()
{
    ObjectTransferFunctions functions;
    functions.write = [](Object& object, BinaryWriteTransfer& transfer) { static_cast<T&>(object).Transfer(transfer); };
    functions.read = [](Object& object, BinaryReadTransfer& transfer) { static_cast<T&>(object).Transfer(transfer); };
    functions.remap = [](Object& object, RemapPPtrTransfer& transfer) { static_cast<T&>(object).Transfer(transfer); };
    functions.typeTree = [](Object& object, TypeTreeTransfer& transfer) {
        transfer.TransferRoot(static_cast<T&>(object), T::GetClassStringStatic());
    };
    RegisterObjectTransferFunctions(T::GetClassIDStatic(), functions);
}

// A stand-in class (its subsystem is not written yet) streams exactly what its C++ base streams;
// its type tree is rooted at its own registered class name.
template<int ClassID, class Base>
void RegisterStandInObjectTransfer()
{
    ObjectTransferFunctions functions;
    functions.write = [](Object& object, BinaryWriteTransfer& transfer) { static_cast<Base&>(object).Transfer(transfer); };
    functions.read = [](Object& object, BinaryReadTransfer& transfer) { static_cast<Base&>(object).Transfer(transfer); };
    functions.remap = [](Object& object, RemapPPtrTransfer& transfer) { static_cast<Base&>(object).Transfer(transfer); };
    functions.typeTree = [](Object& object, TypeTreeTransfer& transfer) {
        const std::string className = Object::ClassIDToString(ClassID);
        transfer.TransferRoot(static_cast<Base&>(object), className.c_str());
    };
    RegisterObjectTransferFunctions(ClassID, functions);
}

// Run the object's own transfer; false with one logged error when its class has none registered.
bool TransferObjectWrite(Object& object, BinaryWriteTransfer& transfer);
bool TransferObjectRead(Object& object, BinaryReadTransfer& transfer);
bool TransferObjectRemap(Object& object, RemapPPtrTransfer& transfer);
bool TransferObjectTypeTree(Object& object, TypeTreeTransfer& transfer);
