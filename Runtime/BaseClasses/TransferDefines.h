// Helpers shared by every class's transfer function: the TRANSFER macro, the transfer options
// word and the meta flags that the object model's fields carry.
//
// Each serialisable class writes its fields once, as
//     template<class TransferFunction> void Transfer(TransferFunction& transfer);
// and the four visitors of the serializer (type tree, binary read, binary write, reference
// remapping) instantiate it. A visitor offers Transfer(value, name, metaFlags), Align(),
// SetVersion(n), IsReading(), IsWriting(), GetFlags() and IsReadingPPtr() (true for the visitors
// that may change a reference: the binary reader and the remapper when it writes back).
#pragma once

#define TRANSFER(x) transfer.Transfer(x, #x)

// Bits of the transfer options word (GetFlags()).
enum TransferInstructionFlags
{
    kNoTransferInstructionFlags = 0,
    // The data belongs to a serialized file: references are stored as (file ID, path ID).
    kReadWriteFromSerializedFile = 1 << 0,
    // The copy made by cloning: GameObject, Component and Transform leave out their links.
    TransferOptionCloning = 0x4000,
};

// Meta flags on fields; only the values the object model uses are named.
enum TransferMetaFlags
{
    kNoTransferFlags = 0,
    kHideInEditorMask = 1 << 0,
    kNotEditableMask = 1 << 4,
    kStrongPPtrMask = 1 << 6,
    kEditorDisplaysCheckBoxMask = 1 << 8,
    kDebugPropertyMask = 1 << 11,
    kAlignBytesFlag = 1 << 14,
    kAnyChildUsesAlignBytesFlag = 1 << 15,
    kIgnoreWithInspectorUndoMask = 1 << 16,
    kTransferUsingFlowMappingStyle = 1 << 21,
};

// Declares the single transfer function of an object class; its body lives in the class header
// so that the serializer's visitors can instantiate it.
#define DECLARE_OBJECT_SERIALIZE()                                                                 \
public:                                                                                            \
    template<class TransferFunction>                                                               \
    void Transfer(TransferFunction& transfer);
