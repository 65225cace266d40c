/*
 * Decodes PNG data from memory into a target's ARGB32 view and encodes images into a byte array.
 * Both directions share PNGState, which the library hands back to the callbacks as error pointer
 * and I/O pointer. The outer functions create and destroy the library objects, while DecodeGuarded
 * and EncodeGuarded make the calls that can fail and arm the jump that HandleError takes. Whatever
 * must be released after a failure is therefore held outside the guarded frames, and the outer
 * functions log the library's message.
 */
#include "Runtime/Textures/PNGImage.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecodeTarget.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Everything that must survive a long jump back into a guarded function lives here, outside its
// frame. The library's errors land in `message`; warnings are ignored.
struct PNGState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* cursor = nullptr; // read: the bytes not yet handed to the library
    size_t bytesLeft = 0;
    png_bytep* rows = nullptr; // owned; freed by the caller of the guarded function
    dynamic_array<uint8_t>* output = nullptr;
    char message[256] = {0};
};

// Needs a jump point armed by one of the guarded functions. The text is copied first, since it may
// live in a frame that the jump discards; anything over 255 characters is cut off.
[[noreturn]] void HandleError(png_structp png, png_const_charp message)
{
    PNGState* state = static_cast<PNGState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof(state->message), "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromCursor(png_structp png, png_bytep out, png_size_t length)
{
    PNGState* state = static_cast<PNGState*>(png_get_io_ptr(png));
    // A short read is an error rather than a partial copy: png_error does not return, so the
    // cursor and the count stay as they were.
    if (length > state->bytesLeft)
        png_error(png, "the data ends before the image does");
    std::memcpy(out, state->cursor, length);
    state->cursor += length;
    state->bytesLeft -= length;
}

void AppendToOutput(png_structp png, png_bytep data, png_size_t length)
{
    dynamic_array<uint8_t>& out = *static_cast<PNGState*>(png_get_io_ptr(png))->output;
    const size_t old = out.size();
    // Grows by doubling, so that many small writes do not reallocate one by one. With 4000 bytes
    // in a capacity of 4096, 200 more need 4200, and the capacity goes to 8192.
    if (old + length > out.capacity())
        out.reserve(std::max(out.capacity() * 2, old + length));
    out.resize(old + length);
    std::memcpy(out.data() + old, data, length);
}

// Must be passed even though it does nothing: given a null flush function, the library may fall
// back to one that treats the I/O pointer as a FILE.
void FlushNothing(png_structp) {}

enum GuardedResult
{
    kGuardedOK,
    kGuardedFailedLogged, // the reason is already logged
    kGuardedLibraryError, // state.message holds the library's reason
};

// No object with a destructor may live in this frame: a library error long-jumps back into it.
GuardedResult DecodeGuarded(PNGState& s, ImageDecodeTarget& target)
{
    if (setjmp(png_jmpbuf(s.png)))
        return kGuardedLibraryError;

    png_set_read_fn(s.png, &s, ReadFromCursor);
#if defined(MIREL_FUZZING)
    // Mutated inputs almost never carry valid checksums; let the fuzzer reach the decoder proper.
    png_set_crc_action(s.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
    png_read_info(s.png, s.info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(s.png, s.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > unsigned(kMaxDecodedImageSize) || height > unsigned(kMaxDecodedImageSize))
    {
        ErrorString(Format("LoadPNG: image size %ux%u is out of range (at most %d)", width, height,
                           int(kMaxDecodedImageSize)));
        return kGuardedFailedLogged;
    }

    // Everything becomes 8-bit A, R, G, B.
    png_set_strip_16(s.png);
    png_set_packing(s.png);
    // Palette indices become colours, grey below 8 bits is scaled up to 8, and tRNS transparency
    // becomes a real alpha channel. A 1-bit grey image thus goes from one 8-bit channel to three
    // in the grey step below, and to four with the filler.
    if (colorType == PNG_COLOR_TYPE_PALETTE || (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) ||
        png_get_valid(s.png, s.info, PNG_INFO_tRNS))
        png_set_expand(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    // The two calls cover different images: swapping moves an existing alpha in front of the
    // colours, while the filler puts 255 in front of pixels that have no alpha.
    png_set_swap_alpha(s.png);
    png_set_filler(s.png, 0xFF, PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    // Adjusts samples for a display gamma of 2.0 when the file states its own gamma. A file gamma
    // of 0.5 gives a product of 1 and leaves them unchanged.
    if (png_get_gAMA(s.png, s.info, &fileGamma))
        png_set_gamma(s.png, 2.0, fileGamma);
    // Seven passes for an interlaced image, otherwise one. It must be called before
    // png_read_update_info, which settles the transforms and makes the queries below report the
    // converted layout.
    const int passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);

    // The transforms must have produced four bytes per pixel, or the rows would overrun.
    if (png_get_bit_depth(s.png, s.info) != 8 || png_get_channels(s.png, s.info) != 4 ||
        png_get_rowbytes(s.png, s.info) != size_t(width) * 4)
    {
        ErrorString(Format("LoadPNG: unexpected pixel layout after conversion (%d channels of %d bits)",
                           int(png_get_channels(s.png, s.info)), int(png_get_bit_depth(s.png, s.info))));
        return kGuardedFailedLogged;
    }

    const int w = int(width), h = int(height);
    const ImageReference view = target.Prepare(w, h, kTexFormatARGB32);
    if (!CheckDecodeView("LoadPNG", view, w, h, kTexFormatARGB32))
        return kGuardedFailedLogged;

    // Later interlace passes add pixels to rows begun by earlier ones, so the full table of row
    // pointers is needed. It is kept in the state so that DecodePNG can free it after a long jump.
    s.rows = static_cast<png_bytep*>(MIREL_MALLOC_NULL(kMemNewDelete, sizeof(png_bytep) * size_t(h)));
    if (!s.rows)
    {
        ErrorString(Format("LoadPNG: could not allocate %d row pointers", h));
        return kGuardedFailedLogged;
    }
    // PNG rows come top first; the image is stored bottom row first.
    for (int k = 0; k < h; ++k)
        s.rows[k] = view.GetRowPtr(h - 1 - k);
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(s.png, s.rows, nullptr, height);
    // Reads on to the closing chunk, so data cut off behind the last pixel still fails the decode.
    png_read_end(s.png, nullptr);
    return kGuardedOK;
}

// The pixels must already be packed as colorType says: R, G, B, or R, G, B, A, one byte each.
GuardedResult EncodeGuarded(PNGState& s, const ImageReference& pixels, int colorType)
{
    if (setjmp(png_jmpbuf(s.png)))
        return kGuardedLibraryError;
    png_set_write_fn(s.png, &s, AppendToOutput, FlushNothing);
    // Level 1 favours speed over size.
    png_set_compression_level(s.png, 1);
    const int width = pixels.GetWidth(), height = pixels.GetHeight();
    png_set_IHDR(s.png, s.info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    for (int k = 0; k < height; ++k)
        png_write_row(s.png, pixels.GetRowPtr(height - 1 - k));
    png_write_end(s.png, s.info);
    return kGuardedOK;
}
} // namespace

bool DecodePNG(const void* data, size_t size, ImageDecodeTarget& target)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < 8 || png_sig_cmp(bytes, 0, 8) != 0)
    {
        ErrorString(Format("LoadPNG: the data (%zu bytes) is not a PNG image", bytes ? size : size_t(0)));
        return false;
    }
    PNGState state;
    // The cursor starts at the signature again: png_sig_cmp only compared it, and the library
    // expects to read those 8 bytes itself.
    state.cursor = bytes;
    state.bytesLeft = size;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, HandleError, IgnoreWarning);
    if (state.png)
        state.info = png_create_info_struct(state.png);
    if (!state.png || !state.info)
    {
        // Creation can stop after the first of the two objects; a null address makes the call do
        // nothing when not even that exists.
        png_destroy_read_struct(state.png ? &state.png : nullptr, nullptr, nullptr);
        ErrorString("LoadPNG: could not create the decoder");
        return false;
    }
    const GuardedResult result = DecodeGuarded(state, target);
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    if (state.rows)
        MIREL_FREE(kMemNewDelete, state.rows);
    if (result == kGuardedLibraryError)
        ErrorString(Format("LoadPNG: decoding failed: %s", state.message));
    return result == kGuardedOK;
}

bool LoadPNGIntoImage(Image& image, const void* data, size_t size)
{
    ImageDecodeImageTarget target(image);
    return DecodePNG(data, size, target);
}

bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& buffer)
{
    if (!image.GetImageData())
    {
        ErrorString("ConvertImageToPNGBuffer: the image has no pixels");
        return false;
    }
    const TextureFormat source = image.GetFormat();
    const bool rgb = source == kTexFormatRGB24 || source == kTexFormatRGB565;
    // Blitting to one of two fixed layouts lets the encoder take the rows as they are, whatever
    // the source format.
    const TextureFormat layout = rgb ? kTexFormatRGB24 : kTexFormatRGBA32;
    // The copy lives outside the guarded frame so that its destructor always runs.
    Image copy(image.GetWidth(), image.GetHeight(), layout);
    if (!copy.GetImageData())
    {
        ErrorString(Format("ConvertImageToPNGBuffer: could not allocate a %dx%d copy", image.GetWidth(),
                           image.GetHeight()));
        return false;
    }
    copy.BlitImage(image, kBlitNoScale);

    PNGState state;
    state.output = &buffer;
    buffer.reserve(4096);
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, HandleError, IgnoreWarning);
    if (state.png)
        state.info = png_create_info_struct(state.png);
    if (!state.png || !state.info)
    {
        png_destroy_write_struct(state.png ? &state.png : nullptr, nullptr);
        ErrorString("ConvertImageToPNGBuffer: could not create the encoder");
        return false;
    }
    const GuardedResult result = EncodeGuarded(state, copy, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA);
    png_destroy_write_struct(&state.png, &state.info);
    if (result == kGuardedLibraryError)
        ErrorString(Format("ConvertImageToPNGBuffer: encoding failed: %s", state.message));
    return result == kGuardedOK && !buffer.empty();
}
