// The ES 1.1 device: creation and capability probe, the cached blend, depth, stencil, raster and
// texture state, render targets, texture upload and the end of the frame.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "External/prismal/Library/ShaderParserTree.h"
#include "Runtime/GfxDevice/opengles/DynamicGLESVBO.h"
#include "Runtime/GfxDevice/opengles/GLESVBO.h"
#include "Runtime/Shaders/PropertySheet.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GLEnumTables.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#ifndef GL_TEXTURE_FILTER_CONTROL_EXT
// SetTexture passes this as the environment target for the mip bias. The guard keeps the value
// from the GL headers where they define it.
#define GL_TEXTURE_FILTER_CONTROL_EXT 0x8500
#endif

namespace
{
// Some drivers list a compressed format among their extensions yet refuse it at upload: a 4x4
// level of zeros on a scratch texture tells.
bool AcceptsCompressedFormat(GLenum format, GLsizei blockBytes)
{
    GLESFunctions& gl = GLES2();
    // An error left by an earlier call would be read below as a refusal of this format, so the
    // queue is emptied before the upload is tried.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    // A 4x4 level is exactly one block. The array has room for the largest block asked about, 16
    // bytes for DXT3 and DXT5; DXT1 reads just the first 8.
    const uint8_t zeros[16] = {};
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, 4, 4, 0, blockBytes, zeros);
    const bool accepted = gl.glGetError() == GL_NO_ERROR;
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDeleteTextures(1, &texture);
    return accepted;
}

// ES 1.1 takes the source colour as a destination factor but not as a source factor. SetBlendState
// asks this before calling glBlendFunc, which would reject the value with an error and keep the
// previous factors.
bool IsUnsupportedSourceFactor(int factor)
{
    return factor == kBlendSrcColor || factor == kBlendOneMinusSrcColor;
}

// The counterpart for the other side: ES 1.1 takes the destination colour and alpha saturation as
// source factors only.
bool IsUnsupportedDestinationFactor(int factor)
{
    return factor == kBlendDstColor || factor == kBlendOneMinusDstColor || factor == kBlendSrcAlphaSaturate;
}

// A value outside the table, negative ones included, becomes "always", so a bad comparison lets
// everything pass instead of reading past the array.
int32_t CompareToGL(int func)
{
    return kGLEnumTables.compareFunction[func >= 0 && func < kFuncCount ? func : kFuncAlways];
}

// Out-of-range factors become "one" for the same reason: the index has to stay inside the table.
int32_t BlendFactorToGL(int factor)
{
    return kGLEnumTables.blendFactor[factor >= 0 && factor < kBlendModeCount ? factor : kBlendOne];
}

// The 8x8 framebuffer on which the probe test-renders the 16-bit colour formats; restores the
// previous framebuffer and renderbuffer bindings when done.
// Some drivers list GL_OES_vertex_array_object on ES 1.1 contexts whose dispatch lacks the
// functions (Mesa answers every call with GL_INVALID_OPERATION): try one before relying on it.
bool VertexArrayObjectsWorkGLES()
{
    GLESFunctions& gl = GLES2();
    // The entry points can be null even when the extension is listed, so both are checked before
    // the first call.
    if (gl.glGenVertexArraysOES == nullptr || gl.glDeleteVertexArraysOES == nullptr)
        return false;
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    GLuint vao = 0;
    gl.glGenVertexArraysOES(1, &vao);
    // Both signs are needed. A driver that refuses the call leaves the name at 0, and one that
    // raises an error can't be relied on whatever it wrote.
    const bool works = gl.glGetError() == GL_NO_ERROR && vao != 0;
    if (vao != 0)
        gl.glDeleteVertexArraysOES(1, &vao);
    // A failed try leaves its error queued. Emptying the queue here keeps it from being blamed on
    // a later call.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    return works;
}

