// What the object model needs of the persistent manager (which maps instance IDs to serialized
// files and loads objects on demand). No manager is installed until the serializer creates one;
// while none is, positive IDs absent from memory resolve to null.
#pragma once

class Object;

class PersistentManager
{
public:
    virtual ~PersistentManager() {}
    // Loads one object by positive instance ID from its file; null when it cannot be loaded.
    virtual Object* ReadObject(int instanceID) = 0;
    // The same, callable from threads other than the main thread.
    virtual Object* ReadObjectThreadSafe(int instanceID) = 0;
    // True when the object is in memory or can be loaded from its file.
    virtual bool IsObjectAvailable(int instanceID) = 0;
    // Forgets a persistent object that is being destroyed.
    virtual void MakeObjectUnpersistent(int instanceID, int mode) = 0;
    // Serialized form of references: instance ID <-> (file ID, local ID).
    virtual bool InstanceIDToFileAndLocalID(int instanceID, int& fileID, int& localID) = 0;
    virtual int FileAndLocalIDToInstanceID(int fileID, int localID) = 0;
};

// The installed manager or null. Installing does not transfer ownership.
PersistentManager* GetPersistentManagerPtr();
void SetPersistentManager(PersistentManager* manager);

// Loads through the installed manager; null without one.
Object* ReadObjectFromPersistentManager(int instanceID);
