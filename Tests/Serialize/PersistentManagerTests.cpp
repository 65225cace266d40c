// The persistent manager: instance-ID allocation, the path table and its redirections, loading on
// demand from files written by the project's writer, reference conversion in both directions and
// the closing of files.
#include <gtest/gtest.h>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Serialize/LoadingTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

using PersistentManagerTest = LoadingTest;

// Asking for the ID of a path and local ID is what allots it; the same pair gets the same answer
// afterwards. No file needs to exist for this.
TEST_F(PersistentManagerTest, InstanceIDsStartAtTwoStepByTwoAndContinueFrom10002AfterReserving)
{
    PathNamePersistentManager& manager = *m_Manager;
    EXPECT_EQ(2, manager.GetInstanceIDFromPathAndLocalID("a", 7));
    EXPECT_EQ(4, manager.GetInstanceIDFromPathAndLocalID("a", 8));
    EXPECT_EQ(2, manager.GetInstanceIDFromPathAndLocalID("A", 7)); // same file, same object
    EXPECT_EQ(6, manager.GetInstanceIDFromPathAndLocalID("b", 7));

    int fileIndex = -1, localID = 0;
    ASSERT_TRUE(manager.InstanceIDToSerializedIdentifier(6, fileIndex, localID));
    // Passing false looks the path up without adding it, so this compares against the index that
    // the earlier query created.
    EXPECT_EQ(manager.InsertPathName("b", false), fileIndex);
    EXPECT_EQ(7, localID);
    // 8 would be the next ID, but it has not been handed out. The failed lookup also sets the file
    // index to -1 instead of leaving the old value.
    EXPECT_FALSE(manager.InstanceIDToSerializedIdentifier(8, fileIndex, localID));
    EXPECT_EQ(-1, fileIndex);

    // IDs 2, 4 and 6 are in use, so the next would be 8; reserving moves it to 10002. The runtime
    // counter goes the other way, to -10000 or below, which keeps the two kinds of ID apart by
    // sign.
    manager.ReserveInstanceIDRanges();
    EXPECT_EQ(10002, manager.GetInstanceIDFromPathAndLocalID("a", 9));
    EXPECT_LE(GetRuntimeInstanceIDCounter(), -10000);
    // Reserving again does not move IDs that are already past the reserved range.
    manager.ReserveInstanceIDRanges();
    EXPECT_EQ(10004, manager.GetInstanceIDFromPathAndLocalID("a", 10));
}

TEST_F(PersistentManagerTest, PathsDifferingOnlyInCaseShareOneIndexAndKeepTheFirstSpelling)
{
    PathNamePersistentManager& manager = *m_Manager;
    // With false an unknown path gives -1 and is not added, which is why the next call still
    // creates a new entry.
    EXPECT_EQ(-1, manager.InsertPathName("Assets/Level.dat", false));
    int first = manager.InsertPathName("Assets/Level.dat", true);
    EXPECT_EQ(first, manager.InsertPathName("ASSETS/level.DAT", true));
    EXPECT_EQ(first, manager.InsertPathName("assets/level.dat", false));
    EXPECT_EQ("Assets/Level.dat", manager.GetPathName(first));
    EXPECT_EQ("Assets/Level.dat", manager.GetFileIdentifier(first).pathName);
    EXPECT_EQ(first + 1, manager.InsertPathName("other", true));
    // Indices start at 0, so a count of first + 2 shows that the spellings of the level path took
    // one entry and "other" the next.
    EXPECT_EQ(first + 2, manager.GetFileCount());
    EXPECT_EQ("", manager.GetPathName(99)); // an index from nowhere names no file
}

TEST_F(PersistentManagerTest, PathRemapKeepsTheFirstTargetAndAnEmptyTargetRemovesIt)
{
    PathNamePersistentManager& manager = *m_Manager;
    manager.SetPathRemap("library/mirel default resources", "relative/target");
    // Remap keys ignore case, so this addresses the existing entry. The call neither replaces the
    // target nor adds a second one.
    manager.SetPathRemap("LIBRARY/Mirel Default Resources", "/second/target");
    EXPECT_EQ("relative/target", manager.RemapPath("Library/Mirel Default Resources"));
    manager.SetPathRemap("library/MIREL default resources", "");
    // Without a remap a relative path is made absolute, while a path that is already absolute
    // comes back unchanged.
    EXPECT_EQ(MakeAbsolutePath("library/mirel default resources"),
              manager.RemapPath("library/mirel default resources"));
    EXPECT_EQ("/abs/plain", manager.RemapPath("/abs/plain"));
}