// The verdict comes from the completeness status alone; nothing is drawn. The caller must have
// checked for GL_OES_framebuffer_object first, because the OES functions are called here without a
// null test. The framebuffer and renderbuffer bindings are put back, while the 2D texture binding
// of the active unit ends at 0.
bool TestRenderTextureFormatGLES(GLenum format, GLenum type)
{
    GLESFunctions& gl = GLES2();
    GLint savedFramebuffer = 0, savedRenderbuffer = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &savedFramebuffer);
    gl.glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &savedRenderbuffer);
    GLuint framebuffer = 0, renderbuffer = 0, texture = 0;
    gl.glGenFramebuffersOES(1, &framebuffer);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    gl.glGenRenderbuffersOES(1, &renderbuffer);
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 8, 8);
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 is allocated below. GL's default minification filter expects a full mip chain,
    // without which the texture would count as incomplete.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), 8, 8, 0, format, type, nullptr);
    gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
    gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, renderbuffer);
    const bool complete = gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    // Detaching acts on the framebuffer currently bound, so it has to happen before the saved
    // binding is restored.
    gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
    gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(savedFramebuffer));
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, static_cast<GLuint>(savedRenderbuffer));
    gl.glDeleteFramebuffersOES(1, &framebuffer);
    gl.glDeleteRenderbuffersOES(1, &renderbuffer);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDeleteTextures(1, &texture);
    return complete;
}
} // namespace

