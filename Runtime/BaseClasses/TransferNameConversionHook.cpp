#include "Runtime/BaseClasses/TransferNameConversionHook.h"

namespace
{
AddTransferNameConversionFunction* s_Receiver = nullptr;

std::vector<TransferNameConversion>& Declared()
{
    static std::vector<TransferNameConversion> declared;
    return declared;
}
} // namespace

void AddTransferNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    for (const TransferNameConversion& existing : Declared())
        if (existing.typeName == typeName && existing.oldName == oldName && existing.newName == newName)
            return; // classes may be registered again after a clean-up
    Declared().push_back(TransferNameConversion{typeName, oldName, newName});
    if (s_Receiver)
        s_Receiver(typeName, oldName, newName);
}

void SetTransferNameConversionReceiver(AddTransferNameConversionFunction* receiver)
{
    s_Receiver = receiver;
    if (!receiver)
        return;
    for (const TransferNameConversion& conversion : Declared())
        receiver(conversion.typeName.c_str(), conversion.oldName.c_str(), conversion.newName.c_str());
}

const std::vector<TransferNameConversion>& GetDeclaredTransferNameConversions()
{
    return Declared();
}
