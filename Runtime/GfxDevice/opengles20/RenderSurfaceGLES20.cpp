/*
 * Creates, binds, copies into and destroys OpenGL ES 2.0 render surfaces. The create calls
 * allocate a record and define its GL storage; SetRenderTargetsGLES20 attaches such records to a
 * framebuffer chosen by the first colour surface's size, checks it for completeness and falls back
 * to the back buffer. The current binding is mirrored in g_Active, which lets a repeated bind
 * return early, answers the queries and tells the destroy call when a surface has to be unbound
 * first. The back buffer's framebuffer name is either handed in by SetDefaultFramebufferGLES20 or
 * read from GL on first need.
 */
#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <limits>
#include <map>
#include <utility>

namespace
{
enum
{
    // Sizes both the active target array and the draw buffer list; SetRenderTargetsGLES20 clamps
    // larger counts to it.
    kMaxColorSurfaces = 4
};

// The bound target set. A default-constructed value stands for the back buffer, which is why
// resets simply assign ActiveTargets(). The pointers are not owned, so a surface has to leave this
// record before it is freed.
struct ActiveTargets
{
    int colorCount = 0;
    RenderSurfaceHandle colors[kMaxColorSurfaces] = {};
    RenderSurfaceHandle depth = nullptr;
    // Stored as the caller passed it and compared on the next bind, so choosing another cube face
    // of the same texture counts as a change.
    int face = -1;
};

ActiveTargets g_Active;
// A separate flag is needed because 0 is itself a valid framebuffer name and can't mark "not read
// yet".
bool g_DefaultFramebufferKnown = false;
uint32_t g_DefaultFramebuffer = 0;
// Keyed by (width, height) of the first colour surface, compared as unsigned pairs.
std::map<std::pair<uint32_t, uint32_t>, GLuint> g_FramebufferCache;

// Signatures of extension functions that are looked up by name at run time; GL_APIENTRY keeps the
// calling convention right.
typedef void(GL_APIENTRY* DiscardFramebufferFunc)(GLenum target, GLsizei count, const GLenum* attachments);
typedef void(GL_APIENTRY* DrawBuffersFunc)(GLsizei count, const GLenum* buffers);

// Reads the name once and latches it; later calls keep the stored value even if another
// framebuffer is bound by then.
void EnsureDefaultFramebuffer()
{
    if (g_DefaultFramebufferKnown)
        return;
    GLint bound = 0;
    GLES2().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    g_DefaultFramebuffer = static_cast<uint32_t>(bound);
    g_DefaultFramebufferKnown = true;
}

// Surfaces of equal size share one framebuffer: two 256x256 targets get the same name, and the
// bind code rewrites the attachments each time. glGenFramebuffers only reserves the name; the
// object comes into being at its first glBindFramebuffer.
GLuint GetCachedFramebuffer(int width, int height)
{
    std::pair<uint32_t, uint32_t> key(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    auto found = g_FramebufferCache.find(key);
    if (found != g_FramebufferCache.end())
        return found->second;
    GLuint framebuffer = 0;
    GLES2().glGenFramebuffers(1, &framebuffer);
    g_FramebufferCache[key] = framebuffer;
    return framebuffer;
}

// Tells the driver that the old contents of the bound framebuffer's attachments need not be kept.
// Does nothing when the capability is absent or neither flag is set.
void DiscardFramebufferGLES20(bool isFramebufferObject, bool discardColor, bool discardDepth)
{
    if (!GetGraphicsCaps().hasDiscardFramebuffer || (!discardColor && !discardDepth))
        return;
    // Resolved once, on the first call that passes the capability test, then reused.
    static DiscardFramebufferFunc discard =
        reinterpret_cast<DiscardFramebufferFunc>(GetGLEntryPoint("glDiscardFramebufferEXT"));
    if (discard == nullptr)
        return;
    // The extension names the attachments of a framebuffer object differently from the buffers of
    // the default framebuffer, hence two lists. Both run colour, depth, stencil, so a range picks
    // the set: colour and depth take 3 entries from the start, depth alone takes 2 from the second
    // (depth and stencil), colour alone takes 1.
    const GLenum fboAttachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    const GLenum defaultAttachments[] = {GL_COLOR_EXT, GL_DEPTH_EXT, GL_STENCIL_EXT};
    const GLenum* list = isFramebufferObject ? fboAttachments : defaultAttachments;
    if (discardDepth)
        discard(GL_FRAMEBUFFER, discardColor ? 3 : 2, discardColor ? list : list + 1);
    else
        discard(GL_FRAMEBUFFER, 1, list);
}

// Expects g_DefaultFramebuffer to be known already; both callers run EnsureDefaultFramebuffer
// first.
void BindBackBuffer()
{
    GLESFunctions& gl = GLES2();
    GLint bound = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // Strips the attachments of the framebuffer being left so that it stops referring to the old
    // surfaces. The comparison keeps the back buffer's own attachments from being removed when it
    // is already bound.
    if (static_cast<uint32_t>(bound) != g_DefaultFramebuffer)
    {
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        // Attaching renderbuffer 0 clears the depth point whether a texture or a renderbuffer was
        // there.
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, g_DefaultFramebuffer);
}

// Allocates level 0 of the texture bound to the target; the null pixel pointer leaves its contents
// undefined. OpenGL ES 2.0 wants the internal format and the layout to match, so the cases change
// both together.
void DefineColorStorage(GLenum target, int format, bool srgb, int width, int height)
{
    GLenum internalFormat = GL_RGBA, layout = GL_RGBA, type = GL_UNSIGNED_BYTE;
    switch (format)
    {
    case kRTFormatARGBHalf: type = GL_HALF_FLOAT_OES; break;
    case kRTFormatARGB4444: type = GL_UNSIGNED_SHORT_4_4_4_4; break;
    case kRTFormatARGB1555: type = GL_UNSIGNED_SHORT_5_5_5_1; break;
    case kRTFormatRGB565: internalFormat = layout = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; break;
    case kRTFormatRGHalf: internalFormat = layout = GL_RG_EXT; type = GL_HALF_FLOAT_OES; break;
    case kRTFormatRHalf: internalFormat = layout = GL_RED_EXT; type = GL_HALF_FLOAT_OES; break;
    case kRTFormatR8: internalFormat = layout = GL_RED_EXT; break;
    default:
        // sRGB storage is chosen only for formats without a case of their own; the flag has no
        // effect on the half-float, 16-bit and single-channel ones.
        if (srgb)
            internalFormat = layout = GL_SRGB_ALPHA_EXT;
        break;
    }
    GLES2().glTexImage2D(target, 0, static_cast<GLint>(internalFormat), width, height, 0, layout, type, nullptr);
}
} // namespace

// Ends in one of three ways: a depth format gets a small colour renderbuffer, a zero texture name
// yields a record around the given renderbuffer with no storage defined, and a real texture name
// gets storage for level 0 or for six cube faces.
RenderColorSurfaceGLES20* CreateRenderColorSurfaceGLES20(uint32_t textureID, uint32_t renderBuffer, int width,
                                                         int height, int dimension, uint32_t flags, int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The range tests must come before the table lookup, since the format is used as its index.
    if (!caps.hasRenderToTexture || format < 0 || format >= kRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[format])
    {
        ErrorString(Format("CreateRenderColorSurfaceGLES20: render texture format %d is not supported", format));
        return nullptr;
    }
    RenderColorSurfaceGLES20* surface = MIREL_NEW(RenderColorSurfaceGLES20, kMemGfxDevice)();
    surface->textureID = textureID;
    surface->renderBuffer = renderBuffer;
    surface->width = width;
    surface->height = height;
    surface->dim = dimension;
    surface->flags = flags;
    surface->format = format;
    // DestroyRenderSurfaceGLES20 reads this flag to decide which record type to delete.
    surface->colorSurface = true;

    GLESFunctions& gl = GLES2();
    if (IsDepthRenderTextureFormat(format))
    {
        // Depth-only targets still need a colour attachment.
        gl.glGenRenderbuffers(1, &surface->renderBuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, surface->renderBuffer);
        // RGBA4 is colour-renderable in core OpenGL ES 2.0 and takes just 16 bits per pixel. The
        // generated name replaces the renderBuffer argument in the record.
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, width, height);
        return surface;
    }
    if (textureID == 0)
        return surface;
    const bool srgb = (flags & kSurfaceCreateSRGB) != 0;
    // The glTexParameteri and glTexImage2D calls below act on the bound texture, so this bind has
    // to precede them.
    GetGfxDevice().SetTexture(0, 0, 0, static_cast<TextureID>(textureID), dimension,
                              std::numeric_limits<float>::infinity());
    if (dimension == kTexDimCUBE)
    {
        // The six face targets are consecutive constants, so adding the index selects the face: 0
        // is positive X, 3 is negative Y.
        for (int face = 0; face < 6; ++face)
            DefineColorStorage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, format, srgb, width, height);
        return surface;
    }
    // A filter without mip levels lets the texture be complete with level 0 alone, and clamping is
    // what core OpenGL ES 2.0 demands of sizes that are not powers of two.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    DefineColorStorage(GL_TEXTURE_2D, format, srgb, width, height);
    // Builds the chain once here; SetRenderTargetsGLES20 rebuilds it from level 0 each time this
    // surface stops being the first colour target.
    if (flags & kSurfaceCreateMipmap)
    {
        PrintfConsole("WARNING: Render target created with mip-map chain - potential performance penalty!\n");
        gl.glGenerateMipmap(GL_TEXTURE_2D);
    }
    return surface;
}

