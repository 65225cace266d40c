/*
 * Keeps texture pixels in a CPU block and turns them into device textures. Pixels come from
 * InitTexture followed by pixel writes, or from the serialized read; both paths run
 * UpdateDeviceSize, whose results UploadToDevice depends on. UploadToDevice sends the block as it
 * is, or builds a scaled and a padded copy when the device cannot take the image's size. Textures
 * loaded on the loading thread wait in a mutex-guarded queue until ProcessAsyncUploadQueue uploads
 * them. Pixel writes change only the CPU block until the next upload, and that upload frees the
 * block of an unreadable texture, after which pixel access fails.
 */
#include "Runtime/Textures/Assets/Texture2D.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PVRTCDecompressor.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Thread.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Filled on the loading thread, drained on the main thread.
Mutex g_UploadQueueMutex;
// Holds plain pointers without owning them, so a texture has to take itself out before it dies.
// Every access holds g_UploadQueueMutex.
std::vector<Texture2D*> g_UploadQueue;


// Stops at 2^30, the largest power of two an int holds, so that no value can make it loop forever.
int NextPowerOfTwo(int value)
{
    // Starting at 1 means zero and negative values also give 1. 100 gives 128, and 64 stays 64
    // because the loop stops at equality.
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// Counts the halvings until 1 is reached: 100 gives 6 (50, 25, 12, 6, 3, 1). Values of 1 or less,
// zero included, give 0.
int FloorLog2(int value)
{
    int result = 0;
    while (value > 1)
    {
        value >>= 1;
        ++result;
    }
    return result;
}

// The source level whose size best fits the destination.
int BestFittingLevel(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight, int levelCount)
{
    // Each level halves both sides, so the difference of the logarithms is the number of halvings,
    // and the side that shrinks more decides. From 256x256 to 64x64 that is 8 - 6 = 2, the 64x64
    // level. A destination side of 0 counts as 1.
    const int level = std::max(FloorLog2(sourceWidth) - FloorLog2(std::max(destinationWidth, 1)),
                               FloorLog2(sourceHeight) - FloorLog2(std::max(destinationHeight, 1)));
    // A destination larger than the source gives a negative level, which becomes 0; a source
    // without mip levels also ends at 0.
    return std::clamp(level, 0, std::max(levelCount - 1, 0));
}

// Returns null when memory runs out, so callers must test the result. Blocks are released with
// FreeMemory under the same kMemTexture label.
uint8_t* AllocateTextureBlock(size_t size)
{
    return static_cast<uint8_t*>(AllocateMemory(size, 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory));
}
} // namespace

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The second ID is reserved for the object's whole life, even if no padded copy is ever
    // uploaded; m_PaddedUploaded tells whether a device texture stands behind it.
    m_PaddedTexID = GfxDevice::CreateTextureID();
}

Texture2D::~Texture2D()
{
    // A texture destroyed before the main thread took it must leave the queue with it.
    {
        Mutex::AutoLock lock(g_UploadQueueMutex);
        g_UploadQueue.erase(std::remove(g_UploadQueue.begin(), g_UploadQueue.end(), this), g_UploadQueue.end());
    }
    // The device copies must go before the ID is freed below, because UnloadFromDevice deletes the
    // padded texture by that ID.
    UnloadFromDevice();
    FreeImageData();
    GfxDevice::FreeTextureID(m_PaddedTexID);
    m_PaddedTexID = 0;
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // In these two modes a missing block is normal, for instance when code creates the object
    // first and calls InitTexture later. In other modes a texture with a size but no pixels can go
    // on to UploadToDevice, which reports it.
    if ((mode == kDefaultAwakeFromLoad || mode == kInstantiateOrCreateFromCodeAwakeFromLoad) && !m_ImageData)
        return;
    // A texture stored without any size has nothing to upload; the missing-memory message is for
    // textures that have a size but lost their pixels.
    if (!m_ImageData && (m_Width == 0 || m_Height == 0))
        return;
    // The value-2 bit: the loading thread's queue may already have put it on the device.
    if ((mode & 2) && m_Uploaded)
        return;
    UploadToDevice(false);
}

// Only puts the pointer in the queue; the device is left to ProcessAsyncUploadQueue on the main
// thread.
void Texture2D::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    {
        Mutex::AutoLock lock(g_UploadQueueMutex);
        g_UploadQueue.push_back(this);
    }
    Thread::Sleep(0.001);
}

