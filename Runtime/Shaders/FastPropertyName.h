// A shader property name converted once into an integer ID, so that every later lookup compares
// integers. IDs are handed out under a lock and stay valid for the life of the process.
#pragma once

#include <cstdint>

class FastPropertyName
{
public:
    static constexpr int kNotInitialized = -1;
    static constexpr uint32_t kTagMask = 0xC0000000u;
    static constexpr uint32_t kIndexMask = 0x3FFFFFFFu;
    static constexpr uint32_t kBuiltinVectorTag = 0x40000000u;
    static constexpr uint32_t kBuiltinMatrixTag = 0x80000000u;
    static constexpr uint32_t kBuiltinTexEnvTag = 0xC0000000u;

    int index = kNotInitialized;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Looks the name up, registering it on first use: a name of the device's vector, matrix or
    // texture table (in that order) gets that tagged built-in ID, any other the next user ID.
    int Init(const char* name);
    const char* GetName() const { return GetName(index); }
    bool IsBuiltin() const { return IsBuiltin(index); }

    static int GetID(const char* name) { return FastPropertyName(name).index; }
    // "<noninit>" for -1 and for IDs never handed out.
    static const char* GetName(int id);
    static bool IsBuiltin(int id) { return id != kNotInitialized && (static_cast<uint32_t>(id) & kTagMask) != 0; }
    // Frees the name map at shutdown; IDs handed out before must not be used afterwards.
    static void Cleanup();

    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }
};
