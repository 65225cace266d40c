/*
 * Carries messages from native threads to the main thread. PluginSendMessage builds a record from
 * copied texts and moves it into the process-wide queue; DeliverAll later takes out the whole
 * batch and passes it to the installed receiver. The string and array classes own their heap
 * memory, so a record stays valid after the poster's own buffers are gone. One mutex guards the
 * message list and the receiver with its data.
 */
#include "Platform/Shell/NativeMessageQueue.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <cstring>
#include <utility>

NativeMessageString::NativeMessageString(const char* text)
{
    if (text)
        Assign(text, static_cast<int32_t>(std::strlen(text)));
}

// The length decides, not a terminator: the bytes may contain NULs, although readers of c_str()
// stop at the first one.
NativeMessageString::NativeMessageString(const char* bytes, int32_t length)
{
    Assign(bytes, length);
}

NativeMessageString::NativeMessageString(const NativeMessageString& other)
{
    Assign(other.m_Buffer, other.m_Length);
}

NativeMessageString& NativeMessageString::operator=(const NativeMessageString& other)
{
    // Without this test, assigning a string to itself would release its text and then find nothing
    // left to copy.
    if (this != &other)
    {
        Release();
        Assign(other.m_Buffer, other.m_Length);
    }
    return *this;
}

// The source is set to null so that its destructor does not free the buffer now owned here.
// noexcept matters as well: std::vector copies elements on growth when their move may throw.
NativeMessageString::NativeMessageString(NativeMessageString&& other) noexcept
    : m_Length(other.m_Length), m_Buffer(other.m_Buffer)
{
    other.m_Length = 0;
    other.m_Buffer = nullptr;
}

NativeMessageString& NativeMessageString::operator=(NativeMessageString&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_Length = other.m_Length;
        m_Buffer = other.m_Buffer;
        other.m_Length = 0;
        other.m_Buffer = nullptr;
    }
    return *this;
}

NativeMessageString::~NativeMessageString()
{
    Release();
}

// Overwrites m_Buffer without freeing it, so the string must own nothing on entry: callers are
// constructors or have just called Release. Null bytes or a length of 0 or less leave it empty.
// "abc" has length 3, takes 4 bytes and gets its NUL at index 3.
void NativeMessageString::Assign(const char* bytes, int32_t length)
{
    if (!bytes || length <= 0)
        return;
    m_Buffer = new char[static_cast<size_t>(length) + 1];
    std::memcpy(m_Buffer, bytes, static_cast<size_t>(length));
    m_Buffer[length] = '\0';
    m_Length = length;
}

void NativeMessageString::Release()
{
    delete[] m_Buffer;
    m_Buffer = nullptr;
    m_Length = 0;
}

// The members start as null and 0 from their initialisers, so the Release inside the assignment
// has nothing to free.
NativeMessageArgumentArray::NativeMessageArgumentArray(const NativeMessageArgumentArray& other)
{
    *this = other;
}

NativeMessageArgumentArray& NativeMessageArgumentArray::operator=(const NativeMessageArgumentArray& other)
{
    if (this != &other)
    {
        // Resize drops the old elements and makes fresh ones; each element's assignment then
        // copies its own text and nested array, which makes the copy deep at every level.
        Resize(other.m_Count);
        for (int32_t i = 0; i < m_Count; ++i)
            m_Elements[i] = other.m_Elements[i];
    }
    return *this;
}

NativeMessageArgumentArray::NativeMessageArgumentArray(NativeMessageArgumentArray&& other) noexcept
    : m_Count(other.m_Count), m_Elements(other.m_Elements)
{
    other.m_Count = 0;
    other.m_Elements = nullptr;
}

NativeMessageArgumentArray& NativeMessageArgumentArray::operator=(NativeMessageArgumentArray&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_Count = other.m_Count;
        m_Elements = other.m_Elements;
        other.m_Count = 0;
        other.m_Elements = nullptr;
    }
    return *this;
}

NativeMessageArgumentArray::~NativeMessageArgumentArray()
{
    Release();
}

// Old contents are lost even when the count stays the same. A count of 0 or less leaves the array
// empty.
void NativeMessageArgumentArray::Resize(int32_t count)
{
    Release();
    if (count <= 0)
        return;
    m_Elements = new NativeMessageArgument[static_cast<size_t>(count)];
    // Set only after the allocation has succeeded, so a throwing new leaves an empty array rather
    // than a count without elements.
    m_Count = count;
}

void NativeMessageArgumentArray::Release()
{
    delete[] m_Elements;
    m_Elements = nullptr;
    m_Count = 0;
}

void NativeMessageQueue::Post(const NativeMessage& message)
{
    // The deep copy allocates, so it is made before the lock is taken and other posters do not
    // wait for it.
    NativeMessage copy(message);
    Mutex::AutoLock lock(m_Mutex);
    m_Messages.push_back(std::move(copy));
}

void NativeMessageQueue::Post(NativeMessage&& message)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Messages.push_back(std::move(message));
}

void NativeMessageQueue::DeliverAll()
{
    // Taken under the lock and used after it: a SetReceiver call during the pass takes effect at
    // the next pass, while this one finishes with the old pair.
    NativeMessageReceiver receiver;
    void* userData;
    std::vector<NativeMessage> batch;
    {
        // Take the whole batch in one swap; the lock is released before any script runs, so
        // a poster never waits for a delivery and a receiver may post without deadlocking.
        Mutex::AutoLock lock(m_Mutex);
        receiver = m_Receiver;
        userData = m_ReceiverData;
        if (!receiver || m_Messages.empty())
            return;
        batch.swap(m_Messages);
    }
    for (const NativeMessage& message : batch)
        receiver(message, userData);
    // Destroys the messages outside the lock but keeps the vector's capacity, which the swap below
    // can reuse.
    batch.clear();
    // Hand the storage back for the next frames unless posts during the pass already made some.
    Mutex::AutoLock lock(m_Mutex);
    if (m_Messages.empty() && m_Messages.capacity() < batch.capacity())
        m_Messages.swap(batch);
}

DECLARE_ENGINE_HOOK(NativeMessageQueue::SetReceiver);
// Receiver and data change under one lock, so a pass cannot pair one with the other's predecessor.
// Old userData must stay valid until a pass already running has ended.
void NativeMessageQueue::SetReceiver(NativeMessageReceiver receiver, void* userData)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Receiver = receiver;
    m_ReceiverData = userData;
}

NativeMessageReceiver NativeMessageQueue::GetReceiver()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Receiver;
}

size_t NativeMessageQueue::GetQueuedCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Messages.size();
}

// A batch that DeliverAll has already swapped out is not affected and is still delivered.
void NativeMessageQueue::Clear()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Messages.clear();
}

NativeMessageQueue& GetNativeMessageQueue()
{
    // Never destroyed: plug-in threads may still post while the process exits.
    static NativeMessageQueue* queue = new NativeMessageQueue();
    return *queue;
}

extern "C" void PluginSendMessage(const char* objectName, const char* methodName, const char* message)
{
    NativeMessage record;
    record.objectName = NativeMessageString(objectName);
    record.methodName = NativeMessageString(methodName);
    record.argument.type = kNativeArgumentString;
    record.argument.intValue = -1;
    record.argument.floatValue = -1.0f;
    record.argument.stringValue = NativeMessageString(message);
    GetNativeMessageQueue().Post(std::move(record));
}
