/*
 * Drives OpenGL ES 2.0 for the engine: it probes what the context can do, turns engine state
 * objects into GL calls and hands surface and texture work to helper functions.
 * CreateGfxDeviceGLES20 checks the version, fills the global GraphicsCaps record and then builds
 * the device, whose constructor resets the state cache to unknown values. The blend, depth and
 * raster setters compare engine values with m_State, issue GL calls for the differences and store
 * what they sent. Code that changes GL outside those setters must correct the cache too, as Clear,
 * DeleteTexture and DisableDepthTestGLES20 do, or a later setter skips a call it needs.
 */
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Platform/Shell/ShellServices.h"
#include "Runtime/GfxDevice/GLEnumTables.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/DynamicGLES2VBO.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <limits>

#ifndef GL_ALPHA_TEST
// ES 2.0 has no fixed-function alpha test, so its headers lack this enum. SetBlendState passes it
// to glEnable and glDisable once the QCOM entry point has been found.
#define GL_ALPHA_TEST 0x0BC0
#endif

namespace
{
typedef void(GL_APIENTRY* AlphaFuncQCOMFunc)(GLenum func, GLclampf ref);
// Null until ProbeCapabilities finds the extension and its entry point. It is shared by the whole
// process, not held per device.
AlphaFuncQCOMFunc g_AlphaFuncQCOM = nullptr;

// Case-sensitive substring search, so a renderer string such as "Adreno (TM) 320" matches
// "Adreno". The string must already be in caps when this is called.
bool HasRenderer(const GraphicsCaps& caps, const char* name)
{
    return caps.rendererString.find(name) != std::string::npos;
}

// The 8x8 framebuffer on which the probe test-renders the 16-bit colour formats.
struct ProbeFramebuffer
{
    // The bindings found before the probe. The framebuffer in use need not be name 0, so it has to
    // be remembered rather than assumed.
    GLint savedFramebuffer = 0;
    GLint savedRenderbuffer = 0;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    GLuint texture = 0;
};

// Leaves the new framebuffer and renderbuffer bound, which the format tests rely on. Each call
// must be paired with DestroyProbeFramebufferGLES20 to get the former bindings back.
void CreateProbeFramebufferGLES20(ProbeFramebuffer& probe)
{
    GLESFunctions& gl = GLES2();
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &probe.savedFramebuffer);
    gl.glGetIntegerv(GL_RENDERBUFFER_BINDING, &probe.savedRenderbuffer);
    gl.glGenFramebuffers(1, &probe.framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, probe.framebuffer);
    gl.glGenRenderbuffers(1, &probe.renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, probe.renderbuffer);
    // The depth buffer has the same 8x8 size as the test texture, because ES 2.0 calls a
    // framebuffer with attachments of different sizes incomplete.
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
    gl.glGenTextures(1, &probe.texture);
}

// Judges a format by framebuffer completeness alone; nothing is drawn. The probe framebuffer must
// be bound. One texture serves all tests, since each call redefines its storage in the new format.
bool TestRenderTextureFormatGLES20(const ProbeFramebuffer& probe, GLenum internalFormat, GLenum format, GLenum type)
{
    GLESFunctions& gl = GLES2();
    gl.glBindTexture(GL_TEXTURE_2D, probe.texture);
    // The default minification filter expects mip levels, and this texture has just level 0.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // ES 2.0 requires the internal format to equal the format, which is why callers pass GL_RGB or
    // GL_RGBA twice and let the type select the 16-bit layout. The null pointer allocates storage
    // without filling it.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), 8, 8, 0, format, type, nullptr);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, probe.texture, 0);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, probe.renderbuffer);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    // A refused format, or an error that makes the check return 0, counts as unsupported.
    return status == GL_FRAMEBUFFER_COMPLETE;
}

// The order matters: detaching acts on the bound framebuffer, so it comes before the old
// framebuffer is bound again. The probe objects are deleted once nothing refers to them.
void DestroyProbeFramebufferGLES20(ProbeFramebuffer& probe)
{
    GLESFunctions& gl = GLES2();
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(probe.savedFramebuffer));
    gl.glDeleteFramebuffers(1, &probe.framebuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(probe.savedRenderbuffer));
    gl.glDeleteRenderbuffers(1, &probe.renderbuffer);
    gl.glDeleteTextures(1, &probe.texture);
}

// Expects low <= high. With the range 1 to 8, a value of 32 gives 8 and 0 gives 1.
int ClampInt(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}
} // namespace