int Texture2D::GetMipLevelCount() const
{
    // Counted from the device size, while StoredMipCount uses the image size, so the two can
    // differ for a padded texture. Code that indexes the stored pixels has to respect
    // StoredMipCount.
    return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

void Texture2D::ApplySamplingSettings()
{
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMaps(), colorSpace);
    // Without an uploaded padded copy its ID names no device texture, so there is nothing to set.
    if (m_PaddedUploaded)
        m_TextureSettings.Apply(m_PaddedTexID, GetDimension(), HasMipMaps(), colorSpace);
    NotifyMipBiasChanged();
}

int Texture2D::GetDeviceSize(int size, bool mipMapped, TextureFormat format)
{
    const int multiple = GetTextureSizeAllowedMultiple(format);
    // Rounds up to the format's multiple: size 5 with multiple 4 gives (5 + 3) / 4 * 4 = 8. Where
    // NPOT sizes are not supported the result then grows to a power of two, so 100 becomes 128.
    const int rounded = (size + multiple - 1) / multiple * multiple;
    return IsNPOTSupported(mipMapped) ? rounded : NextPowerOfTwo(rounded);
}

size_t Texture2D::ExpectedImageSize() const
{
    // The fields may come straight from a file, so they are checked before any size is computed
    // from them. The 0 returned here makes TransferImageData reject the stored pixels.
    if (m_Width <= 0 || m_Height <= 0 || m_Width > kMaxTextureSide || m_Height > kMaxTextureSide ||
        !IsValidTextureFormat(m_TextureFormat))
        return 0;
    return m_MipMap ? CalculateImageMipMapSize(m_Width, m_Height, m_TextureFormat)
                    : CalculateImageSize(m_Width, m_Height, m_TextureFormat);
}

void Texture2D::FreeImageData()
{
    if (m_ImageData)
        FreeMemory(m_ImageData, kMemTexture);
    // Clearing the pointer makes a second call harmless and lets the other methods use it as the
    // test for having pixels. m_CompleteImageSize is not touched here.
    m_ImageData = nullptr;
}

void Texture2D::UpdateDeviceSize()
{
    if (m_TextureDimension == 1)
        m_TextureDimension = 2;
    m_PowerOfTwo = IsPowerOfTwoSize(m_Width) && IsPowerOfTwoSize(m_Height);
    // An empty texture gets device size 0 and leaves here, before the divisions below would divide
    // by zero.
    if (m_Width <= 0 || m_Height <= 0)
    {
        m_GLWidth = m_GLHeight = 0;
        return;
    }
    m_GLWidth = GetDeviceSize(m_Width, m_MipMap, m_TextureFormat);
    m_GLHeight = GetDeviceSize(m_Height, m_MipMap, m_TextureFormat);
    SetTexelSize(1.0f / float(m_GLWidth), 1.0f / float(m_GLHeight));
}