TEST_F(PersistentManagerTest, LoadsObjectsOnDemandAndResolvesTheirReferences)
{
    std::string level = PathOf("level");
    // A row holds the local ID, the value, then file ID and path ID of the strong reference and
    // the same two for the weak one. File ID 0 means the file itself, so {1, 7, 0, 2, 5, 3} points
    // strongly at local ID 2 of this file.
    ASSERT_TRUE(WriteLinkFile(level, {
                                         {1, 7, 0, 2, 5, 3}, // strong to local 2, weak to an unknown file ID
                                         {2, 9, 0, 0, 1, 0}, // weak with path ID 0
                                     }));
    TestLinkObject* first = Load(level, 1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(7, first->m_Value);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(first, FindObjectInIDMap(first->GetInstanceID()));
    // The reference already carries the target's instance ID, and the test can compare it before
    // it asks for the target itself.
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID(level, 2), first->m_Strong.GetInstanceID());
    EXPECT_EQ(0, first->m_Weak.GetInstanceID()); // file ID 5 is unknown to this file

    // The reference loads its target on first use.
    TestLinkObject* second = dynamic_pptr_cast<TestLinkObject>(ResolveInstanceID(first->m_Strong.GetInstanceID()));
    Track(first->m_Strong.GetInstanceID());
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(9, second->m_Value);
    EXPECT_EQ(0, second->m_Weak.GetInstanceID()); // path ID 0 is no object whatever the file ID
    EXPECT_EQ(201, m_Manager->GetClassIDFromPathAndLocalID(level, 2));
}

// Asking for an ID does not prove that the object exists, so callers have to be ready for a null
// result. The test covers an object missing from a real file, a missing file and an ID never
// handed out, and none of them may log anything.
TEST_F(PersistentManagerTest, MissingFilesAndObjectsGiveNullAndAreNotAvailable)
{
    std::string level = PathOf("level");
    ASSERT_TRUE(WriteLinkFile(level, {{1, 7}}));
    LogCapture capture;
    int present = m_Manager->GetInstanceIDFromPathAndLocalID(level, 1);
    int absentObject = m_Manager->GetInstanceIDFromPathAndLocalID(level, 5);
    int absentFile = m_Manager->GetInstanceIDFromPathAndLocalID(PathOf("nothing"), 1);
    EXPECT_TRUE(m_Manager->IsObjectAvailable(present));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(absentObject));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(absentFile));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(12345));
    EXPECT_EQ(nullptr, m_Manager->ReadObject(absentObject));
    EXPECT_EQ(nullptr, m_Manager->ReadObject(absentFile));
    EXPECT_EQ(nullptr, m_Manager->ReadObject(12345));
    EXPECT_EQ(-1, m_Manager->GetClassIDFromPathAndLocalID(level, 5));
    EXPECT_EQ(-1, m_Manager->GetClassIDFromPathAndLocalID(PathOf("nothing"), 1));
    EXPECT_TRUE(capture.NothingLogged());
}

TEST_F(PersistentManagerTest, DamagedFileIsNotOpenedAndTheNextUseTriesAgain)
{
    std::string level = PathOf("level");
    {
        FILE* file = std::fopen(level.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fputs("this is not a serialized file at all, only text", file);
        std::fclose(file);
    }
    // The ID is allotted before the file is first opened, so the failure to open it comes from the
    // read below.
    int id = m_Manager->GetInstanceIDFromPathAndLocalID(level, 1);
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, m_Manager->ReadObject(id));
        EXPECT_FALSE(m_Manager->IsStreamLoaded(level));
    }
    // A valid file now replaces the text under the same path. Loading succeeds without any reset
    // of the manager, so a failed open must not be remembered as final.
    ASSERT_TRUE(WriteLinkFile(level, {{1, 3}}));
    TestLinkObject* object = Load(level, 1);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(3, object->m_Value);
}

