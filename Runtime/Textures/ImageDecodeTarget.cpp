#include "Runtime/Textures/ImageDecodeTarget.h"

#include "Runtime/Textures/Image.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

ImageReference ImageDecodeImageTarget::Prepare(int width, int height, TextureFormat format)
{
    // An image of the decoded layout is reused as it is, as a texture reuses its pixel block.
    if (m_Image.GetImageData() && m_Image.GetWidth() == width && m_Image.GetHeight() == height &&
        m_Image.GetFormat() == format)
        return m_Image;
    // The old pixels are not wanted: drop them before allocating so both never coexist.
    m_Image.ReformatImageFrom(ImageReference(), 0, 0, format);
    m_Image.ReformatImage(width, height, format);
    return m_Image;
}

bool CheckDecodeView(const char* function, const ImageReference& view, int width, int height, TextureFormat format)
{
    if (!view.GetImageData())
    {
        ErrorString(Format("%s: could not allocate a %dx%d image", function, width, height));
        return false;
    }
    if (view.GetWidth() != width || view.GetHeight() != height || view.GetFormat() != format ||
        view.GetRowBytes() < GetRowBytesFromWidthAndFormat(width, format))
    {
        ErrorString(Format("%s: the destination (%dx%d, format %d) does not match the decoded image (%dx%d, format %d)",
                           function, view.GetWidth(), view.GetHeight(), view.GetFormat(), width, height, format));
        return false;
    }
    return true;
}
