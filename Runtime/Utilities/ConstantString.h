#pragma once
// The compact, immutable string handle engine objects use for their names. A name equal to one of
// a few common strings points into a shared table and costs nothing; any other name is a shared,
// reference-counted heap copy under the memory label of the object that owns it.

#include "Runtime/Utilities/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

class ConstantString
{
public:
    // Points at the common empty text.
    ConstantString();
    // Shares the other handle's text (one more reference to an owned copy).
    ConstantString(const ConstantString& other);
    ConstantString& operator=(const ConstantString& other);
    ~ConstantString() { release(); }

    // Releases the current value, then points at the common text equal to `text` if there is one,
    // else at a new owned copy with one reference, allocated under `label`.
    void assign(const char* text, MemoryLabel label);
    // Drops this handle's reference (freeing an owned copy with its last one) and leaves the
    // handle referring to nothing until the next assignment.
    void release();

    // Never null while the handle refers to a text; null after release.
    const char* c_str() const { return reinterpret_cast<const char*>(m_Word & ~uintptr_t(1)); }
    bool empty() const;
    // True when the handle holds an owned copy rather than a common text.
    bool owns_string() const { return (m_Word & 1) != 0; }

    bool operator==(const char* text) const;
    bool operator==(const ConstantString& other) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(const ConstantString& other) const { return !(*this == other); }

    // Statistics and tests: the owned copy's reference count and label (0 and -1 for a common text).
    uint64_t GetReferenceCount() const;
    int GetOwnedMemoryLabel() const;

private:
    // Bit 0 clear: the address of a common text. Bit 0 set: the address of an owned copy's text,
    // plus 1. 0 after release.
    uintptr_t m_Word;
};

// Builds the table of common strings ("" and "TextMesh"); registered with the start-up registry,
// and run on first use if a handle is made before that.
void InitializeConstantStringTable();
// Frees the table's texts, its array and its record.
void CleanupConstantStringTable();
