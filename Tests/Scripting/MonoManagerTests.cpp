// Runtime start-up and the MonoManager: AOT registration, assembly selection and failures,
// class lookups by name, assembly and namespace.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingMethodRegistry.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The load address of the module whose mapped code holds the address, or null for anonymous
// (JIT) memory.
void* ModuleOfCode(const void* code)
{
    Dl_info info;
    if (!code || !dladdr(code, &info))
        return nullptr;
    // The load base is the same for every address in one module, so comparing two of these
    // pointers tells whether two functions share a module.
    return info.dli_fbase;
}

// A throw-away data folder with its own Managed/ folder; the current directory is switched to
// it for the test's lifetime, as the loader reads "Managed" relative to the data folder.
class ScratchDataFolder
{
public:
    ScratchDataFolder()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/mirel-managed-XXXXXX";
        m_Folder = mkdtemp(pattern);
        mkdir((m_Folder + "/Managed").c_str(), 0700);
        char cwd[PATH_MAX];
        // Remembered so the destructor can go back; the current directory belongs to the whole
        // process, and later tests depend on it.
        m_Previous = getcwd(cwd, sizeof(cwd)) ? cwd : "";
        EXPECT_EQ(chdir(m_Folder.c_str()), 0);
    }
    ~ScratchDataFolder()
    {
        // Leave the folder before deleting it, or the process would be left in a directory that no
        // longer exists.
        EXPECT_EQ(chdir(m_Previous.c_str()), 0);
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }
    void Link(const std::string& name, const std::string& target)
    {
        // A relative target would be resolved from Managed/ and not from the current directory, so
        // callers pass paths built from the test data folder.
        EXPECT_EQ(symlink(target.c_str(), (m_Folder + "/Managed/" + name).c_str()), 0);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary that closes at the end of the statement, so the bytes are
        // written out before the method returns.
        std::ofstream(m_Folder + "/Managed/" + name, std::ios::binary) << bytes;
    }

private:
    std::string m_Folder;
    std::string m_Previous;
};
}

