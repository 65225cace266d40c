// Field renames declared at class registration ("old field name is now new field name" for a
// type), handed to the serializer's name-conversion table once it installs its receiver. Renames
// declared before that wait in a list, so registration order does not matter.
#pragma once

#include <vector>

typedef void AddTransferNameConversionFunction(const char* typeName, const char* oldName, const char* newName);

// The names are not copied (the receiver keeps the pointers too): they must be constant strings.
struct TransferNameConversion
{
    const char* typeName;
    const char* oldName;
    const char* newName;
};

// Forwards to the receiver, or keeps the rename until one is installed.
void AddTransferNameConversion(const char* typeName, const char* oldName, const char* newName);
// Installs the receiver (null removes it) and hands it every rename declared so far.
void SetTransferNameConversionReceiver(AddTransferNameConversionFunction* receiver);
AddTransferNameConversionFunction* GetTransferNameConversionReceiver();
// Every rename declared since start-up, in order.
const std::vector<TransferNameConversion>& GetDeclaredTransferNameConversions();
