/*
 * Keeps records that name GL textures and renderbuffers and makes them the render target through
 * one shared framebuffer object. Creation fills a record, then allocates GL storage where the
 * record calls for it. SetRenderTargetsGLES attaches the names in a pair of records, checks the
 * result and stores the pair in g_Active, which the queries, the redundant-call test and
 * destruction read. The back buffer's framebuffer name is taken from the current GL binding, so it
 * has to be read before the shared framebuffer is first bound. When the context goes,
 * ResetRenderSurfaceStateGLES has to run before surfaces are bound again.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <limits>

namespace
{
// Render-texture formats this device can meet.
enum
{
    // These numbers are stored in a record's format and also index supportsRenderTextureFormat, so
    // they cannot be renumbered here alone. A supported format without a constant gets RGBA bytes
    // from the default case in CreateRenderColorSurfaceGLES.
    kFormatARGB32 = 0,
    kFormatDepth = 1,
    kFormatARGBHalf = 2,
    kFormatShadowMap = 3,
    kFormatRGB565 = 4,
    kFormatARGB4444 = 5,
    kFormatARGB1555 = 6,
    kFormatRGHalf = 13,
    kFormatRHalf = 15,
    kFormatR8 = 16
};

// For these two formats creation allocates no texture image, and a grab passes 0 as the colour
// texture to the resolve.
bool IsDepthFormat(int format)
{
    return format == kFormatDepth || format == kFormatShadowMap;
}

// A null colour stands for the back buffer. Because face starts at -1, a first request for null,
// null and face 0 still differs from this state and reaches the bind.
struct ActiveTargetsGLES
{
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
    int face = -1;
};

// Borrowed pointers: DestroyRenderSurfaceGLES clears them before it frees a record that is found
// here.
ActiveTargetsGLES g_Active;
// Kept apart from the name, because 0 is both a possible answer and the value before the query.
bool g_DefaultFramebufferKnown = false;
uint32_t g_DefaultFramebuffer = 0;
GLuint g_Framebuffer = 0; // the device's one framebuffer object, made on first use

// The texture calls that follow act on whatever is bound to GL_TEXTURE_2D, so this has to come
// before them.
void BindTextureOnUnit0(uint32_t texture)
{
    GetGfxDevice().SetTexture(0, 0, 0, static_cast<TextureID>(texture), kTexDim2D,
                              std::numeric_limits<float>::infinity());
}

// Leaves the device framebuffer without attachments and binds the back buffer.
void BindBackBufferGLES()
{
    GLESFunctions& gl = GLES2();
    GLint bound = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    // Attachments are removed only from a framebuffer other than the default one; doing it there
    // would strip the back buffer of its own storage. This test needs g_DefaultFramebuffer to be
    // known already.
    if (static_cast<uint32_t>(bound) != g_DefaultFramebuffer)
    {
        GLint type = GL_NONE;
        gl.glGetFramebufferAttachmentParameterivOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES,
                                                    GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES, &type);
        // The colour attachment is removed by the call that matches its kind. With GL_NONE nothing
        // is attached and neither branch runs.
        if (type == GL_RENDERBUFFER_OES)
            gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
        else if (type == GL_TEXTURE)
            gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
        // Depth needs no query: attaching renderbuffer 0 clears the attachment point whatever it
        // held.
        gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
    }
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, g_DefaultFramebuffer);
}

// Reuses the existing record if there is one, so the caller's pointer stays valid, and allocates
// otherwise. The cast is unchecked: existing must be a colour record. On an unsupported format it
// returns null and leaves the existing record unchanged and unfreed.
RenderColorSurfaceGLES* FillColorRecord(RenderSurfaceBase* existing, uint32_t texture, uint32_t renderBuffer,
                                        int width, int height, int dimension, uint32_t flags, int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The range tests come before the table lookup, so a format of -1 or kRenderTextureFormatCount
    // is refused without indexing the array.
    if (!caps.hasRenderToTexture || format < 0 || format >= kRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[format])
        return nullptr;
    RenderColorSurfaceGLES* surface = existing != nullptr ? static_cast<RenderColorSurfaceGLES*>(existing)
                                                          : MIREL_NEW(RenderColorSurfaceGLES, kMemGfxDevice)();
    surface->textureID = texture;
    surface->renderBuffer = renderBuffer;
    surface->width = width;
    surface->height = height;
    // DestroyRenderSurfaceGLES reads this flag to choose the type it deletes.
    surface->colorSurface = true;
    surface->format = format;
    surface->dim = dimension;
    surface->flags = flags;
    return surface;
}

// Same reuse rule as FillColorRecord, for depth records. The depth format is stored unchecked;
// only a device without render textures makes this fail.
RenderDepthSurfaceGLES* FillDepthRecord(RenderSurfaceBase* existing, uint32_t texture, uint32_t renderBuffer,
                                        int width, int height, int depthFormat)
{
    if (!GetGraphicsCaps().hasRenderToTexture)
        return nullptr;
    RenderDepthSurfaceGLES* surface = existing != nullptr ? static_cast<RenderDepthSurfaceGLES*>(existing)
                                                          : MIREL_NEW(RenderDepthSurfaceGLES, kMemGfxDevice)();
    surface->textureID = texture;
    surface->renderBuffer = renderBuffer;
    surface->width = width;
    surface->height = height;
    surface->colorSurface = false;
    surface->depthFormat = depthFormat;
    return surface;
}
} // namespace

uint32_t EnsureDefaultFramebufferGLES()
{
    // Without render textures the name stays 0 and the flag stays clear, so no framebuffer query
    // is made.
    if (g_DefaultFramebufferKnown || !GetGraphicsCaps().hasRenderToTexture)
        return g_DefaultFramebuffer;
    GLESFunctions& gl = GLES2();
    // Drains errors left by earlier calls, so the check after the query speaks for that query
    // alone.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    GLint bound = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    if (gl.glGetError() == GL_NO_ERROR)
        g_DefaultFramebuffer = static_cast<uint32_t>(bound);
    // Set even when the query failed: the name then stays 0 and is not asked for again until the
    // state is reset.
    g_DefaultFramebufferKnown = true;
    return g_DefaultFramebuffer;
}

// Makes no GL calls and frees no records. The zero g_Framebuffer makes the next bind of a colour
// surface generate a new object, and the cleared flag makes the default name be read again.
void ResetRenderSurfaceStateGLES()
{
    g_Active = ActiveTargetsGLES();
    g_DefaultFramebufferKnown = false;
    g_DefaultFramebuffer = 0;
    g_Framebuffer = 0;
}

RenderColorSurfaceGLES* CreateRenderColorSurfaceGLES(uint32_t textureID, uint32_t renderBuffer, int width, int height,
                                                     int dimension, uint32_t flags, int format)
{
    RenderColorSurfaceGLES* surface =
        FillColorRecord(nullptr, textureID, renderBuffer, width, height, dimension, flags, format);
    if (surface == nullptr)
    {
        ErrorString(Format("CreateRenderColorSurfaceGLES: render texture format %d is not supported", format));
        return nullptr;
    }
    // With a depth format or no texture name the record is all there is to make; a renderbuffer
    // name is kept as passed in.
    if (IsDepthFormat(format) || textureID == 0)
        return surface;

    GLESFunctions& gl = GLES2();
    BindTextureOnUnit0(textureID);
    // GL's default minification filter reads mip levels, and a texture with only level 0 would
    // count as incomplete under it.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The starting pair serves ARGB32 and the formats not listed. R8 changes only the layout and
    // keeps one byte per channel, while RGB565 changes both and packs a pixel into 16 bits.
    GLenum layout = GL_RGBA, type = GL_UNSIGNED_BYTE;
    switch (format)
    {
    case kFormatARGBHalf: type = GL_HALF_FLOAT_OES; break;
    case kFormatARGB4444: type = GL_UNSIGNED_SHORT_4_4_4_4; break;
    case kFormatARGB1555: type = GL_UNSIGNED_SHORT_5_5_5_1; break;
    case kFormatRGB565: layout = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; break;
    case kFormatRGHalf: layout = GL_RG_EXT; type = GL_HALF_FLOAT_OES; break;
    case kFormatRHalf: layout = GL_RED_EXT; type = GL_HALF_FLOAT_OES; break;
    case kFormatR8: layout = GL_RED_EXT; break;
    default: break;
    }
    // OpenGL ES wants the internal format equal to the layout, hence the same value twice. The
    // null pointer allocates storage with undefined contents.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(layout), width, height, 0, layout, type, nullptr);
    // Allocates the smaller levels now; SetRenderTargetsGLES rebuilds their contents when the
    // surface stops being the target.
    if (flags & kSurfaceCreateMipmap)
        gl.glGenerateMipmapOES(GL_TEXTURE_2D);
    return surface;
}

RenderDepthSurfaceGLES* CreateRenderDepthSurfaceGLES(uint32_t textureID, uint32_t renderBuffer, int width, int height,
                                                     int depthFormat)
{
    RenderDepthSurfaceGLES* surface = FillDepthRecord(nullptr, textureID, renderBuffer, width, height, depthFormat);
    if (surface == nullptr)
    {
        ErrorString("CreateRenderDepthSurfaceGLES: render textures are not supported");
        return nullptr;
    }
    GLESFunctions& gl = GLES2();
    if (textureID != 0)
    {
        // Never reached through the device's capabilities (no depth textures): kept for callers that
        // hand a texture anyway.
        BindTextureOnUnit0(textureID);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT,
                        GL_UNSIGNED_SHORT, nullptr);
    }
    else if (depthFormat != kDepthFormatNone)
    {
        // 24 bits are used only when both requested and supported. Otherwise storage is 16 bits,
        // while the record's depthFormat keeps the requested value.
        const GLenum storage = (depthFormat == kDepthFormat24 && GetGraphicsCaps().has24BitDepth)
                                   ? GL_DEPTH_COMPONENT24_OES
                                   : GL_DEPTH_COMPONENT16_OES;
        // The name goes straight into the record, which is how DestroyRenderSurfaceGLES finds it
        // to delete it.
        gl.glGenRenderbuffersOES(1, &surface->renderBuffer);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, surface->renderBuffer);
        gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, storage, width, height);
    }
    return surface;
}

void DestroyRenderSurfaceGLES(RenderSurfaceHandle& surface)
{
    if (surface == nullptr)
        return;
    if (surface->textureID != 0)
        GetGfxDevice().DeleteTexture(static_cast<TextureID>(surface->textureID));
    // Losing either half of the active pair drops both: destroying only the depth surface also
    // unbinds the colour surface. The default name is fetched first because BindBackBufferGLES
    // compares against it.
    if (surface == g_Active.color || surface == g_Active.depth)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        EnsureDefaultFramebufferGLES();
        BindBackBufferGLES();
        g_Active = ActiveTargetsGLES();
    }
    if (surface->renderBuffer != 0)
        GLES2().glDeleteRenderbuffersOES(1, &surface->renderBuffer);
    // The record is deleted as the type it was allocated as, so colorSurface must not change after
    // creation.
    if (surface->colorSurface)
        MIREL_DELETE(static_cast<RenderColorSurfaceGLES*>(surface), kMemGfxDevice);
    else
        MIREL_DELETE(static_cast<RenderDepthSurfaceGLES*>(surface), kMemGfxDevice);
    surface = nullptr;
}

bool SetRenderTargetsGLES(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int face)
{
    // A differing face alone counts as a change. The skipped path touches neither GL nor the
    // switch counter.
    if (colorSurface == g_Active.color && depthSurface == g_Active.depth && face == g_Active.face)
        return false;
    // Must precede the bind of g_Framebuffer below, or the query would take that object for the
    // back buffer.
    EnsureDefaultFramebufferGLES();
    ++GetGfxDevice().GetFrameStats().GetDraw().renderTargetSwitches;
    GLESFunctions& gl = GLES2();
    const RenderSurfaceHandle previousColor = g_Active.color;

    bool bound = false;
    if (colorSurface != nullptr && GetGraphicsCaps().hasRenderToTexture)
    {
        if (g_Framebuffer == 0)
            gl.glGenFramebuffersOES(1, &g_Framebuffer);
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, g_Framebuffer);
        // A texture wins over a renderbuffer when the record names both.
        if (colorSurface->textureID != 0)
            gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                                         colorSurface->textureID, 0);
        else
            gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                            colorSurface->renderBuffer);
        // A colour surface without a depth record renders without depth rather than silently
        // drawing into the back buffer.
        const uint32_t depthTexture = depthSurface != nullptr ? depthSurface->textureID : 0;
        // Zero here detaches the depth of the previous target. The framebuffer object is shared,
        // so that depth would otherwise stay attached, perhaps with another size.
        const uint32_t depthBuffer = depthSurface != nullptr ? depthSurface->renderBuffer : 0;
        if (depthTexture != 0)
            gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_TEXTURE_2D, depthTexture, 0);
        else
            gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                            depthBuffer);
        const GLenum status = gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
        if (status == GL_FRAMEBUFFER_COMPLETE_OES)
            bound = true;
        else
            ErrorString(Format("SetRenderTargetsGLES: framebuffer incomplete (status 0x%04X); rendering to the back "
                               "buffer instead",
                               status));
    }
    // Reached with a null colour, without render textures, or with an incomplete framebuffer.
    // Nulling the surfaces makes g_Active describe the back buffer, so a later request for the
    // same failed surface is tried again, not skipped as redundant.
    if (!bound)
    {
        BindBackBufferGLES();
        colorSurface = nullptr;
        depthSurface = nullptr;
    }

    // Drawing changed only level 0 of the previous target, so its smaller levels are rebuilt at
    // the switch. Shell colour records carry no flags and do not get here.
    if (previousColor != nullptr && (previousColor->flags & kSurfaceCreateMipmap) && previousColor->textureID != 0)
    {
        BindTextureOnUnit0(previousColor->textureID);
        gl.glGenerateMipmapOES(GL_TEXTURE_2D);
    }
    g_Active.color = colorSurface;
    g_Active.depth = depthSurface;
    g_Active.face = face;
    return true;
}

void GrabIntoRenderTextureGLES(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y,
                               int width, int height)
{
    if (colorSurface == nullptr)
        return;
    const RenderColorSurfaceGLES* color = static_cast<const RenderColorSurfaceGLES*>(colorSurface);
    // The source is whatever framebuffer GL has bound now, which need not be the one in g_Active.
    GLint bound = 0;
    GLES2().glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    const uint32_t depthTexture = depthSurface != nullptr ? depthSurface->textureID : 0;
    const uint32_t depthBuffer = depthSurface != nullptr ? depthSurface->renderBuffer : 0;
    // A nonzero result ends the grab here; only a zero result goes on to the plain copy.
    if (ResolveMsaaForEngine(static_cast<uint32_t>(bound), IsDepthFormat(color->format) ? 0 : color->textureID,
                             color->renderBuffer, depthTexture, depthBuffer) != 0)
        return;
    // glCopyTexSubImage2D writes into a bound texture, so a surface with only a renderbuffer
    // cannot take the copy.
    if (color->textureID == 0)
        return;
    BindTextureOnUnit0(color->textureID);
    GLES2().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLES2().glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

RenderSurfaceHandle GetActiveColorSurfaceGLES()
{
    return g_Active.color;
}

RenderSurfaceHandle GetActiveDepthSurfaceGLES()
{
    return g_Active.depth;
}

bool IsActiveColorTargetNotDepthGLES()
{
    return g_Active.color == nullptr || !IsDepthFormat(static_cast<RenderColorSurfaceGLES*>(g_Active.color)->format);
}

int GetActiveRenderTargetFormatGLES()
{
    if (g_Active.color != nullptr)
        return static_cast<RenderColorSurfaceGLES*>(g_Active.color)->format;
    // The values of 8 stand if a query writes nothing, which leads to ARGB32.
    GLint red = 8, green = 8, blue = 8, alpha = 8;
    GLESFunctions& gl = GLES2();
    gl.glGetIntegerv(GL_RED_BITS, &red);
    gl.glGetIntegerv(GL_GREEN_BITS, &green);
    gl.glGetIntegerv(GL_BLUE_BITS, &blue);
    gl.glGetIntegerv(GL_ALPHA_BITS, &alpha);
    // Sizes must match exactly: 5, 6, 5 gives RGB565 whatever alpha is, while 8, 8, 8, 0 matches
    // no test and falls through to ARGB32.
    if (red == 5 && green == 6 && blue == 5)
        return kFormatRGB565;
    if (red == 4 && green == 4 && blue == 4 && alpha == 4)
        return kFormatARGB4444;
    if (red == 5 && green == 5 && blue == 5 && alpha == 1)
        return kFormatARGB1555;
    return kFormatARGB32;
}

// Flags of 0 mean no mip levels are generated for a shell buffer. Null comes back if the chosen
// format is unsupported, so callers must check.
RenderSurfaceBase* CreateColorSurfaceFromShellGLES(RenderSurfaceBase* existing, uint32_t texture,
                                                   uint32_t renderBuffer, int width, int height, bool use32bitColor)
{
    return FillColorRecord(existing, texture, renderBuffer, width, height, kTexDim2D, 0,
                           use32bitColor ? kFormatARGB32 : kFormatRGB565);
}

// Only records the names: unlike CreateRenderDepthSurfaceGLES it allocates no depth storage.
RenderSurfaceBase* CreateDepthSurfaceFromShellGLES(RenderSurfaceBase* existing, uint32_t texture,
                                                   uint32_t renderBuffer, int width, int height, bool use24bitDepth)
{
    return FillDepthRecord(existing, texture, renderBuffer, width, height,
                           use24bitDepth ? kDepthFormat24 : kDepthFormat16);
}

// Takes the pointer by value, so the caller's copy still holds the old address and must be
// dropped. The record has to be a colour one, since colorSurface is not consulted.
void DestroyShellColorSurfaceGLES(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        MIREL_DELETE(static_cast<RenderColorSurfaceGLES*>(surface), kMemGfxDevice);
}

void DestroyShellDepthSurfaceGLES(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        MIREL_DELETE(static_cast<RenderDepthSurfaceGLES*>(surface), kMemGfxDevice);
}