TEST(ManagedRuntime, EngineAssemblyRunsFromItsStaticImageWhileScriptsRunUnderTheJIT)
{
    MonoClass* utility = mono_class_from_name(EngineImage(), "MirelEngine", "StackTraceUtility");
    ASSERT_NE(utility, nullptr);
    MonoMethod* engineMethod = mono_class_get_method_from_name(utility, "ExtractStackTrace", 0);
    ASSERT_NE(engineMethod, nullptr);
    MonoMethod* scriptMethod = mono_class_get_method_from_name(TestScriptClass("InvocationProbe"), "Add", 2);
    ASSERT_NE(scriptMethod, nullptr);

    // The helper's own address marks the module of the test program. Engine code must come from
    // that same module, as its image is linked in, while script code must not: for JIT memory the
    // helper gives null.
    void* self = ModuleOfCode(reinterpret_cast<const void*>(&ModuleOfCode));
    ASSERT_NE(self, nullptr);
    // mono_compile_method returns the address of the native code, taking precompiled code where it
    // is registered and compiling otherwise.
    EXPECT_EQ(ModuleOfCode(mono_compile_method(engineMethod)), self);
    EXPECT_NE(ModuleOfCode(mono_compile_method(scriptMethod)), self);

    // And the registered image is callable: the engine helper returns the caller's frames.
    MonoObject* exception = nullptr;
    // The method is static and has no parameters, so both the object and the argument array are
    // null.
    MonoObject* trace = mono_runtime_invoke(engineMethod, nullptr, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_NE(trace, nullptr);
}

TEST(ManagedRuntime, StartupLoadsEngineAndScriptsButNeverTheSecondSlot)
{
    MonoManager& manager = GetMonoManager();
    EXPECT_NE(manager.GetImage(0), nullptr);
    EXPECT_EQ(manager.GetImage(1), nullptr);
    EXPECT_NE(manager.GetImage(2), nullptr);
    // One bit per assembly index: 0x5 is bits 0 and 2, the engine and the test scripts, with bit 1
    // clear.
    EXPECT_EQ(manager.GetAvailableAssemblyMask(), 0x5u);
    EXPECT_EQ(manager.GetAssemblyIndex("MirelTestScripts.dll"), 2);
    // Names are compared with case, so a lower-case first letter is enough to miss.
    EXPECT_EQ(manager.GetAssemblyIndex("mirelTestScripts.dll"), -1);
    EXPECT_EQ(manager.GetAssemblyIndexForImage(TestScriptsImage()), 2);
    // The core library is loaded by the runtime but is not in the manager's list, so it has no
    // index.
    EXPECT_EQ(manager.GetAssemblyIndexForImage(mono_get_corlib()), -1);
    EXPECT_NE(manager.GetCommonClasses().extractStringFromExceptionInternal, nullptr);
    EXPECT_NE(manager.GetCommonClasses().monoBehaviour, nullptr);
}

TEST(ManagedRuntime, ReloadReportsEachSelectedAssemblyThatFailsAndSkipsAbsentOnes)
{
    ScratchDataFolder folder;
    const std::string managed = TestDataFolder() + "/Managed/";
    folder.Link("MirelEngine.dll", managed + "MirelEngine.dll");
    // A valid assembly under another name: if index 1 stays empty, that is due to the selection
    // and not to a failed load.
    folder.Link("Second.dll", managed + "MirelTestScripts.dll");
    folder.Write("Broken.dll", "MZ this is not an image");

    // A manager of its own, so the list and images of the running one are left alone.
    MonoManager manager;
    manager.GetAssemblyNames() = {"MirelEngine.dll", "Second.dll", "Broken.dll", "Absent.dll"};
    // Index 1 is never selected even though its file exists; the absent file is not selected.
    EXPECT_EQ(manager.GetAvailableAssemblyMask(), 0x5u);

    LogCapture capture;
    // The result is 0 when all selected assemblies load, 1 when the engine loads but another one
    // fails, and 2 when the engine itself fails. Here index 2 is broken, so 1 is expected, and the
    // engine classes remain usable.
    EXPECT_EQ(manager.ReloadAssembly(manager.GetAvailableAssemblyMask()), 1);
    EXPECT_TRUE(capture.ExactlyOneError("Loading script assembly \"Managed/Broken.dll\" failed!"));
    EXPECT_NE(manager.GetImage(0), nullptr);
    EXPECT_EQ(manager.GetImage(1), nullptr);
    EXPECT_EQ(manager.GetImage(2), nullptr);
    EXPECT_NE(manager.ClassIDToScriptingClass(1), nullptr); // GameObject
}

TEST(ManagedRuntime, WithoutTheEngineAssemblyReloadFailsAndLeavesNoTables)
{
    ScratchDataFolder folder;
    MonoManager manager;
    manager.GetAssemblyNames() = {"MirelEngine.dll"};
    LogCapture capture;
    // The folder is empty, but the mask asks for index 0 explicitly, so the load is attempted and
    // fails.
    EXPECT_EQ(manager.ReloadAssembly(1), 2);
    EXPECT_TRUE(capture.ExactlyOneError("Loading script assembly \"Managed/MirelEngine.dll\" failed!"));
    EXPECT_EQ(manager.GetImage(0), nullptr);
    EXPECT_EQ(manager.ClassIDToScriptingClass(1), nullptr);
    EXPECT_EQ(manager.GetCommonClasses().extractStringFromExceptionInternal, nullptr);
    // The tables the running manager published are untouched.
    EXPECT_NE(InstantiateScriptingWrapperForClassID(1), nullptr);
}

TEST(ManagedRuntime, ASecondReloadIsReportedAndCarriedOutAndDisconnectsEveryWrapper)
{
    ScratchDataFolder folder;
    folder.Link("MirelEngine.dll", TestDataFolder() + "/Managed/MirelEngine.dll");
    MonoManager manager;
    manager.GetAssemblyNames() = {"MirelEngine.dll"};
    EXPECT_EQ(manager.ReloadAssembly(1), 0);

    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    // Asking for the wrapper links both sides: the native object remembers its wrapper, and the
    // wrapper holds a pointer back. The second reload has to undo both.
    MonoObject* wrapper = GetScriptingWrapperForObject(gameObject);
    ASSERT_NE(wrapper, nullptr);
    // The pinned handle keeps the wrapper alive and at the same address after the native object
    // lets go of it, so the raw pointer can still be read below.
    const uint32_t keep = mono_gchandle_new(wrapper, true);

    LogCapture capture;
    // The error is only a report: the call still returns 0 and the engine image is there
    // afterwards.
    EXPECT_EQ(manager.ReloadAssembly(1), 0);
    EXPECT_TRUE(capture.ExactlyOneError("Reload Assembly may not be called multiple times in the player"));
    // Both directions are cut: the object has no cached wrapper and no handle, and the wrapper no
    // longer points to the object.
    EXPECT_EQ(gameObject->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(gameObject->GetGCHandle(), 0u);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), nullptr);
    EXPECT_NE(manager.GetImage(0), nullptr);
    mono_gchandle_free(keep);
    DestroyObjectHighLevel(gameObject);
}