// Fills the global capability record from the current context. It has to run before the device is
// constructed, since the constructor reads the renderer string and, through ResetState, the number
// of texture units. Later calls such as SetTexture and SetTextureParams consult the same record.
void GfxDeviceGLES::ProbeCapabilities()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    GLESFunctions& gl = GLES2();
    ResetGLExtensionString();

    // 1-2.
    ParseGLVersionString(caps);
    caps.shaderCaps = 6;
    caps.maxLights = 8;
    caps.maxTexImageUnits = 0;
    caps.maxTexCoords = 2;
    caps.hasFixedFunction = true;
    caps.hasAnisoFilter = IsGLExtensionSupported("GL_EXT_texture_filter_anisotropic");
    caps.maxAnisoLevel = 1;
    if (caps.hasAnisoFilter)
    {
        GLfloat maximum = 1.0f;
        gl.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
        // The limit is never below 1, which means no anisotropy. It also stays 1 when the
        // extension is absent, so code that clamps to it needs no special case.
        caps.maxAnisoLevel = std::max(1, static_cast<int>(maximum));
    }
    GLint units = 1;
    gl.glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // The upper bound is the size of the per-unit record array in the device state. A GPU with
    // more units has the rest ignored, since they could not be tracked.
    caps.maxTexUnits = std::clamp<int>(units, 1, DeviceStateGLES::kMaxTextureUnits);
    // GL leaves the output untouched when a query fails, so 1024 is what remains if either size
    // below can't be read.
    caps.maxTextureSize = 1024;
    caps.maxRenderTextureSize = 1024;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
    gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &caps.maxRenderTextureSize);
    caps.hasCubemaps = false;
    caps.has3DTextures = false;

    // 3.
    caps.hasMipLevelBias = IsGLExtensionSupported("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = IsGLExtensionSupported("GL_APPLE_texture_max_level");
    // The extensions for full support are asked first, so a driver that lists both kinds gets the
    // wider setting. Render textures then take over the same answer.
    if (IsGLExtensionSupported("GL_OES_texture_npot") || IsGLExtensionSupported("GL_ARB_texture_non_power_of_two"))
        caps.npot = kNPOTFull;
    else if (IsGLExtensionSupported("GL_APPLE_texture_2D_limited_npot") || IsGLExtensionSupported("GL_IMG_texture_npot"))
        caps.npot = kNPOTRestricted;
    else
        caps.npot = kNPOTNone;
    caps.npotRT = caps.npot;
    caps.hasRenderToTexture = IsGLExtensionSupported("GL_OES_framebuffer_object");
    bool* formats = caps.supportsTextureFormat;
    // Everything starts as unsupported. The uncompressed formats below are switched on without a
    // question to the driver, the compressed ones only through their extensions.
    std::fill(formats, formats + kTextureFormatCount, false);
    formats[kTexFormatAlpha8] = formats[kTexFormatARGB4444] = formats[kTexFormatRGB24] = true;
    formats[kTexFormatRGBA32] = formats[kTexFormatRGB565] = formats[kTexFormatRGBA4444] = true;
    const bool s3tc = IsGLExtensionSupported("GL_EXT_texture_compression_s3tc");
    // The trial upload sits behind the extension test, so an unlisted format is not tried at all.
    // DXT1 has an extension of its own and can be available without the other two.
    formats[kTexFormatDXT1] = (s3tc || IsGLExtensionSupported("GL_EXT_texture_compression_dxt1")) &&
                              AcceptsCompressedFormat(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8);
    formats[kTexFormatDXT3] = s3tc && AcceptsCompressedFormat(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16);
    formats[kTexFormatDXT5] = s3tc && AcceptsCompressedFormat(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16);
    const bool pvrtc = IsGLExtensionSupported("GL_IMG_texture_compression_pvrtc");
    // The loop relies on the PVRTC values being consecutive in the enum, from RGB2 to RGBA4. One
    // extension decides for all of them.
    for (int format = kTexFormatPVRTC_RGB2; format <= kTexFormatPVRTC_RGBA4; ++format)
        formats[format] = pvrtc;
    formats[kTexFormatETC_RGB4] = IsGLExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture");
    formats[kTexFormatATC_RGB4] = formats[kTexFormatATC_RGBA8] =
        IsGLExtensionSupported("GL_AMD_compressed_ATC_texture") || IsGLExtensionSupported("GL_ATI_texture_compression_atitc");
    // The listing is tested first and the trial call second, so a driver that doesn't list the
    // extension is not asked to create an object.
    caps.hasVertexArrayObject = IsGLExtensionSupported("GL_OES_vertex_array_object") && VertexArrayObjectsWorkGLES();
    caps.has24BitDepth = IsGLExtensionSupported("GL_OES_depth24");
    caps.hasMultiSample = false;
    caps.hasBlendMinMax = false;
    caps.hasStencil = false;
    caps.hasNativeDepthTexture = false;
    caps.hasSRGBReadWrite = false;

    // 4.
    bool* rtFormats = caps.supportsRenderTextureFormat;
    std::fill(rtFormats, rtFormats + kRenderTextureFormatCount, false);
    // The tests call framebuffer functions that come with the extension. Without it every render
    // texture format stays off, including format 0, which is otherwise taken as given without a
    // test.
    if (caps.hasRenderToTexture)
    {
        rtFormats[0] = true;
        rtFormats[4] = TestRenderTextureFormatGLES(GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        rtFormats[5] = TestRenderTextureFormatGLES(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        rtFormats[6] = TestRenderTextureFormatGLES(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    }

    // 5.
    const std::string& renderer = caps.rendererString;
    // These flags come from substrings of the renderer name, and the combined ones build on the
    // single ones, so the order of the assignments matters.
    caps.isMali[0] = renderer.find("Mali") != std::string::npos;
    caps.isAdreno = renderer.find("Adreno") != std::string::npos;
    const bool powerVR = renderer.find("PowerVR") != std::string::npos;
    caps.isPvrOrAdreno = powerVR || caps.isAdreno;
    caps.isPvrAdrenoOrMali = caps.isPvrOrAdreno || caps.isMali[0];
    // Some queries above may have raised errors, for instance a limit the context doesn't know.
    // Draining them here gives the device an empty queue to start from.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
}

// Returns null when the context can't be used: first the version is checked, then the function
// table, and only then are the capabilities probed, because the probe calls those functions. A
// "2.0" context fails at the major number. On success the caller owns the device.
GfxDeviceGLES* CreateGfxDeviceGLES()
{
    int major = 0, minor = 0;
    const GLubyte* version = GLES2().glGetString ? GLES2().glGetString(GL_VERSION) : nullptr;
    if (!ParseGLESVersionNumber(reinterpret_cast<const char*>(version), major, minor) || major != 1)
    {
        ErrorString(Format("CreateGfxDeviceGLES: the context is not OpenGL ES 1.x (version \"%s\")",
                           version ? reinterpret_cast<const char*>(version) : "<unknown>"));
        return nullptr;
    }
    if (!HasGLES1Functions(GLES2()))
        return nullptr;
    GfxDeviceGLES::ProbeCapabilities();
    return MIREL_NEW(GfxDeviceGLES, kMemGfxDevice)();
}

GfxDeviceGLES::GfxDeviceGLES()
    : m_ImmVertices(kMemGfxDevice)
{
    PrintfConsole("Creating OpenGLES1.x graphics device\n");
    m_Renderer = kGfxRendererOpenGLES;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    m_IsPowerVR = GetGraphicsCaps().rendererString.find("PowerVR") != std::string::npos;
    // Quad q uses vertices 4q to 4q+3 as two triangles, (1,2,0) and (2,3,0) counted from its first
    // vertex. Quad 2 gives 9, 10, 8, 10, 11, 8. Indices are 16 bits wide, so the table can
    // describe at most 16384 quads before the cast would wrap.
    for (int quad = 0; quad < kQuadTableQuads; ++quad)
    {
        static const uint16_t pattern[6] = {1, 2, 0, 2, 3, 0};
        for (int i = 0; i < 6; ++i)
            m_QuadIndices[quad * 6 + i] = static_cast<uint16_t>(pattern[i] + quad * 4);
    }
    ResetDeviceRecords();
    // Construction ends by writing the starting state to GL, so that the records and the context
    // agree before the first draw.
    InvalidateState();
}

// GL buffers go first, then the dynamic vertex buffer object. The caches own the state objects
// whose addresses CreateBlendState hands out, so such pointers must not be used once the device is
// gone.
GfxDeviceGLES::~GfxDeviceGLES()
{
    ReleaseBuffersBeforeShutdown();
    MIREL_DELETE(m_DynamicVBO, kMemGfxDevice);
    m_DynamicVBO = nullptr;
    m_CachedBlendStates.clear();
    m_CachedDepthStates.clear();
    m_CachedStencilStates.clear();
    m_CachedRasterStates.clear();
}

// Replaces the cached records with fresh ones and sends GL the matching values for textures,
// lights, winding and matrices. The device's matrices become identity too, so a caller has to set
// its view and projection again afterwards.
void GfxDeviceGLES::ResetState()
{
    GLESFunctions& gl = GLES2();
    const uint32_t savedMask = m_ClientArrayMask;
    m_State = DeviceStateGLES();
    m_ClientArrayMask = savedMask;
    ForgetScissorState();
    ForgetCurrentStateObjects();

    const int units = std::clamp<int>(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    // Only units the GPU has are visited, because selecting one beyond its limit is a GL error.
    // Unit 0 is selected again after the loop.
    for (int unit = 0; unit < units; ++unit)
    {
        ActivateTextureUnit(unit);
        gl.glDisable(GL_TEXTURE_2D);
    }
    ActivateTextureUnit(0);
    for (int light = 0; light < DeviceStateGLES::kMaxLights; ++light)
        gl.glDisable(GL_LIGHT0 + light);
    gl.glDisable(GL_LIGHTING);
    m_State.lighting = 0;
    gl.glHint(GL_FOG_HINT, GL_NICEST);
    gl.glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);
    m_State.userBackface = false;
    m_State.normalizationBackface = false;
    // With both flags false the winding becomes GL_CW. The call writes it unconditionally, so it
    // holds whatever GL had before.
    ApplyFrontFace();

    m_WorldMatrix.SetIdentity();
    m_ViewMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    // The modelview stack is loaded last and so stays the current matrix mode after the reset.
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    ResetClientArrays();
}

// Puts the fog record out of step on purpose, resets everything else, then switches fog off in GL
// and records that. Afterwards mode and density hold what was sent, while colour, start and end
// keep -1, a mark that they were not.
void GfxDeviceGLES::InvalidateState()
{
    GfxFogParams& fog = m_FogParams;
    fog.mode = -1;
    for (float& component : fog.color)
        component = -1.0f;
    fog.start = fog.end = fog.density = -1.0f;

    ResetState();

    GLESFunctions& gl = GLES2();
    gl.glFogf(GL_FOG_DENSITY, 0.0f);
    gl.glDisable(GL_FOG);
    fog.mode = kFogDisabled;
    fog.density = 0.0f;
}

// The two flags each reverse the winding, so two reversals cancel: equal flags give GL_CW,
// differing flags GL_CCW.
void GfxDeviceGLES::ApplyFrontFace()
{
    GLES2().glFrontFace(m_State.userBackface == m_State.normalizationBackface ? GL_CW : GL_CCW);
    if (m_State.culling > 0 && m_CurrRasterState != nullptr)
    {
        const DeviceRasterState* state = m_CurrRasterState;
        // SetRasterState returns early for the current object and skips the cull calls when the
        // recorded mode matches. Clearing the pointer defeats the first check and -1 the second,
        // so the cull face is really sent again.
        m_CurrRasterState = nullptr;
        m_State.culling = -1;
        SetRasterState(state);
    }
}

// Calls that change texture bindings or environment act on the active unit, so this comes before
// them. A glActiveTexture issued elsewhere without updating the record would make the next call
// here skip a switch that is needed.
void GfxDeviceGLES::ActivateTextureUnit(int unit)
{
    if (unit == m_State.activeTextureUnit)
        return;
    GLES2().glActiveTexture(GL_TEXTURE0 + unit);
    m_State.activeTextureUnit = unit;
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    EnsureDefaultFramebufferGLES();
    GLESFunctions& gl = GLES2();
    GLbitfield mask = 0;
    // A target that has only depth has no colour to clear, so the colour flag is dropped for it.
    // If nothing else was asked, the mask stays 0 and glClear is not called.
    if ((clearFlags & kGfxClearColor) && IsActiveColorTargetNotDepthGLES())
    {
        // glClear obeys the colour write mask, so all channels are opened first. The record
        // becomes -1 and the current blend state null, which makes the next SetBlendState send its
        // own mask again even for the same state object.
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_State.colorWriteMask = -1;
        m_CurrBlendState = nullptr;
        gl.glClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        // The depth write mask limits glClear in the same way. Here -1 differs from both 0 and 1,
        // so the next SetDepthState sends its value.
        gl.glDepthMask(GL_TRUE);
        m_State.depthWrite = -1;
        m_CurrDepthState = nullptr;
        gl.glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        gl.glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0)
        gl.glClear(mask);
}

// Equal descriptions share one entry, which is filled in only on first insertion. That lets
// SetBlendState recognise a repeated state by comparing pointers. The result points into the
// cache, so the caller must not delete it.
DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    auto inserted = m_CachedBlendStates.emplace(state, DeviceBlendStateGLES());
    if (inserted.second)
    {
        inserted.first->second.sourceState = state;
        inserted.first->second.glAlphaFunc = CompareToGL(state.alphaTest);
    }
    return &inserted.first->second;
}



void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (state == m_CurrBlendState && alphaRef == m_CurrBlendAlphaRef)
        return;
    m_CurrBlendState = state;
    m_CurrBlendAlphaRef = alphaRef;
    // Null only clears the memory of the current state. GL keeps its settings, and the next real
    // state is compared with the per-value records.
    if (state == nullptr)
        return;
    GLESFunctions& gl = GLES2();
    const GfxBlendState& desc = state->sourceState;

    // The mask depends on the render target as well as on the state: with a depth-only target it
    // is 0 and colour writes are off. This is why SetRenderTargets forgets the current blend state
    // when the target changes.
    const int mask = IsActiveColorTargetNotDepthGLES() ? desc.renderTargetWriteMask : 0;
    if (mask != m_State.colorWriteMask)
    {
        gl.glColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                       (mask & kColorWriteA) != 0);
        m_State.colorWriteMask = mask;
    }

    // A state GL can't express draws opaque after a warning. The destination is checked first, so
    // when both factors are unsupported only that warning appears. One and zero for both colour
    // and alpha simply copies the source, which is the same as no blending.
    bool blend = true;
    if (IsUnsupportedDestinationFactor(desc.dstBlend))
    {
        WarningString("Blend mode not supported by OpenGLES! Check destination factor");
        blend = false;
    }
    else if (IsUnsupportedSourceFactor(desc.srcBlend))
    {
        WarningString("Blend mode not supported by OpenGLES! Check source factor");
        blend = false;
    }
    else if (desc.srcBlend == kBlendOne && desc.dstBlend == kBlendZero && desc.srcBlendAlpha == kBlendOne &&
             desc.dstBlendAlpha == kBlendZero)
        blend = false;
    if (!blend)
    {
        if (m_State.blending != 0)
        {
            gl.glDisable(GL_BLEND);
            m_State.blending = 0;
        }
    }
    else
    {
        if (desc.srcBlend != m_State.srcBlend || desc.dstBlend != m_State.dstBlend ||
            desc.srcBlendAlpha != m_State.srcBlendAlpha || desc.dstBlendAlpha != m_State.dstBlendAlpha)
        {
            // ES 1.1's glBlendFunc takes one pair of factors for colour and alpha alike. The
            // separate alpha factors are therefore recorded and compared but not passed on.
            gl.glBlendFunc(static_cast<GLenum>(BlendFactorToGL(desc.srcBlend)),
                           static_cast<GLenum>(BlendFactorToGL(desc.dstBlend)));
            m_State.srcBlend = desc.srcBlend;
            m_State.dstBlend = desc.dstBlend;
            m_State.srcBlendAlpha = desc.srcBlendAlpha;
            m_State.dstBlendAlpha = desc.dstBlendAlpha;
        }
        if (m_State.blending != 1)
        {
            gl.glEnable(GL_BLEND);
            m_State.blending = 1;
        }
    }

    int alphaFunc = desc.alphaTest;
    // PowerVR GPUs draw faster without a test that passes nearly everything anyway.
    if (m_IsPowerVR && alphaFunc == kFuncGreater && alphaRef <= 0.01f)
        alphaFunc = kFuncDisabled;
    if (alphaFunc == kFuncDisabled)
    {
        if (m_State.alphaFunc != kFuncDisabled)
        {
            gl.glDisable(GL_ALPHA_TEST);
            m_State.alphaFunc = kFuncDisabled;
        }
    }
    else if (alphaFunc != m_State.alphaFunc || alphaRef != m_State.alphaValue)
    {
        gl.glAlphaFunc(static_cast<GLenum>(CompareToGL(alphaFunc)), alphaRef);
        // A recorded value at or below "disabled" means the test is off or its state unknown, so
        // it needs enabling. Going from one active function to another needs only the glAlphaFunc
        // above.
        if (m_State.alphaFunc <= kFuncDisabled)
            gl.glEnable(GL_ALPHA_TEST);
        m_State.alphaFunc = alphaFunc;
        m_State.alphaValue = alphaRef;
    }
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    if (state == m_CurrRasterState)
        return;
    m_CurrRasterState = state;
    if (state == nullptr)
        return;
    GLESFunctions& gl = GLES2();
    const GfxRasterState& desc = state->sourceState;
    if (desc.cullMode != m_State.culling)
    {
        if (desc.cullMode == kCullOff)
            gl.glDisable(GL_CULL_FACE);
        else
        {
            // The face is chosen before culling is enabled. A change between front and back skips
            // the enable, since culling is already on.
            gl.glCullFace(desc.cullMode == kCullFront ? GL_FRONT : GL_BACK);
            if (m_State.culling <= kCullOff)
                gl.glEnable(GL_CULL_FACE);
        }
        m_State.culling = desc.cullMode;
    }
    if (desc.slopeScaledDepthBias != m_State.offsetFactor || desc.depthBias != m_State.offsetUnits)
    {
        gl.glPolygonOffset(desc.slopeScaledDepthBias, desc.depthBias);
        // An offset of zero in both terms has no effect, so the feature is turned off rather than
        // left running with zeros.
        if (desc.slopeScaledDepthBias == 0.0f && desc.depthBias == 0.0f)
            gl.glDisable(GL_POLYGON_OFFSET_FILL);
        else
            gl.glEnable(GL_POLYGON_OFFSET_FILL);
        m_State.offsetFactor = desc.slopeScaledDepthBias;
        m_State.offsetUnits = desc.depthBias;
    }
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrDepthState)
        return;
    m_CurrDepthState = state;
    if (state == nullptr)
        return;
    GLESFunctions& gl = GLES2();
    // "Disabled" turns the test off; "never" keeps it on with GL_NEVER so that nothing passes, as
    // the ES 2.0 device does.
    const int func = state->sourceState.depthFunc == kFuncDisabled ? 0 : state->glFunc;
    // Here 0 stands for "test off", which can't be confused with GL_NEVER, as that constant isn't
    // zero. A recorded 0 or negative value means the test has to be enabled along with the new
    // function.
    if (func != m_State.depthFunc)
    {
        if (func == 0)
            gl.glDisable(GL_DEPTH_TEST);
        else
        {
            gl.glDepthFunc(static_cast<GLenum>(func));
            if (m_State.depthFunc <= 0)
                gl.glEnable(GL_DEPTH_TEST);
        }
        m_State.depthFunc = func;
    }
    // The flag becomes exactly 1 or 0 so that it can be compared with the record, where -1 means
    // unknown. While the depth test is off GL writes no depth, whatever this mask says.
    const int write = state->sourceState.depthWrite ? 1 : 0;
    if (write != m_State.depthWrite)
    {
        gl.glDepthMask(write ? GL_TRUE : GL_FALSE);
        m_State.depthWrite = write;
    }
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_CurrStencilState && stencilRef == m_CurrStencilRef)
        return;
    m_CurrStencilState = state;
    m_CurrStencilRef = stencilRef;
    if (state == nullptr)
        return;
    GLESFunctions& gl = GLES2();
    const GfxStencilState& desc = state->sourceState;
    if (desc.stencilEnable)
        gl.glEnable(GL_STENCIL_TEST);
    else
        gl.glDisable(GL_STENCIL_TEST);
    // ES 1.1 has a single stencil function and set of operations for both sides of a triangle, so
    // the front-face values serve for both. There are no per-value records here: a new state or
    // reference sends everything.
    gl.glStencilFunc(static_cast<GLenum>(state->glFuncFront), stencilRef, desc.readMask);
    gl.glStencilOp(static_cast<GLenum>(state->glFailFront), static_cast<GLenum>(state->glDepthFailFront),
                   static_cast<GLenum>(state->glPassFront));
    gl.glStencilMask(desc.writeMask);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_State.userBackface == enable)
        return;
    m_State.userBackface = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetNormalizationBackface(int mode, bool backface)
{
    GLESFunctions& gl = GLES2();
    // Mode 0 leaves normals as they are, 1 rescales them, which is enough for uniform scaling, and
    // any other value normalises them in full. Each branch sets both switches so that the two are
    // not on together.
    if (mode != m_State.normalization)
    {
        if (mode == 1)
        {
            gl.glEnable(GL_RESCALE_NORMAL);
            gl.glDisable(GL_NORMALIZE);
        }
        else if (mode == 0)
        {
            gl.glDisable(GL_RESCALE_NORMAL);
            gl.glDisable(GL_NORMALIZE);
        }
        else
        {
            gl.glEnable(GL_NORMALIZE);
            gl.glDisable(GL_RESCALE_NORMAL);
        }
        m_State.normalization = mode;
    }
    if (backface != m_State.normalizationBackface)
    {
        m_State.normalizationBackface = backface;
        // Only a real change gets here, so the winding and the cull face are not sent again for
        // every object drawn.
        ApplyFrontFace();
    }
}

