// Cubemap: a Texture2D whose six images are the faces of a cube map, uploaded as one cube
// texture; it also records the 2D textures the faces were made from.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Textures/Assets/Texture2D.h"

#include <vector>

class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D, 89, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    Cubemap(MemoryLabel label, ObjectCreationMode mode);

    int GetDimension() const override { return 4; }
    // Power-of-two square faces only; always six images.
    bool InitTexture(int width, int height, TextureFormat format, int flags = kMipMapFlag, int imageCount = 6) override;
    void UploadToDevice(bool replace) override;
    void BuildMipChain() override;

    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures; // six entries, null where unknown
};

// Allocates a Cubemap, gives it a runtime instance ID, resets and awakes it with the mode.
Cubemap* CreateCubemapObject(AwakeFromLoadMode mode);

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}