// A texture name gets depth storage that shaders can sample; without one a renderbuffer is
// generated, unless no depth format is asked for, in which case the record keeps the renderBuffer
// it was given.
RenderDepthSurfaceGLES20* CreateRenderDepthSurfaceGLES20(uint32_t textureID, uint32_t renderBuffer, int width,
                                                         int height, uint32_t flags, int depthFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture)
    {
        ErrorString("CreateRenderDepthSurfaceGLES20: render textures are not supported");
        return nullptr;
    }
    RenderDepthSurfaceGLES20* surface = MIREL_NEW(RenderDepthSurfaceGLES20, kMemGfxDevice)();
    surface->textureID = textureID;
    surface->renderBuffer = renderBuffer;
    surface->width = width;
    surface->height = height;
    surface->flags = flags;
    surface->depthFormat = depthFormat;
    surface->colorSurface = false;

    GLESFunctions& gl = GLES2();
    if (textureID != 0)
    {
        // Only a 24-bit request on hardware with stencil gets the packed 24/8 layout; other
        // requests fall to plain depth with 16-bit data.
        const bool packed = depthFormat == kDepthFormat24 && caps.hasStencil;
        GetGfxDevice().SetTexture(0, 0, 0, static_cast<TextureID>(textureID), kTexDim2D,
                                  std::numeric_limits<float>::infinity());
        if (packed)
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_STENCIL_OES, width, height, 0, GL_DEPTH_STENCIL_OES,
                            GL_UNSIGNED_INT_24_8_OES, nullptr);
        else
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT,
                            GL_UNSIGNED_SHORT, nullptr);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, a lookup returns the test result instead of the depth: a reference
        // of 0.4 against a stored 0.5 passes LEQUAL and gives 1.
        if (flags & kSurfaceCreateShadowmap)
        {
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, GL_COMPARE_REF_TO_TEXTURE_EXT);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_EXT, GL_LEQUAL);
        }
        return surface;
    }
    if (depthFormat == kDepthFormatNone)
        return surface;
    // Starts from 16 bits, which core OpenGL ES 2.0 guarantees, and upgrades by capability. A
    // 24-bit request becomes 24/8 with stencil, else plain 24 if available, else stays at 16; a
    // 16-bit request uses the non-linear variant where present.
    GLenum storage = GL_DEPTH_COMPONENT16;
    if (depthFormat == kDepthFormat16 && caps.hasNonLinearDepth)
        storage = GL_DEPTH_COMPONENT16_NONLINEAR_NV;
    else if (depthFormat == kDepthFormat24)
        storage = caps.hasStencil ? GL_DEPTH24_STENCIL8_OES : caps.has24BitDepth ? GL_DEPTH_COMPONENT24_OES
                                                                                 : GL_DEPTH_COMPONENT16;
    gl.glGenRenderbuffers(1, &surface->renderBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, surface->renderBuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, storage, width, height);
    return surface;
}