void GfxDeviceGLES::SetTexture(int, int unit, int, TextureID texture, int, float bias)
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
    {
        ErrorString(Format("GfxDeviceGLES::SetTexture: texture unit %d out of range", unit));
        return;
    }
    DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
    // The unit is made active even when the texture turns out to be bound already, so the active
    // unit after a valid call is the one asked for.
    ActivateTextureUnit(unit);
    if (record.textureEnabled && record.textureID == texture)
        return;
    GLESFunctions& gl = GLES2();
    if (!record.textureEnabled)
    {
        gl.glEnable(GL_TEXTURE_2D);
        record.textureEnabled = true;
    }
    if (record.textureID != texture)
    {
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        record.textureID = texture;
    }
    const uint32_t bit = 1u << unit;
    // The unit's bit joins the masks of units that generate coordinates from positions or normals:
    // unit 0 is bit 1, unit 1 is bit 2. DeleteTexture rebuilds the same masks.
    if (record.posForTexGen)
        m_State.positionTexGen |= bit;
    if (record.nrmForTexGen)
        m_State.normalTexGen |= bit;
    // The bias belongs to the texture unit and not to the texture, hence its place in the unit's
    // record. Infinite values are ignored.
    if (GetGraphicsCaps().hasMipLevelBias && bias != record.bias && !std::isinf(bias))
    {
        gl.glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
        record.bias = bias;
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int, int filter, int wrap, int anisoLevel, bool hasMipMap)
{
    GLESFunctions& gl = GLES2();
    // Parameters apply to the bound texture, so it is bound to unit 0 and recorded there. Without
    // the record, SetTexture would believe the former texture was still bound. Whether the unit is
    // enabled doesn't change.
    ActivateTextureUnit(0);
    gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    m_State.textures[0].textureID = texture;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasAnisoFilter)
        gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           static_cast<float>(std::min(caps.maxAnisoLevel, std::max(anisoLevel, 1))));
    const GLint glWrap = kGLEnumTables.wrapMode[wrap == kTexWrapClamp ? 1 : 0];
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap);
    // The filter later indexes the minification table, so it has to lie within the known modes.
    filter = std::clamp<int>(filter, kTexFilterNearest, kTexFilterTrilinear);
    if (!hasMipMap && filter == kTexFilterTrilinear)
        filter = kTexFilterBilinear;
    // Magnification has no mipmap variants, so bilinear and trilinear both give GL_LINEAR. A
    // texture without mipmaps uses this value for minification too, since a mipmap filter would
    // make it incomplete.
    const GLint simple = filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, simple);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                       hasMipMap ? kGLEnumTables.minFilterWithMips[filter] : simple);
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderColorSurface(TextureID textureID, int width, int height, int,
                                                            int dimension, int format, uint32_t createFlags)
{
    return CreateRenderColorSurfaceGLES(static_cast<uint32_t>(textureID), 0, width, height, dimension, createFlags,
                                        format);
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderDepthSurface(TextureID textureID, int width, int height, int,
                                                            int depthFormat, uint32_t)
{
    return CreateRenderDepthSurfaceGLES(static_cast<uint32_t>(textureID), 0, width, height, depthFormat);
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    DestroyRenderSurfaceGLES(surface);
    // This discards the whole cached state, matrices included, so whatever is drawn next needs its
    // states, textures and transforms set again.
    InvalidateState();
}

void GfxDeviceGLES::SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                     int, int face)
{
    // Only the first colour surface is used. A count of 0 or a null array means no colour surface
    // is passed on.
    RenderSurfaceHandle color = (count > 0 && colorSurfaces != nullptr) ? colorSurfaces[0] : nullptr;
    if (SetRenderTargetsGLES(color, depthSurface, face))
        m_CurrBlendState = nullptr;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    return index == 0 ? GetActiveColorSurfaceGLES() : nullptr;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    return GetActiveDepthSurfaceGLES();
}

