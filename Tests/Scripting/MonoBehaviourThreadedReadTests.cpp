// A script component read on a thread other than the main thread (the loading thread): the
// thread is attached to the runtime for the script fields, and without a free attach slot the
// fields are left alone with an error instead of calling into the runtime unattached.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/TestSupport/LogCapture.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
// Saves a script component to bytes and reads them into a fresh component on a second thread. A
// test calls SavedReceiver, NewBehaviour and ReadOnAnotherThread in that order, then looks at the
// outcome through Tag or the component itself.
class ThreadedRead : public ScriptSceneFixture
{
protected:
    std::string Tag(MonoBehaviour* behaviour)
    {
        MonoObject* instance = behaviour ? behaviour->GetInstance() : nullptr;
        // Without a managed instance there is no field to read. The marker text makes a comparison
        // fail with a readable message.
        if (!instance)
            return "<no instance>";
        MonoClassField* field = mono_class_get_field_from_name(TestScriptClass("MessageReceiver"), "m_Tag");
        MonoString* text = nullptr;
        // For a reference field the runtime stores the object pointer in the destination, hence
        // the address of a MonoString pointer.
        mono_field_get_value(instance, field, &text);
        return ScriptingStringToStdString(text);
    }

    MonoBehaviour* NewBehaviour()
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(
            Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(behaviour, nullptr);
        // The component belongs to no game object, so its ID is noted here for TearDown to destroy
        // it.
        m_Created.push_back(behaviour->GetInstanceID());
        return behaviour;
    }

    void TearDown() override
    {
        // IDs are kept instead of pointers, so an object that is already gone is simply not found.
        // The fixture's own objects go before the base class tears down the rest.
        for (int instanceID : m_Created)
            if (Object* object = FindObjectInIDMap(instanceID))
                DestroySingleObject(object);
        ScriptSceneFixture::TearDown();
    }

    dynamic_array<uint8_t> SavedReceiver(const char* tag)
    {
        GameObject& gameObject = NewGameObject("saved");
        MonoBehaviour* receiver = AddScript(gameObject, "MessageReceiver");
        MonoClassField* field = mono_class_get_field_from_name(TestScriptClass("MessageReceiver"), "m_Tag");
        // Setting a reference field takes the object pointer itself, unlike the read in Tag, which
        // takes an address. The tag is set on the managed instance, so the saved bytes have to
        // pick it up from there.
        mono_field_set_value(receiver->GetInstance(), field, mono_string_new(mono_domain_get(), tag));
        dynamic_array<uint8_t> bytes;
        WriteObjectToVector(*receiver, bytes, 0);
        return bytes;
    }

    static bool ReadOnAnotherThread(MonoBehaviour* behaviour, const dynamic_array<uint8_t>& bytes)
    {
        bool read = false;
        std::thread loader([&] { read = ReadObjectFromVector(*behaviour, bytes, 0); });
        // The join ends the thread before the result is returned, so the references captured by
        // the lambda stay valid and the flag needs no lock.
        loader.join();
        return read;
    }

    std::vector<int> m_Created;
};

// Holds one attach slot on a thread of its own until destroyed.
class SlotHolder
{
public:
    SlotHolder()
        : m_Thread([this] {
              ScopedScriptingThreadAttach attach(GetScriptingRootDomain());
              // The attach comes first and the ready flag second, so the constructor cannot return
              // before the attach attempt is over.
              std::unique_lock<std::mutex> lock(m_Mutex);
              m_Ready = true;
              m_Changed.notify_all();
              // Waiting gives up the mutex but not the attach object, which lives on this thread's
              // stack and keeps the slot until release is requested.
              m_Changed.wait(lock, [this] { return m_Release; });
          })
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Ready; });
    }
    ~SlotHolder()
    {
        {
            // The flag changes under the mutex, so the thread cannot miss it between testing the
            // condition and going to sleep. The join that follows makes sure the attach object is
            // destroyed before the destructor ends.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Release = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Ready = false;
    bool m_Release = false;
    // Must stay the last member: members are initialised in declaration order, and the thread uses
    // the mutex, the condition variable and both flags as soon as it starts.
    std::thread m_Thread;
};
}

TEST_F(ThreadedRead, TheLoadingThreadAttachesToReadTheScriptFieldsAndDetachesAfterwards)
{
    const dynamic_array<uint8_t> bytes = SavedReceiver("from file");
    MonoBehaviour* copy = NewBehaviour();
    LogCapture capture;
    ASSERT_TRUE(ReadOnAnotherThread(copy, bytes));
    EXPECT_EQ(Tag(copy), "from file");
    EXPECT_TRUE(capture.NothingLogged());

    // The reader's slot was given back: four other threads can still attach.
    std::vector<std::unique_ptr<SlotHolder>> holders;
    for (int i = 0; i < kScriptingAttachSlots; ++i)
        holders.push_back(std::make_unique<SlotHolder>());
    // Starts as true so that a false can only have come from the thread's own attempt.
    bool fifthAttached = true;
    std::thread fifth([&] {
        ScopedScriptingThreadAttach attach(GetScriptingRootDomain());
        fifthAttached = attach.IsAttached();
    });
    fifth.join();
    EXPECT_FALSE(fifthAttached);
}

TEST_F(ThreadedRead, WithoutAFreeAttachSlotTheFieldsAreLeftAloneAndThatIsReported)
{
    const dynamic_array<uint8_t> bytes = SavedReceiver("unread");
    MonoBehaviour* copy = NewBehaviour();
    LogCapture capture;
    {
        // The inner scope keeps the holders alive for the whole read and gives their slots back
        // before the results are checked.
        std::vector<std::unique_ptr<SlotHolder>> holders;
        for (int i = 0; i < kScriptingAttachSlots; ++i)
            holders.push_back(std::make_unique<SlotHolder>());
        ReadOnAnotherThread(copy, bytes);
    }
    EXPECT_EQ(capture.CountMatching(kLogTypeError, "could not attach to the scripting runtime"), 1u);
    // The managed instance was never created, yet the script reference checked next did arrive:
    // only the part that needs the runtime is skipped.
    EXPECT_EQ(copy->GetInstance(), nullptr);
    EXPECT_EQ(copy->GetScriptPPtr().GetInstanceID(), ScriptFor("MessageReceiver")->GetInstanceID());
}