void DestroyRenderSurfaceGLES20(RenderSurfaceHandle& surface)
{
    if (surface == nullptr)
        return;
    // Texture deletion goes through the device, so it is skipped once the device is gone.
    if (surface->textureID != 0 && IsGfxDeviceValid())
        GetGfxDevice().DeleteTexture(static_cast<TextureID>(surface->textureID));
    // A surface counts as active in the depth slot or in any bound colour slot, not just the
    // first.
    bool active = g_Active.depth == surface;
    for (int i = 0; i < g_Active.colorCount; ++i)
        active = active || g_Active.colors[i] == surface;
    // The whole target set is dropped, not only this surface. Were the pointer left in g_Active, a
    // later record allocated at the same address could compare equal and its bind would be
    // skipped.
    if (active)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        EnsureDefaultFramebuffer();
        BindBackBuffer();
        g_Active = ActiveTargets();
    }
    if (surface->renderBuffer != 0)
        GLES2().glDeleteRenderbuffers(1, &surface->renderBuffer);
    // The handle is a base pointer, so the delete is done through the concrete type.
    if (surface->colorSurface)
        MIREL_DELETE(static_cast<RenderColorSurfaceGLES20*>(surface), kMemGfxDevice);
    else
        MIREL_DELETE(static_cast<RenderDepthSurfaceGLES20*>(surface), kMemGfxDevice);
    surface = nullptr;
}