// Needs a current context and overwrites the global record that the setters consult later. Later
// steps read earlier results, for instance hasStencil, hasNativeDepthTexture and isAdreno, so the
// numbered steps can't be reordered freely.
void GfxDeviceGLES20::ProbeCapabilities()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    GLESFunctions& gl = GLES2();
    ResetGLExtensionString();

    // 1-2.
    ParseGLVersionString(caps);
    caps.shaderCaps = 30;
    caps.hasFixedFunctionCompanion = true;
    caps.hasForwardRenderingPath = true;
    caps.maxLights = 4;

    // 3.
    caps.hasAnisoFilter = IsGLExtensionSupported("GL_EXT_texture_filter_anisotropic");
    if (caps.hasAnisoFilter)
    {
        // Starts at 1, meaning no anisotropy, so a failed query leaves a usable level. The cast
        // below drops any fraction.
        GLfloat maximum = 1.0f;
        gl.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
        caps.maxAnisoLevel = static_cast<int>(maximum);
    }
    else
        caps.maxAnisoLevel = 1;

    // 4.
    GLint units = 8;
    gl.glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // The state cache has eight texture unit records, so a driver that reports 32 units is treated
    // as having 8. The lower bound keeps at least one unit.
    units = ClampInt(units, 1, 8);
    caps.maxTexUnits = caps.maxTexImageUnits = caps.maxTexCoords = units;

    // 5.
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
    gl.glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &caps.maxCubeMapSize);
    gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &caps.maxRenderTextureSize);

    // 6.
    caps.hasMipLevelBias = IsGLExtensionSupported("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = IsGLExtensionSupported("GL_APPLE_texture_max_level");
    caps.hasMultiSample = IsGLExtensionSupported("GL_APPLE_framebuffer_multisample");
    caps.hasBlendMinMax = IsGLExtensionSupported("GL_EXT_blend_minmax");
    // Core ES 2.0 allows non-power-of-two textures only with clamped wrapping and no mipmaps,
    // which is the restricted case. Either extension lifts both limits.
    caps.npot = (IsGLExtensionSupported("GL_OES_texture_npot") || IsGLExtensionSupported("GL_ARB_texture_non_power_of_two"))
                    ? kNPOTFull
                    : kNPOTRestricted;
    caps.npotRT = caps.npot;
    // Stencil counts as present only with the packed depth-stencil format. Two-sided stencil
    // follows it, since glStencilFuncSeparate and glStencilOpSeparate are core in ES 2.0.
    caps.hasStencil = IsGLExtensionSupported("GL_OES_packed_depth_stencil");
    caps.hasTwoSidedStencil = caps.hasStencil;
    const bool hasBGRA = IsGLExtensionSupported("GL_APPLE_texture_format_BGRA8888");

    // 7. Texture formats: the fixed ES 2.0 column, then what the extensions add.
    bool* formats = caps.supportsTextureFormat;
    formats[5] = formats[8] = formats[9] = false;
    // The S3TC extension covers DXT1, DXT3 and DXT5 together. Without it, each format can still be
    // enabled by an extension of its own.
    const bool s3tc = IsGLExtensionSupported("GL_EXT_texture_compression_s3tc");
    formats[10] = s3tc || IsGLExtensionSupported("GL_EXT_texture_compression_dxt1");
    formats[11] = s3tc || IsGLExtensionSupported("GL_CHROMIUM_texture_compression_dxt3");
    formats[12] = s3tc || IsGLExtensionSupported("GL_CHROMIUM_texture_compression_dxt5");
    const bool pvrtc = IsGLExtensionSupported("GL_IMG_texture_compression_pvrtc");
    // One extension decides all four entries, 30 to 33.
    for (int i = 30; i <= 33; ++i)
        formats[i] = pvrtc;
    formats[34] = IsGLExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture");
    const bool atc = IsGLExtensionSupported("GL_AMD_compressed_ATC_texture") ||
                     IsGLExtensionSupported("GL_ATI_texture_compression_atitc");
    formats[35] = formats[36] = atc;
    formats[37] = hasBGRA;

    // 8. Render-texture formats.
    bool* rtFormats = caps.supportsRenderTextureFormat;
    rtFormats[kRTFormatARGB32] = true;
    // Both are needed: one extension lets half-float textures exist, the other lets them be
    // rendered to. The one- and two-channel half formats below also need the RG extension.
    const bool halfFloat = IsGLExtensionSupported("GL_EXT_color_buffer_half_float") &&
                           IsGLExtensionSupported("GL_OES_texture_half_float");
    rtFormats[kRTFormatARGBHalf] = halfFloat;
    const bool rg = IsGLExtensionSupported("GL_EXT_texture_rg");
    rtFormats[kRTFormatRGHalf] = rtFormats[kRTFormatRHalf] = rg && halfFloat;
    rtFormats[kRTFormatR8] = rg;
    rtFormats[8] = rtFormats[10] = false;
    {
        // For these packed 16-bit formats the driver is asked directly through a trial framebuffer
        // instead of the extension string. All three tests run between create and destroy and
        // share that framebuffer.
        ProbeFramebuffer probe;
        CreateProbeFramebufferGLES20(probe);
        rtFormats[kRTFormatRGB565] = TestRenderTextureFormatGLES20(probe, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        rtFormats[kRTFormatARGB4444] = TestRenderTextureFormatGLES20(probe, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        rtFormats[kRTFormatARGB1555] = TestRenderTextureFormatGLES20(probe, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
        DestroyProbeFramebufferGLES20(probe);
    }

    // 9.
    caps.hasNativeDepthTexture =
        IsGLExtensionSupported("GL_OES_depth_texture") || IsGLExtensionSupported("GL_GOOGLE_depth_texture");
    rtFormats[kRTFormatDepth] = caps.hasNativeDepthTexture;
    // Takes both a depth texture and the packed depth-stencil format, so it must come after
    // hasStencil and hasNativeDepthTexture are set.
    caps.hasStencilInDepthTexture = caps.hasNativeDepthTexture && caps.hasStencil;
    caps.has24BitDepth = IsGLExtensionSupported("GL_OES_depth24");
    caps.hasNativeShadowMap = IsGLExtensionSupported("GL_EXT_shadow_samplers");
    rtFormats[kRTFormatShadowMap] = caps.hasNativeShadowMap;
    caps.has16BitFloatVertex = IsGLExtensionSupported("GL_OES_vertex_half_float");
    caps.hasSRGBReadWrite = IsGLExtensionSupported("GL_EXT_sRGB") && IsGLExtensionSupported("GL_NV_sRGB_formats");

    // 10.
    caps.hasVertexArrayObject = IsGLExtensionSupported("GL_OES_vertex_array_object");
    caps.hasMapbuffer = IsGLExtensionSupported("GL_OES_mapbuffer");
    caps.hasNonLinearDepth = IsGLExtensionSupported("GL_NV_depth_nonlinear");
    // Cleared first so that a repeated probe on a context without the extension does not keep a
    // pointer from an earlier one.
    g_AlphaFuncQCOM = nullptr;
    caps.hasQCOMAlphaTest = false;
    if (IsGLExtensionSupported("GL_QCOM_alpha_test"))
    {
        g_AlphaFuncQCOM = reinterpret_cast<AlphaFuncQCOMFunc>(GetGLEntryPoint("glAlphaFuncQCOM"));
        // An advertised extension whose entry point can't be loaded counts as absent, so
        // SetBlendState does not call through a null pointer.
        caps.hasQCOMAlphaTest = g_AlphaFuncQCOM != nullptr;
    }

    // 11.
    caps.maxMRTs = 1;
    caps.hasNVMRT = false;
    // Both extensions are required: one routes shader outputs to several buffers, the other adds
    // the attachment points. Without the pair, maxMRTs stays at 1.
    if (IsGLExtensionSupported("GL_NV_draw_buffers") && IsGLExtensionSupported("GL_NV_fbo_color_attachments"))
    {
        GLint drawBuffers = 1;
        gl.glGetIntegerv(GL_MAX_DRAW_BUFFERS_NV, &drawBuffers);
        // A driver that reports 8 draw buffers is held to 4, and a report of 0 becomes 1.
        caps.maxMRTs = ClampInt(drawBuffers, 1, 4);
        caps.hasNVMRT = true;
    }

    // 12. Driver workarounds.
    caps.hasDeviceGenerationWorkaround = DeviceGenerationFromModel() == 10 && IsSystemVersionInRange("4.3", "5.0");
    caps.isAdreno = HasRenderer(caps, "Adreno");
    caps.isMali[0] = caps.isMali[1] = HasRenderer(caps, "Mali");
    // Uses isAdreno from just above, and the next flag builds on this one, so these assignments
    // must keep their order.
    caps.isPvrOrAdreno = HasRenderer(caps, "PowerVR") || caps.isAdreno;
    caps.isPvrAdrenoOrMali = caps.isPvrOrAdreno || caps.isMali[0];
    caps.isTegra = HasRenderer(caps, "Tegra");
    caps.hasDebugMarker = IsGLExtensionSupported("GL_EXT_debug_marker");
    caps.hasDiscardFramebuffer = IsGLExtensionSupported("GL_EXT_discard_framebuffer");
    caps.hasHalfLinearFilter = IsGLExtensionSupported("GL_OES_texture_half_float_linear");
    caps.useClientArraysForDynamicGeometry = true;
    caps.hasClientIndexArrays = true;
    // The fixed values of the ES 2.0 column.
    caps.hasFixedFunction = true;
    caps.hasBlendColorFactors = true;
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSub = true;
    caps.flagsAfterBlend[0] = true;
    caps.flagsAfterBlend[1] = false;
    caps.flagsAfterBlend[2] = true;
    caps.hasMipmappedRenderTextures = false;
    caps.flagAfterMipmappedRT = true;
    caps.hasCubemaps = true;
    caps.has3DTextures = false;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = true;
    caps.hasRenderTo3D = false;
    caps.flagForwardLoopAndShadows = false;
    caps.flagBothRenderLoops = false;
    caps.flagMeshColors = false;
    caps.flagGlslCreation = true;
    caps.hasProgramCacheFiles = false;
    caps.useSingleMappedDynamicBuffer = false;
    caps.flagAfterTegra = false;
    for (int i = 0; i < 8; ++i)
        caps.furtherFlags[i] = i == 2;

    // 13.
    caps.maxAttributes = 16;
    // The 16 stored just before remains if the query writes nothing.
    gl.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &caps.maxAttributes);
    gl.glGetIntegerv(GL_MAX_VARYING_VECTORS, &caps.maxVaryings);
}

// Returns null after logging when the version can't be parsed or is below 2, so callers must check
// the result. For example, a 1.1 context is refused while 2.0 and 3.2 pass.
GfxDeviceGLES20* CreateGfxDeviceGLES20()
{
    int major = 0, minor = 0;
    const GLubyte* version = GLES2().glGetString ? GLES2().glGetString(GL_VERSION) : nullptr;
    // Mesa reports "OpenGL ES 3.2 ..." for an ES 2 context: any 2.x or later version will do.
    if (!ParseGLESVersionNumber(reinterpret_cast<const char*>(version), major, minor) || major < 2)
    {
        ErrorString(Format("CreateGfxDeviceGLES20: the context is not OpenGL ES 2.0 or later (version \"%s\")",
                           version ? reinterpret_cast<const char*>(version) : "<unknown>"));
        return nullptr;
    }
    // Runs before the constructor so that the capabilities record is filled by the time the new
    // device touches GL state.
    GfxDeviceGLES20::ProbeCapabilities();
    return MIREL_NEW(GfxDeviceGLES20, kMemGfxDevice)();
}

// Starts with every cached value unknown, so the first use of each state reaches GL. It also
// builds the index table that turns immediate-mode quads into triangles.
GfxDeviceGLES20::GfxDeviceGLES20()
{
    PrintfConsole("Creating OpenGLES2.0 graphics device\n");
    ResetDeviceRecords();
    InvalidateState();
    m_Renderer = kGfxRendererOpenGLES20;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    m_CurrBlendState = nullptr;
    m_CurrDepthState = nullptr;
    m_CurrStencilState = nullptr;
    m_CurrRasterState = nullptr;
    // Set explicitly because InvalidateState carries the framebuffer name over. Zero makes
    // SetRenderTargets generate one on first use.
    m_State.scratchFramebuffer = 0;
    for (int quad = 0; quad < kImmediateQuads; ++quad)
    {
        // Splits a quad into triangles 1-2-0 and 2-3-0, with four vertices per quad. Quad 1
        // therefore gets 5, 6, 4, 6, 7, 4. The last of the 2048 quads reaches index 2047 * 4 + 3 =
        // 8191, which fits 16 bits.
        static const uint16_t kPattern[6] = {1, 2, 0, 2, 3, 0};
        for (int i = 0; i < 6; ++i)
            m_ImmQuadIndices[quad * 6 + i] = static_cast<uint16_t>(kPattern[i] + quad * 4);
    }
}

GfxDeviceGLES20::~GfxDeviceGLES20()
{
    // Buffers first: their destructors reach the device's dynamic buffer and attribute cache.
    ReleaseBuffersBeforeShutdown();
    MIREL_DELETE(m_DynamicVBO, kMemGfxDevice);
    m_DynamicVBO = nullptr;
    // The entry points are tested as well as the names, so destruction works when the GL function
    // table has no such functions.
    if (m_ImmQuadBuffer != 0 && GLES2().glDeleteBuffers != nullptr)
        GLES2().glDeleteBuffers(1, &m_ImmQuadBuffer);
    if (m_State.scratchFramebuffer != 0 && GLES2().glDeleteFramebuffers != nullptr)
        GLES2().glDeleteFramebuffers(1, &m_State.scratchFramebuffer);
}

// Forgets what GL is believed to hold, so that the next setters send their state again. Call it
// after anything that changes GL without updating the cache.
void GfxDeviceGLES20::InvalidateState()
{
    GfxFogParams& fog = m_FogParams;
    // No real fog mode or colour is expected to equal -1, so these values mark the fog as unknown
    // rather than disabled.
    fog.mode = -1;
    for (float& component : fog.color)
        component = -1.0f;
    fog.start = fog.end = fog.density = -1.0f;

    // Resets every cached value except the scratch framebuffer name, which is kept because the GL
    // object still exists and would otherwise leak.
    m_State.Invalidate();
    ForgetScissorState();
    // The attribute cache now says "all off": make it true, so that no array enabled earlier keeps
    // pointing at memory that may be gone.
    DisableVertexAttributes();
    // Both backface flags are false after the reset, so this sends GL_CW and brings GL into line
    // with the cache. It must follow m_State.Invalidate().
    ApplyFrontFace();
    // The setters return early when handed the state object they already hold. Without this, the
    // same object set again would not be sent to GL.
    ForgetCurrentStateObjects();

    // Relies on the material constants from emission to shininess being consecutive. The defaults
    // that follow give the built-in vectors known values until real state is set.
    for (int i = kShaderVecFFMatEmission; i <= kShaderVecFFMatShininess; ++i)
        SetBuiltinVector(i, 1, 1, 1, 1);
    SetBuiltinVector(kShaderVecFFAlphaTestRef, 0, 0, 0, 0);
    SetBuiltinVector(kShaderVecFFFogColor, 0, 0, 0, 0);
    SetBuiltinVector(kShaderVecFFFogParams, 0, 0, 0, 0);
    SetBuiltinVector(kShaderVecFFColor, 1, 1, 1, 1);
    for (int i = 0; i < 8; ++i)
        SetBuiltinVector(kShaderVecFFTextureEnvColor0 + i, 0, 0, 0, 0);
}

// The two flags each flip the winding, so together they cancel out: app true and user false gives
// GL_CCW, while both true gives GL_CW.
void GfxDeviceGLES20::ApplyFrontFace()
{
    GLES2().glFrontFace((m_State.appBackfaceMode != m_State.userBackfaceMode) ? GL_CCW : GL_CW);
}

// Equal descriptions share one record: emplace leaves an existing entry alone, and the description
// is stored only on first insertion. std::map does not move its nodes when it grows, so the
// returned pointer stays valid and SetBlendState can compare states by address. The device owns
// the record.
DeviceBlendState* GfxDeviceGLES20::CreateBlendState(const GfxBlendState& state)
{
    auto inserted = m_CachedBlendStates.emplace(state, DeviceBlendState());
    if (inserted.second)
        inserted.first->second.sourceState = state;
    return &inserted.first->second;
}



// Applies colour mask, blending and alpha test, each checked against the cache. A null state only
// forgets the current one; GL keeps its settings. Anything that makes the result differ for the
// same object, such as a new render target, must clear m_CurrBlendState or the early return hides
// it.
void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (state == m_CurrBlendState && alphaRef == m_CurrBlendAlphaRef)
        return;
    m_CurrBlendState = state;
    m_CurrBlendAlphaRef = alphaRef;
    if (state == nullptr)
        return;
    GLESFunctions& gl = GLES2();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GfxBlendState& desc = state->sourceState;
    // Values outside the table fall back to entry 1. The result is a GL enum, and the cache stores
    // factors in that form.
    auto factor = [](int value) { return kGLEnumTables.blendFactor[value >= 0 && value < kBlendModeCount ? value : 1]; };
    // Unlike factor, this returns the engine's own index, with 0 for values out of range. The
    // cache therefore holds engine indices for the operations and GL enums for the factors.
    auto op = [](int value) { return value >= 0 && value < kBlendOpCount ? value : 0; };

    // Source times one plus destination times zero is just the source, so blending can be switched
    // off. All four factors must match; a different alpha pair alone keeps it on.
    const bool blendOff = desc.srcBlend == kBlendOne && desc.dstBlend == kBlendZero &&
                          desc.srcBlendAlpha == kBlendOne && desc.dstBlendAlpha == kBlendZero;

    // Without a real colour target nothing may be written to colour, whatever the state asks for.
    // The mask thus depends on the bound target as well as on the state.
    int mask = IsActiveColorTargetNotDepth() ? desc.renderTargetWriteMask : 0;
    // On the affected devices, a partial mask combined with blending is widened to all channels
    // while a multisample resolve is pending. A red-only mask then writes all four channels; a
    // mask of 0 is left alone.
    if (caps.hasDeviceGenerationWorkaround && !blendOff && mask != 0 && mask != kColorWriteAll &&
        IsMsaaResolveNeeded(m_State.scratchFramebuffer))
        mask = kColorWriteAll;
    if (mask != m_State.colorWriteMask)
    {
        gl.glColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                       (mask & kColorWriteA) != 0);
        m_State.colorWriteMask = mask;
    }

    if (!blendOff)
    {
        const int src = factor(desc.srcBlend), dst = factor(desc.dstBlend);
        const int srcA = factor(desc.srcBlendAlpha), dstA = factor(desc.dstBlendAlpha);
        if (src != m_State.srcBlend || dst != m_State.destBlend || srcA != m_State.srcBlendAlpha ||
            dstA != m_State.destBlendAlpha)
        {
            gl.glBlendFuncSeparate(src, dst, srcA, dstA);
            m_State.srcBlend = src;
            m_State.destBlend = dst;
            m_State.srcBlendAlpha = srcA;
            m_State.destBlendAlpha = dstA;
        }
        const int colorOp = op(desc.blendOp), alphaOp = op(desc.blendOpAlpha);
        const bool minMax = colorOp >= kBlendOpMin || alphaOp >= kBlendOpMin;
        // If min or max is requested without the extension, the previous equation stays in GL. The
        // cache is left alone too, so it still describes what GL really uses and the next
        // comparison is correct.
        if ((colorOp != m_State.blendOp || alphaOp != m_State.blendOpAlpha) && (!minMax || caps.hasBlendMinMax))
        {
            gl.glBlendEquationSeparate(kGLEnumTables.blendOperation[colorOp], kGLEnumTables.blendOperation[alphaOp]);
            m_State.blendOp = colorOp;
            m_State.blendOpAlpha = alphaOp;
        }
        // The cached value can also be -1 for unknown, so testing against 1 here and 0 below
        // forces a call after an invalidation.
        if (m_State.blending != 1)
        {
            gl.glEnable(GL_BLEND);
            m_State.blending = 1;
        }
    }
    else if (m_State.blending != 0)
    {
        gl.glDisable(GL_BLEND);
        m_State.blending = 0;
    }

    int alphaTest = desc.alphaTest;
    // On these GPUs a "greater" test with a reference of at most 0.01 is dropped. Greater than 0.5
    // is kept, while greater than 0 becomes disabled and fully transparent pixels are no longer
    // discarded.
    if (caps.isPvrOrAdreno && alphaTest == kFuncGreater && alphaRef <= 0.01f)
        alphaTest = kFuncDisabled;
    // The reference is compared as well as the function, because glAlphaFuncQCOM takes both in one
    // call.
    if (caps.hasQCOMAlphaTest && g_AlphaFuncQCOM != nullptr &&
        (alphaTest != m_State.alphaTest || alphaRef != m_State.alphaValue))
    {
        if (alphaTest != kFuncDisabled)
        {
            g_AlphaFuncQCOM(kGLEnumTables.compareFunction[alphaTest], alphaRef);
            gl.glEnable(GL_ALPHA_TEST);
        }
        else
            gl.glDisable(GL_ALPHA_TEST);
    }
    // Without the QCOM test the generated fragment program discards by these values.
    m_State.alphaTest = alphaTest;
    // Stored after the comparison above, which needs the old pair. The adjusted test is what gets
    // recorded, so a dropped test also counts as disabled for the fragment program.
    m_State.alphaValue = alphaRef;
}