TEST_F(PersistentManagerTest, NegativeLocalIDInAFileNamesNoObject)
{
    std::string level = PathOf("level");
    // The strong reference names the file itself with path ID -4. The object still loads; the bad
    // reference becomes null and one error is logged.
    ASSERT_TRUE(WriteLinkFile(level, {{1, 7, 0, -4}}));
    LogCapture capture;
    TestLinkObject* object = Load(level, 1);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(0, object->m_Strong.GetInstanceID());
    EXPECT_TRUE(capture.ExactlyOneError("bad local ID -4"));
}

TEST_F(PersistentManagerTest, WritingAReferenceToANewFileAppendsOneExternalReference)
{
    std::string level = PathOf("level"), shared = PathOf("shared"), other = PathOf("other");
    // The file starts with one external reference, shared. File ID 0 is the file itself and ID n
    // is entry n - 1 of the external list, so the stored pair 1, 3 means local ID 3 in shared.
    ASSERT_TRUE(WriteLinkFile(level, {{1, 7, 1, 3}}, {shared}));
    ASSERT_NE(nullptr, Load(level, 1));
    int levelIndex = m_Manager->InsertPathName(level, false);
    int own = m_Manager->GetInstanceIDFromPathAndLocalID(level, 1);
    int inShared = m_Manager->GetInstanceIDFromPathAndLocalID(shared, 3);
    int inOther = m_Manager->GetInstanceIDFromPathAndLocalID(other, 4);
    int inOther2 = m_Manager->GetInstanceIDFromPathAndLocalID(other, 6);

    struct Case
    {
        int instanceID;
        int fileID;
        int pathID;
    };
    // The first reference into other appends it as file ID 2, and the second reuses that number.
    // Null, a negative runtime ID and an unknown ID are all written as 0, 0.
    const Case cases[] = {
        {own, 0, 1}, {inShared, 1, 3}, {inOther, 2, 4}, {inOther2, 2, 6}, {0, 0, 0}, {-20, 0, 0}, {77777, 0, 0},
    };
    m_Manager->Lock();
    // File IDs have meaning only relative to a file, so the level is made the active one before
    // converting. The push and the lock are undone in reverse order at the end.
    m_Manager->PushActiveFile(levelIndex);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.instanceID);
        int fileID = -1, pathID = -1;
        m_Manager->InstanceIDToPPtrIdentifier(c.instanceID, fileID, pathID);
        EXPECT_EQ(c.fileID, fileID);
        EXPECT_EQ(c.pathID, pathID);
    }
    // Reading the new number back gives the same object.
    EXPECT_EQ(inOther, m_Manager->PPtrIdentifierToInstanceID(2, 4));
    SerializedFile* file = m_Manager->GetSerializedFile(level);
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(2u, file->GetExternalRefs().size());
    // Entry 1 of the list is file ID 2, since 0 is taken by the file itself.
    EXPECT_EQ(other, file->GetExternalRefs()[1].pathName);
    m_Manager->PopActiveFile();
    m_Manager->Unlock();
}

TEST_F(PersistentManagerTest, UnloadedFileReopensWhenAnotherOfItsObjectsIsRead)
{
    std::string level = PathOf("level");
    ASSERT_TRUE(WriteLinkFile(level, {{1, 7}, {2, 8}}));
    TestLinkObject* first = Load(level, 1);
    ASSERT_NE(nullptr, first);
    int firstID = first->GetInstanceID();
    // Closing the stream leaves the objects already read from it alive and keeps their IDs; the
    // next read of another object opens the file again.
    m_Manager->UnloadStream(level);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(level));
    TestLinkObject* second = Load(level, 2);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(8, second->m_Value);
    EXPECT_TRUE(m_Manager->IsStreamLoaded(level));
    // The loaded object kept its identity across the closing.
    EXPECT_EQ(firstID, m_Manager->GetInstanceIDFromPathAndLocalID(level, 1));
}