// Tries a multisample resolve first and otherwise copies from whichever framebuffer is bound. A
// null colour surface is ignored.
void GrabIntoRenderTextureGLES20(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y,
                                 int width, int height)
{
    if (colorSurface == nullptr)
        return;
    const GLuint framebuffer = GetCachedFramebuffer(colorSurface->width, colorSurface->height);
    // The resolve call takes no offset, so it is tried only for a grab starting at (0, 0), and it
    // needs the depth surface for its depth arguments.
    if (IsMsaaResolveNeeded(framebuffer) && x == 0 && y == 0 && depthSurface != nullptr)
    {
        const RenderColorSurfaceGLES20* color = static_cast<const RenderColorSurfaceGLES20*>(colorSurface);
        // Depth-format surfaces render colour into a renderbuffer, so no colour texture is passed
        // for them.
        const uint32_t colorTexture = IsDepthRenderTextureFormat(color->format) ? 0 : color->textureID;
        if (ResolveMsaaForEngine(framebuffer, colorTexture, color->renderBuffer, depthSurface->textureID,
                                 depthSurface->renderBuffer))
            return;
    }
    // No multisampled frame to resolve (always so here): copy from the current framebuffer.
    GetGfxDevice().SetTexture(0, 0, 0, static_cast<TextureID>(colorSurface->textureID), kTexDim2D,
                              std::numeric_limits<float>::infinity());
    // Writes into existing level 0 storage: the texture must already be defined and large enough
    // for width by height.
    GLES2().glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    if (IsGfxDeviceValid())
        ++GetGfxDevice().GetFrameStats().GetDraw().renderTargetSwitches;
}