TEST(ManagedRuntime, ClassLookupsByAssemblyNamespaceAndEngineNamespace)
{
    MonoManager& manager = GetMonoManager();
    struct Case
    {
        const char* className;
        const char* nameSpace;
        const char* assembly;
        bool found;
    };
    const Case cases[] = {
        {"String", "System", "mscorlib", true},                       // loaded, not in the list
        {"InvocationProbe", "MirelTests", "MirelTestScripts.dll", true}, // by list index
        {"InvocationProbe", "MirelTests", "MirelEngine.dll", false},
        {"String", "System", "NoSuchAssembly", false},
        {"Anything", "", "MirelEngine-firstpass.dll", false}, // listed but not loaded
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.assembly) + " " + c.className);
        // The pointer is reduced to found or not found, since the cases differ only in that.
        EXPECT_EQ(manager.GetScriptingClass(c.className, c.nameSpace, c.assembly) != nullptr, c.found);
    }

    // One capture spans all the lookups up to the next check, so none of them may log, including
    // the three that find nothing.
    LogCapture capture;
    EXPECT_NE(FindEngineClassMethod("StackTraceUtility", "PostprocessStacktrace"), nullptr);
    EXPECT_EQ(FindEngineClassMethod("NoSuchClass", "Method"), nullptr);
    EXPECT_EQ(FindEngineClassMethod("StackTraceUtility", "NoSuchMethod"), nullptr);
    // Int32 lives in the core library, which has no index in the list, so this search reaches
    // beyond the listed assemblies.
    EXPECT_EQ(manager.FindClassInAssemblies("Int32", "System"), mono_get_int32_class());
    // With true as the second argument a missing class is accepted silently; the same call without
    // it, further down, logs an error.
    EXPECT_EQ(manager.GetEngineClass("NoSuchClass", true), nullptr);
    EXPECT_TRUE(capture.NothingLogged());

    EXPECT_EQ(manager.GetEngineClass("NoSuchClass"), nullptr);
    EXPECT_TRUE(capture.ExactlyOneError("Mono Class NoSuchClass couldn't be found! This might lead to random crashes later on!"));
    // Drops the class error, so that the next check counts the method error alone.
    capture.Clear();
    EXPECT_EQ(manager.GetEngineMethod("StackTraceUtility", "Nope"), nullptr);
    EXPECT_TRUE(capture.ExactlyOneError(
        "Mono Class StackTraceUtility and method Nope couldn't be found! This might lead to random crashes later on!"));
}

TEST(ManagedRuntime, TheClassIDMapHoldsOnlyClassesNamedLikeTheirEngineClass)
{
    MonoManager& manager = GetMonoManager();
    MonoClass* component = manager.GetEngineClass("Component");
    MonoClass* gameObject = manager.GetEngineClass("GameObject");
    EXPECT_EQ(manager.ClassIDForScriptingClass(component), 2);
    EXPECT_EQ(manager.ClassIDForScriptingClass(gameObject), 1);
    // The lookup is exact: a script class gets -1 and not the ID of an engine class it derives
    // from.
    EXPECT_EQ(manager.ClassIDForScriptingClass(TestScriptClass("LifeCycleRecorder")), -1);
    EXPECT_EQ(manager.ClassIDForScriptingClass(nullptr), -1);
    EXPECT_EQ(manager.ClassIDToScriptingClass(0), nullptr);
}

TEST(ManagedRuntime, PlatformAssembliesAreThoseInTheRuntimeFolders)
{
    // The decision rests on the file path alone, so the script assembly in the data folder is a
    // plain negative case.
    EXPECT_TRUE(IsPlatformAssemblyCallback(mono_image_get_filename(mono_get_corlib())));
    EXPECT_FALSE(IsPlatformAssemblyCallback((TestDataFolder() + "/Managed/MirelTestScripts.dll").c_str()));
}

TEST(ManagedRuntime, WrappersAreInstantiatedOnlyForRegisteredClassIDs)
{
    MonoObject* wrapper = InstantiateScriptingWrapperForClassID(1);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(wrapper)), "GameObject");
    // A class without a managed class of its own is seen through its nearest ancestor's; one
    // whose only ancestor with a managed class would be Object itself gets none.
    MonoObject* transform = InstantiateScriptingWrapperForClassID(4);
    ASSERT_NE(transform, nullptr);
    // The expected name depends on the engine assembly: if it has a class for ID 4 the wrapper is
    // a Transform, otherwise the nearest ancestor's Component.
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(transform)),
                 GetMonoManager().FindEngineScriptingClassForClassID(4, nullptr) ? "Transform" : "Component");
    EXPECT_EQ(InstantiateScriptingWrapperForClassID(130), nullptr); // NamedObject
    // IDs outside the registered ones, one negative and one very large (1 << 20 is 1048576), give
    // null like any other unknown ID.
    EXPECT_EQ(InstantiateScriptingWrapperForClassID(-1), nullptr);
    EXPECT_EQ(InstantiateScriptingWrapperForClassID(1 << 20), nullptr);
}
