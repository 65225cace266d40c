// Option bits of a transfer pass beyond those the object model names in Runtime/BaseClasses/TransferDefines.h.
#pragma once

enum SerializerTransferOptions
{
    // The type-tree visitor gives index -1 to debug fields (meta flag 0x1000).
    kNoDebugIndexTransferFlag = 0x20,
    // Set on every read of an object from a serialized file.
    kSerializedFileReadFlag = 0x100,
    // One object's state copied onto another in memory.
    kObjectCopyTransferFlag = 0x4000,
    // Created on the loading thread and registered later.
    kThreadedSerializationFlag = 0x800000,
    // The object comes from the built-in resources file.
    kBuiltinResourcesFlag = 0x1000000,
};

// Meta flag of debug fields as the type-tree visitor tests it.
enum { kDebugFieldMetaFlag = 0x1000 };