// Skips redundant binds, attaches the surfaces to the framebuffer for the first colour's size,
// verifies it, then refreshes the outgoing target's mip chain and records the new state.
bool SetRenderTargetsGLES20(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, int face)
{
    if (count > kMaxColorSurfaces)
        count = kMaxColorSurfaces;
    // Count, depth, face and each colour pointer must all match. Only pointers are compared, so
    // changed fields inside a surface don't force a rebind.
    bool same = count == g_Active.colorCount && depthSurface == g_Active.depth && face == g_Active.face;
    for (int i = 0; same && i < count; ++i)
        same = colorSurfaces[i] == g_Active.colors[i];
    if (same)
        return false;

    // Must run before the bind below, or the query would report a cached framebuffer as the back
    // buffer.
    EnsureDefaultFramebuffer();
    if (IsGfxDeviceValid())
        ++GetGfxDevice().GetFrameStats().GetDraw().renderTargetSwitches;

    GLESFunctions& gl = GLES2();
    // Saved now because g_Active is overwritten before the function ends, while the mip update
    // still needs the surface that was bound.
    RenderSurfaceHandle previousColor = g_Active.colorCount > 0 ? g_Active.colors[0] : nullptr;
    RenderSurfaceHandle firstColor = count > 0 ? colorSurfaces[0] : nullptr;
    if (firstColor != nullptr && depthSurface == nullptr)
        ErrorString("SetRenderTargetsGLES20: a colour surface without a depth surface binds the back buffer");

    bool bound = false;
    if (firstColor != nullptr && depthSurface != nullptr)
    {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, GetCachedFramebuffer(firstColor->width, firstColor->height));
        GLenum drawBuffers[kMaxColorSurfaces] = {};
        for (int i = 0; i < count; ++i)
        {
            const RenderColorSurfaceGLES20* color = static_cast<const RenderColorSurfaceGLES20*>(colorSurfaces[i]);
            const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
            drawBuffers[i] = attachment;
            // A gap in the colour list keeps its slot index, so later surfaces still land on their
            // own attachment; output for the gap is switched off.
            if (color == nullptr)
            {
                drawBuffers[i] = GL_NONE;
                continue;
            }
            // Depth formats draw into the colour renderbuffer made at creation, and records
            // without a texture use the one they were given. With no renderbuffer either, the slot
            // is masked.
            if (IsDepthRenderTextureFormat(color->format) || color->textureID == 0)
            {
                gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, color->renderBuffer);
                if (color->renderBuffer == 0)
                    drawBuffers[i] = GL_NONE;
            }
            else
            {
                // For cube maps the face picks the image, and a negative face means face 0; 2D
                // textures ignore it.
                const GLenum target =
                    color->dim == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + (face < 0 ? 0 : face) : GL_TEXTURE_2D;
                gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, color->textureID, 0);
            }
        }
        // Shader output i goes to entry i, and the extension accepts only attachment i or GL_NONE
        // there, which is why the list is built by index.
        if (GetGraphicsCaps().hasNVMRT)
        {
            static DrawBuffersFunc drawBuffersNV = reinterpret_cast<DrawBuffersFunc>(GetGLEntryPoint("glDrawBuffersNV"));
            if (drawBuffersNV != nullptr)
                drawBuffersNV(count, drawBuffers);
        }
        if (depthSurface->textureID != 0)
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthSurface->textureID, 0);
        else
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthSurface->renderBuffer);
        // Runs after attaching because it acts on the bound framebuffer. Of the colour surfaces
        // only the first one's flag counts, and the flags are cleared so that one request discards
        // once.
        DiscardFramebufferGLES20(true, firstColor->shouldDiscard, depthSurface->shouldDiscard);
        firstColor->shouldDiscard = false;
        depthSurface->shouldDiscard = false;
        const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status == GL_FRAMEBUFFER_COMPLETE)
            bound = true;
        else
            ErrorString(Format("SetRenderTargetsGLES20: framebuffer %dx%d is incomplete (status 0x%04X); "
                               "rendering to the back buffer instead",
                               firstColor->width, firstColor->height, status));
    }
    // Reached with no colours, a null first colour, no depth surface or an incomplete framebuffer.
    if (!bound)
        BindBackBuffer();

    // Drawing changes only level 0, so a mip-mapped target gets its smaller levels rebuilt when it
    // is switched away from.
    const RenderColorSurfaceGLES20* previous = static_cast<const RenderColorSurfaceGLES20*>(previousColor);
    if (previous != nullptr && previous->textureID != 0 && (previous->flags & kSurfaceCreateMipmap))
    {
        GetGfxDevice().SetTexture(0, 0, 0, static_cast<TextureID>(previous->textureID), kTexDim2D,
                                  std::numeric_limits<float>::infinity());
        gl.glGenerateMipmap(GL_TEXTURE_2D);
    }

    // After a fallback the state stays at its default, so asking for the same surfaces again makes
    // a fresh attempt instead of returning early. The result is true in that case too.
    g_Active = ActiveTargets();
    if (bound)
    {
        g_Active.colorCount = count;
        for (int i = 0; i < count; ++i)
            g_Active.colors[i] = colorSurfaces[i];
        g_Active.depth = depthSurface;
        g_Active.face = face;
    }
    return true;
}

// An index outside the bound count, negative ones included, gives null.
RenderSurfaceHandle GetActiveColorSurfaceGLES20(int index)
{
    return index >= 0 && index < g_Active.colorCount ? g_Active.colors[index] : nullptr;
}

RenderSurfaceHandle GetActiveDepthSurfaceGLES20()
{
    return g_Active.depth;
}

bool IsActiveColorTargetNotDepth()
{
    const RenderColorSurfaceGLES20* color = static_cast<const RenderColorSurfaceGLES20*>(GetActiveColorSurfaceGLES20(0));
    return color == nullptr || !IsDepthRenderTextureFormat(color->format);
}