// Compares function and write flag separately, so switching between two states that differ only in
// depth writes costs one GL call.
void GfxDeviceGLES20::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrDepthState)
        return;
    m_CurrDepthState = state;
    if (state == nullptr)
        return;
    GLESFunctions& gl = GLES2();
    // Compare "disabled" turns the test off; "never" keeps it on with GL_NEVER, so that nothing
    // passes, as on the ES 1.1 device.
    const int func = state->sourceState.depthFunc == kFuncDisabled ? DeviceStateGLES20::kDepthTestOff : state->glFunc;
    // kDepthTestOff is 0, which no GL compare enum equals since they start at GL_NEVER, 0x0200.
    // One cached integer can therefore hold both "off" and the active function.
    if (func != m_State.depthFunc)
    {
        if (func == DeviceStateGLES20::kDepthTestOff)
            gl.glDisable(GL_DEPTH_TEST);
        else
        {
            gl.glDepthFunc(static_cast<GLenum>(func));
            // Enabling is needed only when coming from off or unknown. Going from GL_LEQUAL to
            // GL_ALWAYS, for example, just changes the function because the test is already on.
            if (m_State.depthFunc == DeviceStateGLES20::kDepthTestOff || m_State.depthFunc == -1)
                gl.glEnable(GL_DEPTH_TEST);
        }
        m_State.depthFunc = func;
    }
    const int write = state->sourceState.depthWrite ? 1 : 0;
    if (write != m_State.depthWrite)
    {
        gl.glDepthMask(write ? GL_TRUE : GL_FALSE);
        m_State.depthWrite = write;
    }
}