// Everything that can fail happens before the first member changes, so a false result leaves the
// old pixels, sizes and device copies in place. On success nothing is uploaded yet; that takes a
// later Apply or UploadToDevice. A width or height of 0 is accepted.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount)
{
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    {
        ErrorStringObject("Texture has out of range widht / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    const bool mipMapped = (flags & kMipMapFlag) != 0;
    const size_t imageSize = mipMapped ? CalculateImageMipMapSize(width, height, format)
                                       : CalculateImageSize(width, height, format);
    // One image must fit an int because m_CompleteImageSize is one, and so must all images
    // together. Dividing the limit instead of multiplying the sizes keeps the test itself from
    // overflowing: with 6 images each may take at most 2147483647 / 6 = 357913941 bytes. The count
    // is tested first, so there is no division by zero.
    if (imageCount < 0 || imageSize > size_t(std::numeric_limits<int>::max()) ||
        (imageCount > 0 && imageSize > size_t(std::numeric_limits<int>::max()) / size_t(imageCount)))
        return false;
    const size_t blockSize = imageSize * size_t(imageCount);
    // Uncompressed formats get one spare pixel behind the last image. It is not part of
    // m_CompleteImageSize, so image offsets ignore it.
    const int extra = IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
    uint8_t* block = AllocateTextureBlock(blockSize + size_t(extra));
    if (!block)
        return false;
    // With the flag set, the caller must have saved the old block pointer beforehand, since
    // m_ImageData is overwritten below without being freed.
    if (!(flags & kKeepPreviousBlockFlag))
    {
        FreeImageData();
        UnloadFromDevice();
    }
    m_TextureDimension = 2;
    m_TextureFormat = format;
    m_CompleteImageSize = int(imageSize);
    m_ImageData = block;
    m_Width = width;
    m_Height = height;
    m_MipMap = mipMapped;
    m_InitFlags = flags;
    m_ImageCount = imageCount;
    m_PowerOfTwo = IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height);
    // Replaces whatever wrap mode was set before, but only for a non-power-of-two texture without
    // mip maps on a device with restricted NPOT support.
    if (!m_PowerOfTwo && !m_MipMap && GetGraphicsCaps().npot == kNPOTRestricted)
        m_TextureSettings.m_WrapMode = 1;
    // Has to follow the assignments above, because it derives the device size from the new width,
    // height, format and mip flag.
    UpdateDeviceSize();
    return true;
}

// Drops both device copies and their memory records but keeps the CPU pixels, so the texture can
// be uploaded again. A repeated call does nothing, as the flags guard each step.
void Texture2D::UnloadFromDevice()
{
    // The GPU-memory registry keys the two device copies by the texture's address.
    if (m_Uploaded)
        UntrackExternalMemory(uintptr_t(this));
    if (m_PaddedUploaded)
        UntrackExternalMemory(uintptr_t(this) + 1);
    if (m_Uploaded && m_TexID != 0 && IsGfxDeviceValid())
        GetGfxDevice().DeleteTexture(m_TexID);
    if (m_PaddedUploaded && IsGfxDeviceValid())
        GetGfxDevice().DeleteTexture(m_PaddedTexID);
    // Cleared even when no device is valid, so that a later upload starts as if for the first
    // time.
    m_Uploaded = false;
    m_PaddedUploaded = false;
}

void Texture2D::UploadSource(TextureID texture, const uint8_t* data, int width, int height, TextureFormat format,
                             bool /*replace*/)
{
    // The device's upload always creates the texture anew, so replace and first upload go the
    // same way; the colour space travels here because the device's sampler call has none.
    GetGfxDevice().UploadTexture2D(texture, 2, data, width, height, format, GetMipLevelCount(),
                                   GetMasterTextureLimit(), GetActiveTextureColorSpace());
    // The upload has just created the texture anew, so its sampler settings have to be applied
    // again each time.
    m_TextureSettings.Apply(texture, 2, HasMipMaps(), GetActiveTextureColorSpace());
}

// Uploads the main copy under m_TexID and, if the device size differs from the image size, a
// padded copy under m_PaddedTexID. The early returns come before any device call, so a failure
// leaves earlier device copies and the CPU pixels as they were.
void Texture2D::UploadToDevice(bool replace)
{
    if (!m_ImageData)
    {
        ErrorStringObject("No Texture memory available to upload", GetInstanceID());
        return;
    }
    if (m_Width == 0 || m_Height == 0 || !IsGfxDeviceValid())
        return;

    const int multiple = GetTextureSizeAllowedMultiple(m_TextureFormat);
    // The block can go up unchanged if both sides fit the format's multiple and the device accepts
    // the size. A 100x64 image in a format with multiple 1 is direct with NPOT support; without it
    // the device size is 128x64 and copies are needed.
    const bool direct = m_Width % multiple == 0 && m_Height % multiple == 0 && (m_PowerOfTwo || IsNPOTSupported(m_MipMap));
    const int levels = GetMipLevelCount();
    const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
    // Both pointers start at the texture's own block. The end of the method compares them with
    // m_ImageData to tell temporary blocks from the owned one.
    uint8_t* mainBlock = m_ImageData;
    uint8_t* paddedBlock = m_ImageData;
    TextureFormat mainFormat = m_TextureFormat;
    int mainWidth = m_Width, mainHeight = m_Height;
    int paddedWidth = m_Width, paddedHeight = m_Height;
    if (direct)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
    else
    {
        // The main copy is the image scaled to the device size (decoded to RGBA32 when it is
        // compressed); the padded copy is the image unscaled at the top-left of the device size.
        mainFormat = compressed ? kTexFormatRGBA32 : m_TextureFormat;
        // Computed for mainFormat, not the stored format: once decoded to RGBA32, the main copy
        // follows that format's multiple, so its size can differ from the padded copy's.
        mainWidth = GetDeviceSize(m_Width, m_MipMap, mainFormat);
        mainHeight = GetDeviceSize(m_Height, m_MipMap, mainFormat);
        paddedWidth = m_GLWidth;
        paddedHeight = m_GLHeight;
        const int mainLevels = m_MipMap ? CalculateMipMapCount3D(mainWidth, mainHeight, 1) : 1;
        const size_t mainImage = m_MipMap ? CalculateImageMipMapSize(mainWidth, mainHeight, mainFormat)
                                          : CalculateImageSize(mainWidth, mainHeight, mainFormat);
        const size_t paddedImage = m_MipMap ? CalculateImageMipMapSize(paddedWidth, paddedHeight, m_TextureFormat)
                                            : CalculateImageSize(paddedWidth, paddedHeight, m_TextureFormat);
        mainBlock = AllocateTextureBlock(mainImage * size_t(m_ImageCount) + 4);
        paddedBlock = AllocateTextureBlock(paddedImage * size_t(m_ImageCount) + 4);
        // One allocation may succeed while the other fails, so each block is tested and released
        // by itself.
        if (!mainBlock || !paddedBlock)
        {
            ErrorStringObject(Format("Texture2D::UploadToDevice: no memory for the %dx%d device copy of '%s'",
                                     paddedWidth, paddedHeight, GetName()),
                              GetInstanceID());
            if (mainBlock)
                FreeMemory(mainBlock, kMemTexture);
            if (paddedBlock)
                FreeMemory(paddedBlock, kMemTexture);
            return;
        }
        // Levels that are not written below stay zero instead of holding stray memory: those
        // beyond the stored chain in the padded copy, and main levels whose decoding fails.
        std::fill(mainBlock, mainBlock + mainImage * size_t(m_ImageCount), 0);
        std::fill(paddedBlock, paddedBlock + paddedImage * size_t(m_ImageCount), 0);
        const int storedLevels = StoredMipCount();
        for (int image = 0; image < m_ImageCount; ++image)
        {
            for (int level = 0; level < mainLevels; ++level)
            {
                const int w = std::max(1, mainWidth >> level), h = std::max(1, mainHeight >> level);
                uint8_t* at = mainBlock + size_t(image) * mainImage + CalculateMipMapOffset(mainWidth, mainHeight, mainFormat, level);
                ImageReference view(w, h, GetRowBytesFromWidthAndFormat(w, mainFormat), mainFormat, at);
                // Picks the stored level nearest to this view's size and scales it, so the main
                // chain does not need stored levels of matching size.
                ExtractImage(view, true, image);
            }
            // Stops at the shorter chain, because the device size can have more levels than the
            // image has stored; reading on would leave this image's data.
            for (int level = 0; level < levels && level < storedLevels; ++level)
            {
                // Image and device sizes are halved separately, so the image keeps its share of
                // each level: 100x100 in 128x128 becomes 50x50 in 64x64 at level 1.
                const int w = std::max(1, paddedWidth >> level), h = std::max(1, paddedHeight >> level);
                const int sw = std::max(1, m_Width >> level), sh = std::max(1, m_Height >> level);
                uint8_t* at = paddedBlock + size_t(image) * paddedImage +
                              CalculateMipMapOffset(paddedWidth, paddedHeight, m_TextureFormat, level);
                const uint8_t* from = GetRawImageData(image) + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
                // The padded copy keeps the stored format, so compressed data is moved as blocks
                // without being decoded.
                if (compressed)
                    CopyCompressedBlocks(m_TextureFormat, from, sw, sh, at, w, h, true);
                else
                {
                    ImageReference source(sw, sh, GetRowBytesFromWidthAndFormat(sw, m_TextureFormat), m_TextureFormat,
                                          const_cast<uint8_t*>(from));
                    ImageReference view(w, h, GetRowBytesFromWidthAndFormat(w, m_TextureFormat), m_TextureFormat, at);
                    view.BlitImage(source, kBlitNoScale);
                    // Gets the size of the part just copied, so that the area outside the image is
                    // padded and the image itself is kept.
                    view.PadImage(sw, sh);
                }
            }
        }
    }

    UploadSource(m_TexID, mainBlock, mainWidth, mainHeight, mainFormat, replace || !m_Uploaded);
    m_Uploaded = true;
    UntrackExternalMemory(uintptr_t(this)); // a re-upload replaces the copy
    TrackExternalMemory(uintptr_t(this), m_MipMap ? CalculateImageMipMapSize(mainWidth, mainHeight, mainFormat)
                                                  : CalculateImageSize(mainWidth, mainHeight, mainFormat));
    // For a direct upload GetDeviceSize returns the image's own sides, so this is skipped and
    // GetPaddedTextureID falls back to the main ID.
    if (m_Width != m_GLWidth || m_Height != m_GLHeight)
    {
        // Read before the flag is set in the next line, which would hide that this is the first
        // padded upload.
        const bool paddedReplace = replace || !m_PaddedUploaded;
        m_PaddedUploaded = true;
        UploadSource(m_PaddedTexID, paddedBlock, paddedWidth, paddedHeight, m_TextureFormat, paddedReplace);
        UntrackExternalMemory(uintptr_t(this) + 1);
        TrackExternalMemory(uintptr_t(this) + 1,
                            m_MipMap ? CalculateImageMipMapSize(paddedWidth, paddedHeight, m_TextureFormat)
                                     : CalculateImageSize(paddedWidth, paddedHeight, m_TextureFormat));
    }
    // These comparisons must come before FreeImageData below sets m_ImageData to null. After that,
    // a direct upload's pointers would look like temporary blocks and the same memory would be
    // freed twice.
    if (mainBlock != m_ImageData)
        FreeMemory(mainBlock, kMemTexture);
    if (paddedBlock != m_ImageData)
        FreeMemory(paddedBlock, kMemTexture);
    if (!m_IsReadable)
    {
        FreeImageData();
        // With the size at 0 the texture no longer adds to the byte count in
        // ProcessAsyncUploadQueue. Width, height and format stay, so the texture still reports its
        // size.
        m_CompleteImageSize = 0;
    }
}

// The view points into the texture's own block, so writing through it changes the pixels, and it
// must not be used after the block is freed or replaced, for example by the upload of an
// unreadable texture.
bool Texture2D::GetImageReference(ImageReference* view, int image, int mipLevel) const
{
    if (!m_ImageData || IsCompressedTextureFormat(m_TextureFormat) || image < 0 || image >= m_ImageCount ||
        mipLevel < 0 || mipLevel >= StoredMipCount())
        return false;
    const int w = std::max(1, m_Width >> mipLevel), h = std::max(1, m_Height >> mipLevel);
    uint8_t* at = GetRawImageData(image) + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    *view = ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, m_TextureFormat), m_TextureFormat, at);
    return true;
}