int GetActiveRenderTargetFormat()
{
    const RenderColorSurfaceGLES20* color = static_cast<const RenderColorSurfaceGLES20*>(GetActiveColorSurfaceGLES20(0));
    if (color != nullptr)
        return color->format;
    // With no colour surface active, the channel sizes of the currently bound framebuffer decide.
    // Only exact matches count: 5/6/5/0 is RGB565, while 8/8/8/8 and any unlisted combination
    // report ARGB32.
    GLint bits[4] = {0, 0, 0, 0};
    GLESFunctions& gl = GLES2();
    gl.glGetIntegerv(GL_RED_BITS, &bits[0]);
    gl.glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    gl.glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    gl.glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
    if (bits[0] == 5 && bits[1] == 6 && bits[2] == 5 && bits[3] == 0)
        return kRTFormatRGB565;
    if (bits[0] == 4 && bits[1] == 4 && bits[2] == 4 && bits[3] == 4)
        return kRTFormatARGB4444;
    if (bits[0] == 5 && bits[1] == 5 && bits[2] == 5 && bits[3] == 1)
        return kRTFormatARGB1555;
    return kRTFormatARGB32;
}

// Only records the name; nothing is bound. Setting the flag stops EnsureDefaultFramebuffer from
// replacing the value with a queried one.
void SetDefaultFramebufferGLES20(uint32_t framebuffer)
{
    g_DefaultFramebuffer = framebuffer;
    g_DefaultFramebufferKnown = true;
}

uint32_t GetDefaultFramebufferGLES20()
{
    EnsureDefaultFramebuffer();
    return g_DefaultFramebuffer;
}

// Makes no GL calls. Afterwards the back buffer's name must be recorded again, or it is read from
// whatever is bound at the next need.
void ResetRenderSurfaceStateGLES20()
{
    g_FramebufferCache.clear();
    g_Active = ActiveTargets();
    g_DefaultFramebufferKnown = false;
    g_DefaultFramebuffer = 0;
}

// Reusing an existing record keeps its address, so handles held elsewhere stay usable. It must
// really be a colour record, as the cast is unchecked; all its fields are reset first, so no old
// flag survives.
RenderSurfaceBase* CreateColorSurfaceFromShellGLES20(RenderSurfaceBase* existing, uint32_t texture,
                                                     uint32_t renderBuffer, int width, int height, bool use32bitColor)
{
    RenderColorSurfaceGLES20* surface = existing != nullptr ? static_cast<RenderColorSurfaceGLES20*>(existing)
                                                            : MIREL_NEW(RenderColorSurfaceGLES20, kMemGfxDevice)();
    *surface = RenderColorSurfaceGLES20();
    surface->textureID = texture;
    surface->renderBuffer = renderBuffer;
    surface->width = width;
    surface->height = height;
    surface->colorSurface = true;
    surface->dim = kTexDim2D;
    surface->format = use32bitColor ? kRTFormatARGB32 : kRTFormatRGB565;
    return surface;
}

// Follows the colour version: an existing record must be a depth record, is reset to defaults and
// keeps its address.
RenderSurfaceBase* CreateDepthSurfaceFromShellGLES20(RenderSurfaceBase* existing, uint32_t texture,
                                                     uint32_t renderBuffer, int width, int height, bool use24bitDepth)
{
    RenderDepthSurfaceGLES20* surface = existing != nullptr ? static_cast<RenderDepthSurfaceGLES20*>(existing)
                                                            : MIREL_NEW(RenderDepthSurfaceGLES20, kMemGfxDevice)();
    *surface = RenderDepthSurfaceGLES20();
    surface->textureID = texture;
    surface->renderBuffer = renderBuffer;
    surface->width = width;
    surface->height = height;
    surface->colorSurface = false;
    surface->depthFormat = use24bitDepth ? kDepthFormat24 : kDepthFormat16;
    return surface;
}

// Deletes through the colour type, so it must be given a colour record; null is accepted.
void DestroyShellColorSurfaceGLES20(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        MIREL_DELETE(static_cast<RenderColorSurfaceGLES20*>(surface), kMemGfxDevice);
}

// The depth counterpart, for records made by CreateDepthSurfaceFromShellGLES20.
void DestroyShellDepthSurfaceGLES20(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        MIREL_DELETE(static_cast<RenderDepthSurfaceGLES20*>(surface), kMemGfxDevice);
}
