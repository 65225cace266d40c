#include "Runtime/Serialize/BinaryWriteTransfer.h"

#include "Runtime/BaseClasses/PersistentManagerInterface.h"

void BinaryWriteTransfer::TransferPPtrInstanceID(int instanceID)
{
    int32_t first = instanceID;
    int32_t second = 0;
    if (m_Options & kReadWriteFromSerializedFile)
    {
        // A reference to nothing, or to an object that belongs to no file, is (0, 0).
        int fileID = 0, localID = 0;
        PersistentManager* manager = GetPersistentManagerPtr();
        if (instanceID == 0 || !manager || !manager->InstanceIDToFileAndLocalID(instanceID, fileID, localID))
            fileID = localID = 0;
        first = fileID;
        second = localID;
    }
    m_Cache.Write4(&first);
    m_Cache.Write4(&second);
}