void GfxDeviceGLES::GetRenderSurfaceSize(RenderSurfaceHandle surface, int* outWidth, int* outHeight)
{
    // A null surface reports 0 by 0 instead of being read.
    if (surface == nullptr)
    {
        *outWidth = *outHeight = 0;
        return;
    }
    *outWidth = surface->width;
    *outHeight = surface->height;
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x,
                                          int y, int width, int height)
{
    GrabIntoRenderTextureGLES(colorSurface, depthSurface, x, y, width, height);
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                                    TextureFormat format, int mipCount, int levelsToSkip, int)
{
    UploadTexture2DGLES(texture, dimension, data, width, height, format, mipCount, levelsToSkip);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                           int width, int height, TextureFormat format, int)
{
    UploadTextureSubData2DGLES(texture, data, mipLevel, x, y, width, height, format);
}

// Matches the capability record, where cube maps are marked unsupported. The call reports an error
// and uploads nothing.
void GfxDeviceGLES::UploadTextureCube(TextureID, const uint8_t*, int, int, TextureFormat, int, int)
{
    ErrorString("Cube textures are not supported by OpenGLES!");
}

void GfxDeviceGLES::UploadTexture3D()
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    const GLuint name = static_cast<GLuint>(texture);
    GLES2().glDeleteTextures(1, &name);
    for (DeviceStateGLES::TextureUnit& record : m_State.textures)
    {
        if (record.textureID != texture)
            continue;
        // GL may hand out a deleted name again. A record still holding it could make SetTexture
        // take a new texture for one already bound, so every unit that used it goes back to
        // defaults.
        record = DeviceStateGLES::TextureUnit();
    }
    // The masks are rebuilt from the remaining units, since a reset record no longer tells which
    // bits it had set. With units 0 and 1 both enabled and generating from positions, the position
    // mask becomes 3.
    m_State.positionTexGen = m_State.normalTexGen = 0;
    for (int unit = 0; unit < DeviceStateGLES::kMaxTextureUnits; ++unit)
    {
        const DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
        if (record.textureEnabled && record.posForTexGen)
            m_State.positionTexGen |= 1u << unit;
        if (record.textureEnabled && record.nrmForTexGen)
            m_State.normalTexGen |= 1u << unit;
    }
}

void GfxDeviceGLES::PresentFrame()
{
    PresentFrameToScreen();
}

void GfxDeviceGLES::FinishRendering()
{
    // Blocks until the GPU has carried out every command given so far.
    GLES2().glFinish();
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    return ReadbackImageGLES(image, x, y, width, height, destX, destY);
}

int GfxDeviceGLES::GetDefaultRTFormat() const
{
    const int format = GetActiveRenderTargetFormatGLES();
    // The active target's format is offered only if the probe found it renderable. Otherwise the
    // answer is 0, the one format the probe accepts without a test render.
    return GetGraphicsCaps().supportsRenderTextureFormat[format] ? format : 0;
}

int GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    // There is no separate high-range format on this device, so such requests get the ordinary
    // one.
    return GetDefaultRTFormat();
}