// Has no early return for an unchanged object; the field comparisons below filter out redundant
// calls instead. Null forgets the object and leaves GL as it is.
void GfxDeviceGLES20::SetRasterState(const DeviceRasterState* state)
{
    if (state == nullptr)
    {
        m_CurrRasterState = nullptr;
        return;
    }
    m_CurrRasterState = state;
    GLESFunctions& gl = GLES2();
    const GfxRasterState& desc = state->sourceState;
    if (desc.cullMode != m_State.culling)
    {
        switch (desc.cullMode)
        {
        case kCullBack:
            gl.glCullFace(GL_BACK);
            gl.glEnable(GL_CULL_FACE);
            break;
        case kCullFront:
            gl.glCullFace(GL_FRONT);
            gl.glEnable(GL_CULL_FACE);
            break;
        default:
            gl.glDisable(GL_CULL_FACE);
            break;
        }
        m_State.culling = desc.cullMode;
    }
    // The cache starts at -1000 for both values, so an ordinary first state, even one with no
    // bias, is sent and the enable flag gets a definite value.
    if (desc.slopeScaledDepthBias != m_State.offsetFactor || desc.depthBias != m_State.offsetUnits)
    {
        gl.glPolygonOffset(desc.slopeScaledDepthBias, desc.depthBias);
        // Offsetting is switched off only when both terms are zero; either one alone still shifts
        // depth.
        if (desc.slopeScaledDepthBias == 0.0f && desc.depthBias == 0.0f)
            gl.glDisable(GL_POLYGON_OFFSET_FILL);
        else
            gl.glEnable(GL_POLYGON_OFFSET_FILL);
        m_State.offsetFactor = desc.slopeScaledDepthBias;
        m_State.offsetUnits = desc.depthBias;
    }
}

