// Texture: the abstract base of every image shaders sample (2D, cube, volume, render textures).
// It owns the sampling settings and how they reach the device, the device texture ID, the texel
// size and UV scale materials read, the texture environments bound to it, and the process-wide
// texture quality state (master texture limit, anisotropy mode) with the reload of all textures.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

namespace Prismal
{
class TexEnv;
struct TextureDescription;
} // namespace Prismal
class ImageReference;
typedef int32_t TextureID;

// Sampling settings shared by every texture kind, as files store them.
struct GLTextureSettings
{
    int m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int m_Aniso = 1;      // requested anisotropy; 0 none
    float m_MipBias = 0;  // level-of-detail bias handed to texture environments
    int m_WrapMode = 0;   // 0 repeat, 1 clamp

    static const char* GetTypeString() { return "GLTextureSettings"; }
    void Reset() { *this = GLTextureSettings(); }
    // Filter into 0-2 and wrap into 0-1; aniso and bias stay as read.
    void CheckConsistency();
    // The anisotropy the device is asked for under the global limits.
    int EffectiveAniso() const;
    void Apply(TextureID texture, int dimension, bool hasMipMaps, int colorSpace) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject, 27, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    Texture(MemoryLabel label, ObjectCreationMode mode);
    ~Texture() override;

    void CheckConsistency() override { m_TextureSettings.CheckConsistency(); }
    void Reset() override;

    // Texture dimension as the device counts it: 2 for 2D, 3 volume, 4 cube.
    virtual int GetDimension() const = 0;
    // Copies or converts the top image into the caller's view; true on success.
    virtual bool CopyImageTo(ImageReference& destination, int image) = 0;
    // The device texture of the unscaled, padded copy; the texture ID where there is none.
    virtual TextureID GetPaddedTextureID() const { return m_TexID; }
    virtual int GetImageWidth() const = 0;
    virtual int GetImageHeight() const = 0;
    virtual int GetGLWidth() const { return GetImageWidth(); }
    virtual int GetGLHeight() const { return GetImageHeight(); }
    virtual bool HasMipMaps() const = 0;
    virtual int GetMipLevelCount() const = 0;
    virtual void ApplySamplingSettings();
    // Re-creates the device copy (master-limit change, device re-creation).
    virtual void ReloadToDevice() = 0;

    // Frees the device name and detaches every texture environment (destruction, unload).
    void UnloadTexture();

    TextureID GetTextureID() const { return m_TexID; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    // Each stores the value and re-applies the sampling settings only when it changed.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetLightmapFormat(int format);
    void SetColorSpace(int colorSpace);
    // Stores the colour space without re-applying.
    void StoreColorSpace(int colorSpace) { m_ColorSpace = colorSpace; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    // m_ColorSpace under the linear colour space, 0 under gamma.
    int GetActiveTextureColorSpace() const;

    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    void SetUVScale(float x, float y)
    {
        m_UVScaleX = x;
        m_UVScaleY = y;
    }
    // What a material's texture environment copies from this texture.
    void Describe(Prismal::TextureDescription& description) const;

    // Texture environments bound to this texture: each remembers its place in the array.
    void AddTexEnvUser(Prismal::TexEnv* environment);
    void RemoveTexEnvUser(Prismal::TexEnv* environment, int index);
    int GetTexEnvUserCount() const { return int(m_TexEnvUsers.size()); }
    Prismal::TexEnv* GetTexEnvUser(int index) const { return m_TexEnvUsers[index]; }
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

    // Process-wide quality state (main thread).
    static void SetMasterTextureLimit(int limit, bool reloadTextures = true);
    static int GetMasterTextureLimit();
    // 0 off, 1 per texture, 2 forced on; the same mode again changes nothing unless forced.
    static void SetAnisoLimit(int mode, bool force = false);
    static int GetAnisoMode();
    static void SetGlobalAnisoLimits(int minimum, int maximum);
    static void GetGlobalAnisoLimits(int& minimum, int& maximum);
    // Re-uploads every live texture (after the device was re-created).
    static void ReloadAll();
    // Regenerates the procedural materials after every reload; installed only while a procedural
    // generation system exists.
    static void SetProceduralReloadFunction(void (*reload)());
    typedef void (*ProceduralReloadFunction)();
    static ProceduralReloadFunction GetProceduralReloadFunction();

protected:
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID = 0;      // 0 after unload
    int m_LightmapFormat = 0;   // usage mode handed to the device unchanged
    int m_ColorSpace = 0;       // 1: sRGB-encoded colours (honoured only under linear)
    float m_UVScaleX = 1, m_UVScaleY = 1;
    float m_TexelSizeX = 1, m_TexelSizeY = 1;

private:
    dynamic_array<Prismal::TexEnv*> m_TexEnvUsers{kMemDynamicArray}; // not owned
};

// Allocates a texture of class T, gives it a runtime instance ID, then resets and awakes it with
// the mode; null when no memory could be had.
template<class T>
T* CreateTextureObject(AwakeFromLoadMode mode, MemoryLabel label)
{
    Object* object = ProduceObjectOfClass<T>(label, kCreateObjectDefault);
    if (!object)
        return nullptr;
    Object::AssignRuntimeInstanceID(object);
    T* texture = static_cast<T*>(object);
    texture->Reset();
    texture->AwakeFromLoad(mode);
    return texture;
}

// True for 1, 2, 4, 8, ...
inline bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// With mip maps only full non-power-of-two support counts; without, restricted support does too.
bool IsNPOTSupported(bool mipMapped);

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