// Reads the CPU block only, so it fails once an unreadable texture has been uploaded.
// UploadToDevice uses it to build each level of the scaled copy.
bool Texture2D::ExtractImage(ImageReference& destination, bool scale, int image) const
{
    if (!m_ImageData)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    if (image < 0 || image >= m_ImageCount)
        return false;
    const int level = BestFittingLevel(m_Width, m_Height, destination.GetWidth(), destination.GetHeight(), StoredMipCount());
    const int w = std::max(1, m_Width >> level), h = std::max(1, m_Height >> level);
    const uint8_t* from = GetRawImageData(image) + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
    // Declared outside the branch because source refers to its pixels, which must live until the
    // blits below are done.
    std::unique_ptr<Image> decoded;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // Decoders work on whole blocks: decode at the rounded-up size, then view the level's part.
        const int paddedW = (w + 3) / 4 * 4, paddedH = (h + 3) / 4 * 4;
        decoded = std::make_unique<Image>(paddedW, paddedH, kTexFormatRGBA32);
        if (!DecompressNativeTextureFormat(m_TextureFormat, paddedW, paddedH, from, decoded->GetImageData()))
            return false;
        source = decoded->ClipImage(0, 0, w, h);
    }
    else
        source = ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, m_TextureFormat), m_TextureFormat,
                                const_cast<uint8_t*>(from));
    if (scale)
        destination.BlitImage(source, kBlitScaleBilinear);
    else
    {
        destination.BlitImage(source, kBlitNoScale);
        // The level can be larger than the destination: a 100x100 texture read into 40x40 uses
        // level 1 at 50x50, so the filled part is limited to 40x40.
        destination.PadImage(std::min(w, destination.GetWidth()), std::min(h, destination.GetHeight()));
    }
    return true;
}