// Has no field-by-field cache: any change of object or reference value sends the whole stencil
// setup again. The same object with a new reference must get through, because GL takes the
// reference together with the function.
void GfxDeviceGLES20::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_CurrStencilState && stencilRef == m_CurrStencilRef)
        return;
    m_CurrStencilState = state;
    if (state == nullptr)
        return;
    GLESFunctions& gl = GLES2();
    const GfxStencilState& desc = state->sourceState;
    // Only the lowest bit decides; other bits in the field are ignored.
    if (desc.stencilEnable & 1)
        gl.glEnable(GL_STENCIL_TEST);
    else
        gl.glDisable(GL_STENCIL_TEST);
    if (GetGraphicsCaps().hasTwoSidedStencil)
    {
        gl.glStencilFuncSeparate(GL_FRONT, state->glFuncFront, stencilRef, desc.readMask);
        gl.glStencilOpSeparate(GL_FRONT, state->glFailFront, state->glDepthFailFront, state->glPassFront);
        gl.glStencilFuncSeparate(GL_BACK, state->glFuncBack, stencilRef, desc.readMask);
        gl.glStencilOpSeparate(GL_BACK, state->glFailBack, state->glDepthFailBack, state->glPassBack);
    }
    else
    {
        // Without two-sided support the front-face settings apply to both faces and the back-face
        // ones go unused.
        gl.glStencilFunc(state->glFuncFront, stencilRef, desc.readMask);
        gl.glStencilOp(state->glFailFront, state->glDepthFailFront, state->glPassFront);
    }
    gl.glStencilMask(desc.writeMask);
    m_CurrStencilRef = stencilRef;
}