TEST_F(PersistentManagerTest, UnloadUnusedStreamsKeepsFilesOpenedFromMemory)
{
    std::string onDisk = PathOf("disk");
    ASSERT_TRUE(WriteLinkFile(onDisk, {{1, 1}}));
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(BuildLinkFile({{1, 5}}, {}, bytes));
    // The whole file is passed as a single block, so the block size equals the total size and the
    // data begins at offset 0.
    uint8_t* blocks[1] = {bytes.data()};
    ASSERT_TRUE(m_Manager->LoadFromMemory("memory/file", blocks, bytes.size(), 0, bytes.size()));
    EXPECT_TRUE(m_Manager->HasMemoryStream("memory/file"));
    EXPECT_FALSE(m_Manager->HasMemoryStream("MEMORY/file")); // memory names are exact
    ASSERT_NE(nullptr, Load(onDisk, 1));
    TestLinkObject* fromMemory = Load("memory/file", 1);
    ASSERT_NE(nullptr, fromMemory);
    EXPECT_EQ(5, fromMemory->m_Value);

    // A file on disk can be opened again when needed, but a memory file has no path to reopen. The
    // sweep therefore closes the first and keeps the second, which goes away when it is unloaded
    // by name.
    m_Manager->UnloadUnusedStreams();
    EXPECT_FALSE(m_Manager->IsStreamLoaded(onDisk));
    EXPECT_TRUE(m_Manager->IsStreamLoaded("memory/file"));
    m_Manager->UnloadStream("memory/file");
    EXPECT_FALSE(m_Manager->HasMemoryStream("memory/file"));
}

TEST_F(PersistentManagerTest, DestroyedPersistentObjectIsForgottenAndNotReadAgain)
{
    std::string level = PathOf("level");
    ASSERT_TRUE(WriteLinkFile(level, {{1, 7}}));
    TestLinkObject* object = Load(level, 1);
    ASSERT_NE(nullptr, object);
    // Kept aside because the object cannot be asked once it is destroyed.
    int id = object->GetInstanceID();
    DestroySingleObject(object);
    int fileIndex = -1, localID = 0;
    // Destroying the object removes the link from its ID to the file, unlike unloading the stream,
    // which keeps it.
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedIdentifier(id, fileIndex, localID));
    EXPECT_EQ(nullptr, m_Manager->ReadObject(id));
    // The file will not produce it under a new ID either while it stays open.
    int again = m_Manager->GetInstanceIDFromPathAndLocalID(level, 1);
    // With the old link gone, the same path and local ID get a fresh instance ID. That alone does
    // not make the object readable.
    EXPECT_NE(id, again);
    EXPECT_FALSE(m_Manager->IsObjectAvailable(again));
}

TEST_F(PersistentManagerTest, ReloadFromDiskRestoresStoredStateAndRefusesObjectsWithoutAFile)
{
    std::string level = PathOf("level");
    ASSERT_TRUE(WriteLinkFile(level, {{1, 7}}));
    TestLinkObject* object = Load(level, 1);
    ASSERT_NE(nullptr, object);
    object->m_Value = 100;
    // The reload writes the stored value over the live object, so the pointer held here stays
    // valid and 100 turns back into 7.
    EXPECT_TRUE(m_Manager->ReloadFromDisk(object));
    EXPECT_EQ(7, object->m_Value);

    // This object was made at run time and has no link to a file, which gives a different error
    // from the orphan below, whose ID does lead to a path.
    TestLinkObject* runtime = NewTestObject<TestLinkObject>();
    {
        LogCapture capture;
        EXPECT_FALSE(m_Manager->ReloadFromDisk(runtime));
        EXPECT_TRUE(capture.ExactlyOneError("Trying to reload asset from disk that is not stored on disk"));
    }
    DestroySingleObject(runtime);

    m_Manager->GetInstanceIDFromPathAndLocalID(PathOf("gone"), 1);
    TestLinkObject* orphan = NewTestObject<TestLinkObject>();
    int orphanID = m_Manager->GetInstanceIDFromPathAndLocalID(PathOf("gone"), 1);
    // An object whose file is gone: stand one in under the file's ID.
    UnregisterInstanceID(orphan);
    // The ID is changed without registering it, so the object has to leave the registry under its
    // old ID first. It then carries an ID that maps to a file which does not exist.
    orphan->SetInstanceIDUnregistered(orphanID);
    {
        LogCapture capture;
        EXPECT_FALSE(m_Manager->ReloadFromDisk(orphan));
        EXPECT_TRUE(capture.ExactlyOneError("Trying to reload asset but can't find object on disk"));
    }
    // The orphan is no longer registered, so it is deleted by the call that skips unregistering,
    // unlike the runtime object above.
    DeleteObjectNoUnregister(orphan);
}