// Recomputes the lower levels of each image from its level 0, in place, so anything written to
// those levels with SetPixels is lost. The device copy stays as it is until the next upload.
void Texture2D::BuildMipChain()
{
    if (!m_ImageData || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    for (int image = 0; image < m_ImageCount; ++image)
        CreateMipMap(GetRawImageData(image), m_Width, m_Height, 1, m_TextureFormat);
}

void Texture2D::ReloadToDevice()
{
    // Must come first: for a texture whose pixels exist only on the device, unloading would lose
    // them for good.
    if (m_NoReload)
        return;
    // A readable texture without a block is only unloaded, since there is nothing to send.
    if (m_ImageData || m_IsReadable)
    {
        UnloadFromDevice();
        if (m_ImageData)
            UploadToDevice(true);
        return;
    }
    // An unreadable texture keeps no pixels: read it again from its file, keeping its settings.
    const GLTextureSettings settings = m_TextureSettings;
    if (PathNamePersistentManager* manager = GetPersistentManager())
        manager->ReloadFromDisk(this);
    // The serialized read includes m_TextureSettings, so settings changed at run time would be
    // lost without this. Without a persistent manager nothing is read, and the settings are simply
    // applied again.
    m_TextureSettings = settings;
    ApplySamplingSettings();
}

bool Texture2D::CheckReadable() const
{
    // The block decides, not the flag: a texture marked unreadable can still be accessed until its
    // next upload frees the pixels. The flag only selects the error message.
    if (m_ImageData)
        return true;
    if (m_IsReadable)
        ErrorStringObject(Format("Texture '%s' has no data", GetName()), GetInstanceID());
    else
        ErrorStringObject(Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                 "You can make the texture readable in the Texture Import Settings.",
                                 GetName()),
                          GetInstanceID());
    return false;
}