void GfxDeviceGLES20::SetUserBackfaceMode(bool enable)
{
    if (m_State.userBackfaceMode == enable)
        return;
    m_State.userBackfaceMode = enable;
    ApplyFrontFace();
}

// Stores the normalization mode without a GL call. Only a changed backface flag touches the
// winding.
void GfxDeviceGLES20::SetNormalizationBackface(int mode, bool backface)
{
    m_State.normalization = mode;
    if (m_State.appBackfaceMode != backface)
    {
        m_State.appBackfaceMode = backface;
        ApplyFrontFace();
    }
}

// Clears the requested buffers. GL applies the colour and depth write masks to glClear, so the
// masks are opened first and the cache is told, which lets the next state setters restore their
// own values.
void GfxDeviceGLES20::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    GLESFunctions& gl = GLES2();
    GLbitfield bits = 0;
    // A target without real colour skips the colour part, even when the flag is set. If nothing
    // else was requested, bits stays 0 and glClear has no effect.
    if ((clearFlags & kGfxClearColor) && IsActiveColorTargetNotDepth())
    {
        if (m_State.colorWriteMask != kColorWriteAll)
        {
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_State.colorWriteMask = kColorWriteAll;
            // The mask no longer matches the current blend state. Forgetting the object makes the
            // next SetBlendState run in full, even with the same pointer.
            m_CurrBlendState = nullptr;
        }
        gl.glClearColor(color[0], color[1], color[2], color[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        gl.glDepthMask(GL_TRUE);
        m_State.depthWrite = 1;
        // Same reason as for the blend state: the next SetDepthState must compare its write flag
        // with the cache again.
        m_CurrDepthState = nullptr;
        gl.glClearDepthf(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        gl.glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    gl.glClear(bits);
}

// Binds a texture to one of eight units, 0 to 7, and skips GL when that unit already holds it. The
// shader type, sampler unit and bias are ignored here.
void GfxDeviceGLES20::SetTexture(int, int unit, int, TextureID texture, int dimension, float)
{
    if (unit < 0 || unit >= DeviceStateGLES20::kMaxTextureUnits)
    {
        ErrorString(Format("GfxDeviceGLES20::SetTexture: texture unit %d out of range", unit));
        return;
    }
    DeviceStateGLES20::TextureUnit& record = m_State.textures[unit];
    if (unit < m_State.textureCount && record.textureID == texture)
        return;
    GLESFunctions& gl = GLES2();
    if (m_State.activeTextureUnit != unit)
    {
        gl.glActiveTexture(GL_TEXTURE0 + unit);
        m_State.activeTextureUnit = unit;
    }
    gl.glBindTexture(dimension == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, static_cast<GLuint>(texture));
    // Counts up to the highest unit used, gaps included: binding unit 3 first makes it 4.
    m_State.textureCount = std::max(m_State.textureCount, unit + 1);
    record.textureID = texture;
    record.dimension = dimension;
    // Moves the unit from unknown to mode 0 on first binding; a mode that was already set is kept.
    if (record.texGen == -1)
        record.texGen = 0;
    // Each unit owns one bit in the two masks, so unit 2 uses the value 4. The masks are rebuilt
    // from the unit's flags, which tell whether its texture generation needs positions or normals.
    const uint32_t bit = 1u << unit;
    m_State.positionTexGen = record.posForTexGen ? (m_State.positionTexGen | bit) : (m_State.positionTexGen & ~bit);
    m_State.normalTexGen = record.nrmForTexGen ? (m_State.normalTexGen | bit) : (m_State.normalTexGen & ~bit);
}

void GfxDeviceGLES20::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMipMap)
{
    // Replaces whatever unit 0 held and records the change, so a later SetTexture for unit 0 knows
    // to bind its own texture again. The infinite bias has no effect, as SetTexture ignores that
    // argument.
    SetTexture(0, 0, 0, texture, dimension, std::numeric_limits<float>::infinity());
    // A dimension outside the table is treated as 2D. One inside it whose entry is not a positive
    // GL enum is rejected below.
    const int dim = dimension >= 0 && dimension < kTexDimCount ? dimension : kTexDim2D;
    const GLenum target = static_cast<GLenum>(kGLEnumTables.textureDimension[dim]);
    if (static_cast<int>(target) <= 0)
    {
        ErrorString(Format("GfxDeviceGLES20::SetTextureParams: texture dimension %d is not supported", dimension));
        return;
    }
    GLESFunctions& gl = GLES2();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Levels below 1 are raised to 1 and those above the device limit are lowered to it: with a
    // limit of 16, a request of 0 gives 1 and 32 gives 16.
    if (caps.hasAnisoFilter)
        gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           static_cast<float>(std::min(caps.maxAnisoLevel, std::max(anisoLevel, 1))));
    const GLint wrapMode = kGLEnumTables.wrapMode[wrap == kTexWrapClamp ? 1 : 0];
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    int mode = std::min(std::max(filter, 0), 2);
    // Trilinear filtering blends between mip levels, so without mips it falls back to bilinear.
    if (mode == kTexFilterTrilinear && !hasMipMap)
        mode = kTexFilterBilinear;
    const GLint magFilter = mode == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
    // Magnification does not use mips, so its filter also serves as the minification filter of a
    // texture without them. A mipmapped filter there would make the texture incomplete, and
    // sampling it would give black.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMap ? kGLEnumTables.minFilterWithMips[mode] : magFilter);
}

// GL may hand out a deleted name again. If a unit's record still held it, SetTexture would take
// the new texture for the old one and skip the bind.
void GfxDeviceGLES20::DeleteTexture(TextureID texture)
{
    const GLuint name = static_cast<GLuint>(texture);
    GLES2().glDeleteTextures(1, &name);
    // Several units can hold the same texture, so all are checked. A match loses its whole record,
    // including combiner, matrix and texture generation settings.
    for (DeviceStateGLES20::TextureUnit& unit : m_State.textures)
        if (unit.textureID == texture)
            unit = DeviceStateGLES20::TextureUnit();
}

// Stores the values and makes no GL call, since ES 2.0 has no fog state and fog must be computed
// in shaders.
void GfxDeviceGLES20::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceGLES20::DisableFog()
{
    GfxFogParams& fog = m_FogParams;
    // The unknown mode -1 set by InvalidateState also passes this test and becomes disabled.
    // Colour, start and end keep their old values.
    if (fog.mode != kFogDisabled)
    {
        fog.mode = kFogDisabled;
        fog.density = 0.0f;
    }
}

// The sample count is ignored. The helper takes the flags before the format, the reverse of the
// order here; both are integers, so a swap would still compile.
RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(TextureID textureID, int width, int height, int,
                                                              int dimension, int format, uint32_t createFlags)
{
    return CreateRenderColorSurfaceGLES20(static_cast<uint32_t>(textureID), 0, width, height, dimension, createFlags,
                                          format);
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(TextureID textureID, int width, int height, int,
                                                              int depthFormat, uint32_t createFlags)
{
    return CreateRenderDepthSurfaceGLES20(static_cast<uint32_t>(textureID), 0, width, height, createFlags, depthFormat);
}

void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    DestroyRenderSurfaceGLES20(surface);
    // Deleting GL objects resets bindings that the cache may still list, so the whole cache is
    // dropped and later setters send everything again.
    InvalidateState();
}

void GfxDeviceGLES20::SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                       int, int face)
{
    // The scratch framebuffer is generated on first use, before the helper runs. Its name then
    // survives invalidation and is deleted by the destructor.
    if (m_State.scratchFramebuffer == 0 && GetGraphicsCaps().hasRenderToTexture)
        GLES2().glGenFramebuffers(1, &m_State.scratchFramebuffer);
    // A new target may lack colour: the next blend state re-evaluates the colour mask.
    if (SetRenderTargetsGLES20(count, colorSurfaces, depthSurface, face))
        m_CurrBlendState = nullptr;
}

