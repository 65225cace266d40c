#include "Runtime/Utilities/ConstantString.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/StartupRegistry.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
// An owned copy is one block: a 64-bit header word, then the text and its terminating zero. The
// header holds the reference count in bits 0-47 and the memory label in bits 48-63. The count is
// wide enough that it can never carry into the label: 2^48 handles would need 2 PiB.
constexpr int kLabelShift = 48;
constexpr uint64_t kCountMask = (uint64_t(1) << kLabelShift) - 1;
constexpr size_t kHeaderSize = sizeof(std::atomic<uint64_t>);

static_assert(sizeof(uintptr_t) == sizeof(void*) && sizeof(ConstantString) == sizeof(void*),
              "the handle is one pointer-sized word");
static_assert(sizeof(std::atomic<uint64_t>) == 8 && std::atomic<uint64_t>::is_always_lock_free,
              "the header is one lock-free 64-bit word");
static_assert(kHeaderSize % 2 == 0, "an owned text's address must keep bit 0 clear for the tag");
static_assert(kMemLabelCount <= (1 << (64 - kLabelShift)), "every label fits in the header's label bits");

const char* const kCommonStrings[] = {"", "TextMesh"};

// The table record, allocated under "String"; the array is under "DynamicArray", the texts under
// "StaticString". Written at start-up and exit only, or on first use under the mutex.
struct CommonStringTable
{
    dynamic_array<char*> texts{kMemDynamicArray};
};
std::atomic<CommonStringTable*> s_Table{nullptr};
std::mutex s_TableMutex;

CommonStringTable* BuildTableLocked()
{
    CommonStringTable* table = s_Table.load(std::memory_order_acquire);
    if (table)
        return table;
    table = MIREL_NEW(CommonStringTable, kMemString)();
    for (const char* text : kCommonStrings)
    {
        const size_t bytes = std::strlen(text) + 1;
        char* copy = static_cast<char*>(MIREL_MALLOC(kMemStaticString, bytes));
        std::memcpy(copy, text, bytes);
        table->texts.push_back(copy);
    }
    s_Table.store(table, std::memory_order_release);
    return table;
}

CommonStringTable* GetTable()
{
    CommonStringTable* table = s_Table.load(std::memory_order_acquire);
    if (table)
        return table;
    std::lock_guard<std::mutex> lock(s_TableMutex);
    return BuildTableLocked();
}

std::atomic<uint64_t>* HeaderOf(uintptr_t word)
{
    return reinterpret_cast<std::atomic<uint64_t>*>((word & ~uintptr_t(1)) - kHeaderSize);
}

uintptr_t EmptyTextWord()
{
    return reinterpret_cast<uintptr_t>(GetTable()->texts[0]);
}

StaticInitAndCleanupRegistration s_Registration(InitializeConstantStringTable, CleanupConstantStringTable);
} // namespace

void InitializeConstantStringTable()
{
    std::lock_guard<std::mutex> lock(s_TableMutex);
    BuildTableLocked();
}

void CleanupConstantStringTable()
{
    std::lock_guard<std::mutex> lock(s_TableMutex);
    CommonStringTable* table = s_Table.exchange(nullptr, std::memory_order_acq_rel);
    if (!table)
        return;
    for (char* text : table->texts)
        MIREL_FREE(kMemStaticString, text);
    MIREL_DELETE(table, kMemString);
}

ConstantString::ConstantString() : m_Word(EmptyTextWord())
{
}

ConstantString::ConstantString(const ConstantString& other) : m_Word(other.m_Word)
{
    if (owns_string())
        HeaderOf(m_Word)->fetch_add(1, std::memory_order_relaxed);
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    // Take the new reference before dropping the old one, and keep the word aside: `other` may be
    // this very handle, which release() clears.
    const uintptr_t word = other.m_Word;
    if (word & 1)
        HeaderOf(word)->fetch_add(1, std::memory_order_relaxed);
    release();
    m_Word = word;
    return *this;
}

void ConstantString::assign(const char* text, MemoryLabel label)
{
    release();
    if (!text)
    {
        ErrorString("ConstantString::assign: null text; using the empty text");
        m_Word = EmptyTextWord();
        return;
    }
    for (char* common : GetTable()->texts)
    {
        if (std::strcmp(common, text) == 0)
        {
            m_Word = reinterpret_cast<uintptr_t>(common);
            return;
        }
    }
    const size_t length = std::strlen(text);
    char* block = static_cast<char*>(MIREL_MALLOC(label, kHeaderSize + length + 1));
    if (!block)
    {
        // The memory manager has reported it; the name falls back to the empty text.
        m_Word = EmptyTextWord();
        return;
    }
    ::new (block) std::atomic<uint64_t>(uint64_t(1) | (uint64_t(uint16_t(label)) << kLabelShift));
    std::memcpy(block + kHeaderSize, text, length + 1);
    m_Word = reinterpret_cast<uintptr_t>(block + kHeaderSize) | 1;
}

void ConstantString::release()
{
    if (owns_string())
    {
        std::atomic<uint64_t>* header = HeaderOf(m_Word);
        const uint64_t before = header->fetch_sub(1, std::memory_order_acq_rel);
        if ((before & kCountMask) == 1)
        {
            const MemoryLabel label = static_cast<MemoryLabel>(before >> kLabelShift);
            MIREL_FREE(label, static_cast<void*>(header));
        }
    }
    m_Word = 0;
}

bool ConstantString::empty() const
{
    const char* text = c_str();
    return text == nullptr || text[0] == '\0';
}

bool ConstantString::operator==(const char* text) const
{
    const char* mine = c_str();
    if (!mine || !text)
        return mine == text;
    return std::strcmp(mine, text) == 0;
}

bool ConstantString::operator==(const ConstantString& other) const
{
    if (m_Word == other.m_Word)
        return true;
    return *this == other.c_str();
}

uint64_t ConstantString::GetReferenceCount() const
{
    return owns_string() ? (HeaderOf(m_Word)->load(std::memory_order_relaxed) & kCountMask) : 0;
}

int ConstantString::GetOwnedMemoryLabel() const
{
    return owns_string() ? int(HeaderOf(m_Word)->load(std::memory_order_relaxed) >> kLabelShift) : -1;
}