// Writes to level 0 of the CPU block only; lower levels and the device copy follow with Apply. The
// coordinates are passed on together with the texture's wrap mode.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckReadable())
        return;
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObject(Format("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
                          GetInstanceID());
        return;
    }
    ImageReference view;
    if (!GetImageReference(&view, image, 0))
    {
        if (IsCompressedTextureFormat(m_TextureFormat))
            ErrorStringObject("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", GetInstanceID());
        else
            ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    view.SetPixel(x, y, m_TextureSettings.m_WrapMode, color);
}

void Texture2D::SetPixels(int x, int y, int width, int height, int arraySize, const ColorRGBAf* colors, int mipLevel,
                          int image)
{
    // An empty area is accepted silently, even on a texture without pixels.
    if (width == 0 || height == 0)
        return;
    if (!CheckReadable())
        return;
    // The level has to exist both in the device chain and in the stored one; the second limit
    // keeps the offset below within the image's data.
    if (mipLevel < 0 || mipLevel >= GetMipLevelCount() || mipLevel >= StoredMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return;
    }
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObject(Format("SetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
                          GetInstanceID());
        return;
    }
    uint8_t* at = GetRawImageData(image) + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    ImageReference::SetPixelBlock(at, std::max(1, m_Width >> mipLevel), std::max(1, m_Height >> mipLevel),
                                  m_TextureFormat, x, y, width, height, arraySize, colors);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Must precede the upload, because UploadToDevice frees the pixels according to m_IsReadable.
    if (makeNoLongerReadable)
        MarkNoLongerReadable();
    // Compressed textures keep their stored levels even when an update is asked for, since
    // BuildMipChain would only report an error for them.
    if (!IsCompressedTextureFormat(m_TextureFormat) && updateMipmaps)
        ApplyImageData();
    else
        ApplyImageDataKeepMips();
}

void Texture2D::ProcessAsyncUploadQueue()
{
    // Locked by hand instead of with AutoLock, because a small batch releases the mutex before its
    // uploads.
    g_UploadQueueMutex.Lock();
    std::vector<Texture2D*> taken;
    // Empties the shared queue in one step, so textures queued later wait for the next call.
    taken.swap(g_UploadQueue);
    size_t bytes = 0;
    for (Texture2D* texture : taken)
        bytes += size_t(texture->m_CompleteImageSize);
    // A large batch keeps the lock, so that the loading thread waits instead of piling up
    // more textures while the device is busy.
    bool locked = true;
    // The limit is 524288 bytes and inclusive: two 256x256 RGBA32 textures without mip maps,
    // 262144 bytes each, are uploaded unlocked, while a third keeps the lock.
    if (bytes <= kUploadQueueUnlockedBytes)
    {
        g_UploadQueueMutex.Unlock();
        locked = false;
    }
    for (Texture2D* texture : taken)
        if (texture->m_ImageData)
            texture->UploadToDevice(false);
    if (locked)
        g_UploadQueueMutex.Unlock();
}

int Texture2D::GetUploadQueueLength()
{
    // Textures already taken by ProcessAsyncUploadQueue are not counted, even if their upload is
    // still running. While a large batch is uploading, a call from another thread waits here.
    Mutex::AutoLock lock(g_UploadQueueMutex);
    return int(g_UploadQueue.size());
}

Texture2D* CreateTexture2DObject(AwakeFromLoadMode mode, MemoryLabel label)
{
    return CreateTextureObject<Texture2D>(mode, label);
}