// Only sets a mark on the surface; no GL call happens here. A null surface is ignored.
void GfxDeviceGLES20::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface != nullptr)
        surface->shouldDiscard = true;
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderColorSurface(int index)
{
    return GetActiveColorSurfaceGLES20(index);
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderDepthSurface()
{
    return GetActiveDepthSurfaceGLES20();
}

void GfxDeviceGLES20::GetRenderSurfaceSize(RenderSurfaceHandle surface, int* outWidth, int* outHeight)
{
    // For a null surface the outputs are not written, so callers should give them values
    // beforehand.
    if (surface == nullptr)
        return;
    *outWidth = surface->width;
    *outHeight = surface->height;
}

void GfxDeviceGLES20::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                                      TextureFormat format, int mipCount, int levelsToSkip, int colorSpace)
{
    UploadTexture2DGLES20(texture, dimension, data, width, height, format, mipCount, levelsToSkip, colorSpace);
}

void GfxDeviceGLES20::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                             int width, int height, TextureFormat format, int colorSpace)
{
    UploadTextureSubData2DGLES20(texture, data, mipLevel, x, y, width, height, format, colorSpace);
}

void GfxDeviceGLES20::UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size,
                                        TextureFormat format, int mipCount, int colorSpace)
{
    UploadTextureCubeGLES20(texture, data, faceDataSize, size, format, mipCount, colorSpace);
}

