/*
 * Turns a JPEG held in memory into RGB24 pixels in a view that the caller's target provides.
 * DecodeJPEG checks the first two bytes, sets up the error manager and the decompressor, hands
 * over to DecodeGuarded and then destroys the decompressor. DecodeGuarded installs the memory
 * source, checks the header, asks the target for its view and fills that from the last row up.
 * Fatal library errors go through ErrorExit, which jumps to the setjmp armed last, so cleanup
 * stays in DecodeJPEG.
 */
#include "Runtime/Textures/JPEGImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <jerror.h>

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecodeTarget.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Memory source: the library's manager followed by the two bytes of the inserted end marker.
struct MemorySource
{
    // Must stay the first member: the library holds a pointer to it, which FillInputBuffer casts
    // back to MemorySource. ErrorManager relies on the same layout.
    jpeg_source_mgr pub;
    JOCTET endMarker[2];
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Reached when the data has run out, since jpeg_memory_src hands over the whole input as one
// buffer. The marker sits in the source struct because the library reads it after this call has
// returned.
boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->endMarker[0] = 0xFF;
    src->endMarker[1] = JPEG_EOI;
    src->pub.next_input_byte = src->endMarker;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0)
        return;
    // A skip may reach past the end of the data; the loop then uses up inserted markers, two bytes
    // at a time. With 4 bytes left, a skip of 10 goes 10, 6, 4, 2, and the last 2 empty the
    // buffer.
    while (size_t(count) > src->bytes_in_buffer)
    {
        count -= long(src->bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

// ---------------------------------------------------------------------------------------------
// Errors jump back into the decoder, which logs the library's message once and cleans up;
// warnings (the first of each decode, as the library's emitter decides) become log warnings.
struct ErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The library requires that error_exit does not return. The text is formatted before the jump and
// kept in ErrorManager, because the frames in between are gone afterwards.
[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

void OutputMessage(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    WarningString(Format("LoadJPEG: %s", message));
}

// Everything that must survive a long jump back into DecodeGuarded lives here, outside its frame.
struct DecodeState
{
    jpeg_decompress_struct cinfo;
    ErrorManager error;
};

enum DecodeResult
{
    kDecodeOK,
    kDecodeFailedLogged, // the reason is already logged
    kDecodeLibraryError, // error.message holds the library's reason
};

// No object with a destructor may live in this frame: a library error long-jumps back into it.
DecodeResult DecodeGuarded(DecodeState& s, const uint8_t* data, size_t size, ImageDecodeTarget& target)
{
    j_decompress_ptr cinfo = &s.cinfo;
    // Takes over from the jump point set in DecodeJPEG, so library errors raised during decoding
    // come back here with a non-zero value.
    if (setjmp(s.error.jump))
        return kDecodeLibraryError;

    jpeg_memory_src(cinfo, data, size);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK)
    {
        ErrorString("LoadJPEG: the data holds no image");
        return kDecodeFailedLogged;
    }
    // Tested before jpeg_start_decompress, which allocates working memory according to the image
    // size.
    if (cinfo->image_width > unsigned(kMaxDecodedImageSize) || cinfo->image_height > unsigned(kMaxDecodedImageSize))
    {
        ErrorString(Format("LoadJPEG: image size %ux%u is out of range (at most %d)", cinfo->image_width,
                           cinfo->image_height, int(kMaxDecodedImageSize)));
        return kDecodeFailedLogged;
    }
    // Ask for true R, G, B order whatever the build's default component order is.
    if (cinfo->jpeg_color_space == JCS_GRAYSCALE)
        cinfo->out_color_space = JCS_GRAYSCALE;
    else if (cinfo->jpeg_color_space == JCS_YCbCr || cinfo->jpeg_color_space == JCS_RGB)
        cinfo->out_color_space = JCS_EXT_RGB;

    jpeg_start_decompress(cinfo);
    const int components = cinfo->output_components;
    // CMYK and YCCK files come out with four components and stop here; the loops below handle one
    // or three samples per pixel.
    if (components != 1 && components != 3)
    {
        ErrorString(Format("LoadJPEG: %d colour components are not supported", components));
        return kDecodeFailedLogged;
    }
    const int width = int(cinfo->output_width);
    const int height = int(cinfo->output_height);
    if (width <= 0 || height <= 0 || width > kMaxDecodedImageSize || height > kMaxDecodedImageSize)
    {
        ErrorString(Format("LoadJPEG: image size %dx%d is out of range", width, height));
        return kDecodeFailedLogged;
    }

    const ImageReference view = target.Prepare(width, height, kTexFormatRGB24);
    if (!CheckDecodeView("LoadJPEG", view, width, height, kTexFormatRGB24))
        return kDecodeFailedLogged;

    if (components == 3)
    {
        // Colour scanlines go straight into the destination rows (the image is stored bottom row first).
        JSAMPROW rows[4];
        while (cinfo->output_scanline < cinfo->output_height)
        {
            const int first = int(cinfo->output_scanline);
            // The library may deliver fewer rows than asked, so output_scanline, not count, drives
            // the loop. For height 10 and first 8, count is 2 and the pointers go to view rows 1
            // and 0.
            int count = std::min(4, height - first);
            for (int i = 0; i < count; ++i)
                rows[i] = view.GetRowPtr(height - 1 - (first + i));
            if (jpeg_read_scanlines(cinfo, rows, JDIMENSION(count)) == 0)
            {
                ErrorString("LoadJPEG: the decoder delivered no scanline");
                return kDecodeFailedLogged;
            }
        }
    }
    else
    {
        // Grey needs a scanline of its own, as one sample widens to three bytes. The library's
        // image pool owns it, so it is released even after a long jump.
        JSAMPARRAY scanline = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                          JDIMENSION(width), 1);
        while (cinfo->output_scanline < cinfo->output_height)
        {
            const int k = int(cinfo->output_scanline);
            if (jpeg_read_scanlines(cinfo, scanline, 1) != 1)
            {
                ErrorString("LoadJPEG: the decoder delivered no scanline");
                return kDecodeFailedLogged;
            }
            uint8_t* out = view.GetRowPtr(height - 1 - k);
            const JSAMPLE* in = scanline[0];
            for (int x = 0; x < width; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
        }
    }
    // Raises a library error while scanlines are still unread, so it must follow the loops.
    jpeg_finish_decompress(cinfo);
    return kDecodeOK;
}
} // namespace

void jpeg_memory_src(j_decompress_ptr cinfo, const uint8_t* data, size_t size)
{
    // A source already installed is reused and must therefore be a MemorySource, since
    // FillInputBuffer writes behind the library's part. The permanent pool keeps it until the
    // decompressor is destroyed.
    if (cinfo->src == nullptr)
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
    jpeg_source_mgr* src = cinfo->src;
    src->init_source = InitSource;
    src->fill_input_buffer = FillInputBuffer;
    src->skip_input_data = SkipInputData;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = TermSource;
    src->next_input_byte = data;
    src->bytes_in_buffer = size;
}

bool DecodeJPEG(const void* data, size_t size, ImageDecodeTarget& target)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
    {
        ErrorString(Format("LoadJPEG: the data (%zu bytes) is not a JPEG image", bytes ? size : size_t(0)));
        return false;
    }
    DecodeState state;
    std::memset(&state, 0, sizeof(state));
    state.cinfo.err = jpeg_std_error(&state.error.pub);
    state.error.pub.error_exit = ErrorExit;
    state.error.pub.output_message = OutputMessage;
    // Covers creation alone. jpeg_destroy_decompress skips the memory pools when cinfo.mem is
    // null, so it may run on a half-created object.
    if (setjmp(state.error.jump))
    {
        // Creating the decompressor itself failed (out of memory).
        jpeg_destroy_decompress(&state.cinfo);
        ErrorString(Format("LoadJPEG: %s", state.error.message));
        return false;
    }
    jpeg_create_decompress(&state.cinfo);
    const DecodeResult result = DecodeGuarded(state, bytes, size, target);
    jpeg_destroy_decompress(&state.cinfo);
    if (result == kDecodeLibraryError)
        ErrorString(Format("LoadJPEG: decoding failed: %s", state.error.message));
    return result == kDecodeOK;
}

bool LoadJPEGIntoImage(Image& image, const void* data, size_t size)
{
    ImageDecodeImageTarget target(image);
    return DecodeJPEG(data, size, target);
}
