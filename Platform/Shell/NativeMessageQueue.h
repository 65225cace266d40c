#pragma once
// Messages from native code (plug-in halves, on any thread) to the scripts: posted as
// (GameObject name, method name, argument), delivered on the main thread once per frame through
// the receiver the scripting side installs.

#include "Runtime/Utilities/Mutex.h"

#include <cstdint>
#include <vector>

// An owned copy of a text: byte count without the terminator, and a heap copy followed by a NUL
// (null for the empty or missing text; readers see "" then).
class NativeMessageString
{
public:
    NativeMessageString() {}
    explicit NativeMessageString(const char* text);
    NativeMessageString(const char* bytes, int32_t length);
    NativeMessageString(const NativeMessageString& other);
    NativeMessageString& operator=(const NativeMessageString& other);
    // Moves hand the buffer over, so the queue's growth never copies texts.
    NativeMessageString(NativeMessageString&& other) noexcept;
    NativeMessageString& operator=(NativeMessageString&& other) noexcept;
    ~NativeMessageString();

    const char* c_str() const { return m_Buffer ? m_Buffer : ""; }
    int32_t length() const { return m_Length; }

private:
    void Assign(const char* bytes, int32_t length);
    void Release();

    int32_t m_Length = 0;
    char* m_Buffer = nullptr; // owned; null when empty
};

struct NativeMessageArgument;

// A counted, owned array of arguments; copies are deep.
class NativeMessageArgumentArray
{
public:
    NativeMessageArgumentArray() {}
    NativeMessageArgumentArray(const NativeMessageArgumentArray& other);
    NativeMessageArgumentArray& operator=(const NativeMessageArgumentArray& other);
    NativeMessageArgumentArray(NativeMessageArgumentArray&& other) noexcept;
    NativeMessageArgumentArray& operator=(NativeMessageArgumentArray&& other) noexcept;
    ~NativeMessageArgumentArray();

    // Replaces the contents by `count` default-made arguments.
    void Resize(int32_t count);
    int32_t size() const { return m_Count; }
    NativeMessageArgument& operator[](int32_t index);
    const NativeMessageArgument& operator[](int32_t index) const;

private:
    void Release();

    int32_t m_Count = 0;
    NativeMessageArgument* m_Elements = nullptr; // owned, m_Count of them
};

enum NativeMessageArgumentType : int32_t
{
    kNativeArgumentNone = 1,
    kNativeArgumentInt = 2,
    kNativeArgumentFloat = 3,
    kNativeArgumentString = 4,
    kNativeArgumentArray = 5
};

// A typed value; any type other than 2..5 counts as none.
struct NativeMessageArgument
{
    int32_t type = kNativeArgumentNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    NativeMessageString stringValue;
    NativeMessageArgumentArray arrayValue;
};

inline NativeMessageArgument& NativeMessageArgumentArray::operator[](int32_t index)
{
    return m_Elements[index];
}

inline const NativeMessageArgument& NativeMessageArgumentArray::operator[](int32_t index) const
{
    return m_Elements[index];
}

// The queued record: the names, then the argument inline.
struct NativeMessage
{
    NativeMessageString objectName;
    NativeMessageString methodName;
    NativeMessageArgument argument;
};

// Called on the main thread for each message of a delivery pass, in posting order; it finds the
// GameObject, boxes the argument and sends the script message. The queue's lock is not held, so
// the receiver may post (the new message waits for the next pass) or wait for threads that post.
typedef void (*NativeMessageReceiver)(const NativeMessage& message, void* userData);

class NativeMessageQueue
{
public:
    // Appends a deep copy. Any thread; holds the lock only while appending.
    void Post(const NativeMessage& message);
    // Takes the message over without copying it.
    void Post(NativeMessage&& message);
    // Main thread, once per frame: hands every message posted before the pass began to the
    // receiver and removes it. Messages posted during the pass, from any thread, wait for the
    // next pass, so a receiver that posts on every delivery cannot make a pass endless. With no
    // receiver installed the messages are kept for the first pass that has one.
    void DeliverAll();

    // Null uninstalls. The program's wiring installs the receiver at start-up.
    void SetReceiver(NativeMessageReceiver receiver, void* userData);
    NativeMessageReceiver GetReceiver();
    size_t GetQueuedCount();
    // Drops every queued message (tests, and shut-down).
    void Clear();

private:
    Mutex m_Mutex;
    std::vector<NativeMessage> m_Messages;  // guarded by m_Mutex, in posting order
    NativeMessageReceiver m_Receiver = nullptr; // guarded by m_Mutex
    void* m_ReceiverData = nullptr;
};

// The process-wide queue, made on first use and never destroyed.
NativeMessageQueue& GetNativeMessageQueue();

// The plug-ins' entry point: queues (object, method, message text) with a string argument
// (integer -1, float -1). Null names and a null text are stored as empty. Any thread.
extern "C" void PluginSendMessage(const char* objectName, const char* methodName, const char* message);