bool GfxDeviceGLES20::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    return ReadbackImageGLES20(image, x, y, width, height, destX, destY);
}

void GfxDeviceGLES20::UploadTexture3D()
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GfxDeviceGLES20::PresentFrame()
{
    PresentFrameToScreen();
}

void GfxDeviceGLES20::FinishRendering()
{
    GLES2().glFinish();
}

// Prefers the format of the active render target and falls back to format 0 when the device can't
// render to it. The active format is used as an index, so it must lie within the capability table.
int GfxDeviceGLES20::GetDefaultRTFormat() const
{
    const int format = GetActiveRenderTargetFormat();
    return GetGraphicsCaps().supportsRenderTextureFormat[format] ? format : 0;
}

// Picks the half-float format if the probe found it renderable, otherwise the ordinary default, so
// the result may not be HDR.
int GfxDeviceGLES20::GetDefaultHDRRTFormat() const
{
    return GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf] ? kRTFormatARGBHalf : GetDefaultRTFormat();
}

// Lets code outside the device turn the depth test off. Without a valid device it does nothing,
// not even the GL call. The cast requires the active device to be this ES 2.0 one.
void DisableDepthTestGLES20()
{
    if (!IsGfxDeviceValid())
        return;
    GLES2().glDisable(GL_DEPTH_TEST);
    // Records the test as off and forgets the current depth state, so the next SetDepthState sees
    // a difference and enables the test again if it needs it.
    static_cast<GfxDeviceGLES20&>(GetGfxDevice()).InvalidateDepthFunc();
}
