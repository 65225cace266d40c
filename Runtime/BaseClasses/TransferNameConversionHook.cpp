/*
 * Collects field renames and passes them to one receiver, whether they were declared before or
 * after it was installed. New renames are stored and then forwarded, and installing a receiver
 * replays the stored list.
 */
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <cstring>

namespace
{
AddTransferNameConversionFunction* s_Receiver = nullptr;

std::vector<TransferNameConversion>& Declared()
{
    // Constructed on first use, so declarations made during static initialisation find a ready
    // list.
    static std::vector<TransferNameConversion> declared;
    return declared;
}
} // namespace

void AddTransferNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    // Compares text rather than pointers. A repeat returns before the forwarding below, so the
    // receiver does not get it twice.
    for (const TransferNameConversion& existing : Declared())
        if (std::strcmp(existing.typeName, typeName) == 0 && std::strcmp(existing.oldName, oldName) == 0 &&
            std::strcmp(existing.newName, newName) == 0)
            return; // classes may be registered again after a clean-up
    Declared().push_back(TransferNameConversion{typeName, oldName, newName});
    if (s_Receiver)
        s_Receiver(typeName, oldName, newName);
}

DECLARE_ENGINE_HOOK(SetTransferNameConversionReceiver);
void SetTransferNameConversionReceiver(AddTransferNameConversionFunction* receiver)
{
    s_Receiver = receiver;
    // Removing the receiver keeps the list, so the next one installed still gets every rename.
    if (!receiver)
        return;
    for (const TransferNameConversion& conversion : Declared())
        receiver(conversion.typeName, conversion.oldName, conversion.newName);
}

AddTransferNameConversionFunction* GetTransferNameConversionReceiver()
{
    return s_Receiver;
}

const std::vector<TransferNameConversion>& GetDeclaredTransferNameConversions()
{
    return Declared();
}
