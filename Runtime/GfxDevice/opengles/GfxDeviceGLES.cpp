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
#define GL_TEXTURE_FILTER_CONTROL_EXT 0x8500
#endif

namespace
{
// Some drivers list a compressed format among their extensions yet refuse it at upload: a 4x4
// level of zeros on a scratch texture tells.
bool AcceptsCompressedFormat(GLenum format, GLsizei blockBytes)
{
    GLESFunctions& gl = GLES2();
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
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

int ClampInt(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

bool SameColor(const float a[4], const float b[4])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

void CopyColor(float destination[4], const float source[4])
{
    std::copy(source, source + 4, destination);
}

void ForgetColor(float color[4])
{
    std::fill(color, color + 4, -1.0f);
}

bool IsUnsupportedSourceFactor(int factor)
{
    return factor == kBlendSrcColor || factor == kBlendOneMinusSrcColor;
}

bool IsUnsupportedDestinationFactor(int factor)
{
    return factor == kBlendDstColor || factor == kBlendOneMinusDstColor || factor == kBlendSrcAlphaSaturate;
}

int32_t CompareToGL(int func)
{
    return kGLEnumTables.compareFunction[func >= 0 && func < kFuncCount ? func : kFuncAlways];
}

int32_t BlendFactorToGL(int factor)
{
    return kGLEnumTables.blendFactor[factor >= 0 && factor < kBlendModeCount ? factor : kBlendOne];
}

bool IsIdentity(const float m[16])
{
    static const Matrix4x4f identity;
    return std::equal(m, m + 16, identity.GetPtr());
}

// The 8x8 framebuffer on which the probe test-renders the 16-bit colour formats; restores the
// previous framebuffer and renderbuffer bindings when done.
// Some drivers list GL_OES_vertex_array_object on ES 1.1 contexts whose dispatch lacks the
// functions (Mesa answers every call with GL_INVALID_OPERATION): try one before relying on it.
bool VertexArrayObjectsWorkGLES()
{
    GLESFunctions& gl = GLES2();
    if (gl.glGenVertexArraysOES == nullptr || gl.glDeleteVertexArraysOES == nullptr)
        return false;
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    GLuint vao = 0;
    gl.glGenVertexArraysOES(1, &vao);
    const bool works = gl.glGetError() == GL_NO_ERROR && vao != 0;
    if (vao != 0)
        gl.glDeleteVertexArraysOES(1, &vao);
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    return works;
}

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
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), 8, 8, 0, format, type, nullptr);
    gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
    gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, renderbuffer);
    const bool complete = gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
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
        caps.maxAnisoLevel = std::max(1, static_cast<int>(maximum));
    }
    GLint units = 1;
    gl.glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    caps.maxTexUnits = ClampInt(units, 1, DeviceStateGLES::kMaxTextureUnits);
    caps.maxTextureSize = 1024;
    caps.maxRenderTextureSize = 1024;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
    gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &caps.maxRenderTextureSize);
    caps.hasCubemaps = false;
    caps.has3DTextures = false;

    // 3.
    caps.hasMipLevelBias = IsGLExtensionSupported("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = IsGLExtensionSupported("GL_APPLE_texture_max_level");
    if (IsGLExtensionSupported("GL_OES_texture_npot") || IsGLExtensionSupported("GL_ARB_texture_non_power_of_two"))
        caps.npot = kNPOTFull;
    else if (IsGLExtensionSupported("GL_APPLE_texture_2D_limited_npot") || IsGLExtensionSupported("GL_IMG_texture_npot"))
        caps.npot = kNPOTRestricted;
    else
        caps.npot = kNPOTNone;
    caps.npotRT = caps.npot;
    caps.hasRenderToTexture = IsGLExtensionSupported("GL_OES_framebuffer_object");
    bool* formats = caps.supportsTextureFormat;
    std::fill(formats, formats + kTextureFormatCount, false);
    formats[kTexFormatAlpha8] = formats[kTexFormatARGB4444] = formats[kTexFormatRGB24] = true;
    formats[kTexFormatRGBA32] = formats[kTexFormatRGB565] = formats[kTexFormatRGBA4444] = true;
    const bool s3tc = IsGLExtensionSupported("GL_EXT_texture_compression_s3tc");
    formats[kTexFormatDXT1] = (s3tc || IsGLExtensionSupported("GL_EXT_texture_compression_dxt1")) &&
                              AcceptsCompressedFormat(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8);
    formats[kTexFormatDXT3] = s3tc && AcceptsCompressedFormat(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16);
    formats[kTexFormatDXT5] = s3tc && AcceptsCompressedFormat(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16);
    const bool pvrtc = IsGLExtensionSupported("GL_IMG_texture_compression_pvrtc");
    for (int format = kTexFormatPVRTC_RGB2; format <= kTexFormatPVRTC_RGBA4; ++format)
        formats[format] = pvrtc;
    formats[kTexFormatETC_RGB4] = IsGLExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture");
    formats[kTexFormatATC_RGB4] = formats[kTexFormatATC_RGBA8] =
        IsGLExtensionSupported("GL_AMD_compressed_ATC_texture") || IsGLExtensionSupported("GL_ATI_texture_compression_atitc");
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
    if (caps.hasRenderToTexture)
    {
        rtFormats[0] = true;
        rtFormats[4] = TestRenderTextureFormatGLES(GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        rtFormats[5] = TestRenderTextureFormatGLES(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        rtFormats[6] = TestRenderTextureFormatGLES(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    }

    // 5.
    const std::string& renderer = caps.rendererString;
    caps.isMali[0] = renderer.find("Mali") != std::string::npos;
    caps.isAdreno = renderer.find("Adreno") != std::string::npos;
    const bool powerVR = renderer.find("PowerVR") != std::string::npos;
    caps.isPvrOrAdreno = powerVR || caps.isAdreno;
    caps.isPvrAdrenoOrMali = caps.isPvrOrAdreno || caps.isMali[0];
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
}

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
    for (int quad = 0; quad < kQuadTableQuads; ++quad)
    {
        static const uint16_t pattern[6] = {1, 2, 0, 2, 3, 0};
        for (int i = 0; i < 6; ++i)
            m_QuadIndices[quad * 6 + i] = static_cast<uint16_t>(pattern[i] + quad * 4);
    }
    ResetDeviceRecords();
    InvalidateState();
}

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

void GfxDeviceGLES::ResetState()
{
    GLESFunctions& gl = GLES2();
    const uint32_t savedMask = m_ClientArrayMask;
    m_State = DeviceStateGLES();
    m_ClientArrayMask = savedMask;
    ForgetScissorState();
    ForgetCurrentStateObjects();

    const int units = ClampInt(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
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
    ApplyFrontFace();

    m_WorldMatrix.SetIdentity();
    m_ViewMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    ResetClientArrays();
}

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

void GfxDeviceGLES::ApplyFrontFace()
{
    GLES2().glFrontFace(m_State.userBackface == m_State.normalizationBackface ? GL_CW : GL_CCW);
    if (m_State.culling > 0 && m_CurrRasterState != nullptr)
    {
        const DeviceRasterState* state = m_CurrRasterState;
        m_CurrRasterState = nullptr;
        m_State.culling = -1;
        SetRasterState(state);
    }
}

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
    if ((clearFlags & kGfxClearColor) && IsActiveColorTargetNotDepthGLES())
    {
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_State.colorWriteMask = -1;
        m_CurrBlendState = nullptr;
        gl.glClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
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
    if (state == nullptr)
        return;
    GLESFunctions& gl = GLES2();
    const GfxBlendState& desc = state->sourceState;

    const int mask = IsActiveColorTargetNotDepthGLES() ? desc.renderTargetWriteMask : 0;
    if (mask != m_State.colorWriteMask)
    {
        gl.glColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                       (mask & kColorWriteA) != 0);
        m_State.colorWriteMask = mask;
    }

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
            gl.glCullFace(desc.cullMode == kCullFront ? GL_FRONT : GL_BACK);
            if (m_State.culling <= kCullOff)
                gl.glEnable(GL_CULL_FACE);
        }
        m_State.culling = desc.cullMode;
    }
    if (desc.slopeScaledDepthBias != m_State.offsetFactor || desc.depthBias != m_State.offsetUnits)
    {
        gl.glPolygonOffset(desc.slopeScaledDepthBias, desc.depthBias);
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
    if (record.posForTexGen)
        m_State.positionTexGen |= bit;
    if (record.nrmForTexGen)
        m_State.normalTexGen |= bit;
    if (GetGraphicsCaps().hasMipLevelBias && bias != record.bias && !std::isinf(bias))
    {
        gl.glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
        record.bias = bias;
    }
}

namespace
{
const GLint kCombinerSources[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
const GLint kCombinerModifiers[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
const GLint kCombinerOperations[8] = {GL_REPLACE, GL_MODULATE,    GL_ADD,      GL_ADD_SIGNED,
                                      GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};

bool IsThreeArgumentCombiner(uint32_t word)
{
    return (word & 0x8000u) != 0;
}

// Only two-argument words carry an operation; a three-argument word's bits 9-10 belong to its
// third argument and never make it a dot3.
bool IsDot3Combiner(uint32_t word)
{
    return !IsThreeArgumentCombiner(word) && ((word >> 8) & 0x7Fu) >= 6 && ((word >> 8) & 0x7Fu) <= 7;
}

// One combiner word as GL_COMBINE state of the active unit; alpha selects the alpha channel names
// and the alpha form of every modifier.
void SendCombinerWord(uint32_t word, bool alpha)
{
    GLESFunctions& gl = GLES2();
    auto modifier = [alpha](uint32_t field) {
        const uint32_t index = field & 3u;
        return alpha ? (index >= 2 ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA) : kCombinerModifiers[index];
    };
    const bool threeArguments = IsThreeArgumentCombiner(word);
    const uint32_t operation = (word >> 8) & 0x7Fu;
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB,
                 threeArguments ? GL_INTERPOLATE : kCombinerOperations[operation & 7u]);
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB, kCombinerSources[(word >> 16) & 3u]);
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, modifier(word >> 18));
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB, kCombinerSources[word & 3u]);
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB, modifier(word >> 2));
    if (threeArguments)
    {
        gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB, kCombinerSources[(word >> 8) & 3u]);
        // The third argument is always alpha replicated; bit 11 adds "one minus".
        gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB,
                     ((word >> 11) & 1u) ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA);
    }
    gl.glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, static_cast<float>(word >> 24));
}
} // namespace

bool GfxDeviceGLES::IsCombinerSupported(uint32_t colorWord)
{
    return !IsThreeArgumentCombiner(colorWord) || ((colorWord >> 13) & 3u) == 0;
}

void GfxDeviceGLES::SetTextureCombinerWords(int unit, uint32_t colorWord, uint32_t alphaWord, const float* constant)
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
    {
        ErrorString(Format("GfxDeviceGLES::SetTextureCombinerWords: texture unit %d out of range", unit));
        return;
    }
    ActivateTextureUnit(unit);
    if (constant != nullptr)
        GLES2().glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
    DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
    const bool colorIsDot3 = IsDot3Combiner(colorWord);
    if (static_cast<int>(colorWord) != record.combColor)
    {
        SendCombinerWord(colorWord, false);
        record.combColor = static_cast<int>(colorWord);
    }
    if (static_cast<int>(alphaWord) != record.combAlpha)
    {
        // A dot3 colour operation writes alpha too: the alpha word would be ignored by the GL.
        if (!colorIsDot3)
            SendCombinerWord(alphaWord, true);
        record.combAlpha = static_cast<int>(alphaWord);
    }
}

void GfxDeviceGLES::DisableTextureUnits(int firstUnit)
{
    const int units = ClampInt(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    for (int unit = std::max(firstUnit, 0); unit < units; ++unit)
    {
        DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
        if (!record.textureEnabled)
            continue;
        ActivateTextureUnit(unit);
        GLES2().glDisable(GL_TEXTURE_2D);
        record.textureEnabled = false;
        m_State.positionTexGen &= ~(1u << unit);
        m_State.normalTexGen &= ~(1u << unit);
    }
    ActivateTextureUnit(0);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int, int filter, int wrap, int anisoLevel, bool hasMipMap)
{
    GLESFunctions& gl = GLES2();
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
    filter = ClampInt(filter, kTexFilterNearest, kTexFilterTrilinear);
    if (!hasMipMap && filter == kTexFilterTrilinear)
        filter = kTexFilterBilinear;
    const GLint simple = filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, simple);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                       hasMipMap ? kGLEnumTables.minFilterWithMips[filter] : simple);
}

void GfxDeviceGLES::SetTextureTransform(int unit, int, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
    {
        ErrorString(Format("GfxDeviceGLES::SetTextureTransform: texture unit %d out of range", unit));
        return;
    }
    DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
    record.posForTexGen = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    record.nrmForTexGen = texGen == kTexGenSphereMap;
    record.texGen = texGen;
    const bool isIdentity = identity || matrix == nullptr || IsIdentity(matrix);
    if (isIdentity)
    {
        const Matrix4x4f identityMatrix;
        std::copy(identityMatrix.GetPtr(), identityMatrix.GetPtr() + 16, record.matrix);
    }
    else
        std::copy(matrix, matrix + 16, record.matrix);
    record.identityMatrix = isIdentity;
    const uint32_t bit = 1u << unit;
    m_State.positionTexGen = record.posForTexGen ? (m_State.positionTexGen | bit) : (m_State.positionTexGen & ~bit);
    m_State.normalTexGen = record.nrmForTexGen ? (m_State.normalTexGen | bit) : (m_State.normalTexGen & ~bit);
}

void GfxDeviceGLES::BeforeDrawCall(bool)
{
    GLESFunctions& gl = GLES2();
    const int units = ClampInt(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    bool textureMode = false;
    auto selectTextureMatrix = [&](int unit) {
        ActivateTextureUnit(unit);
        if (!textureMode)
        {
            gl.glMatrixMode(GL_TEXTURE);
            textureMode = true;
        }
    };
    for (int unit = 0; unit < units; ++unit)
    {
        DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
        if (!record.textureEnabled)
            continue;
        switch (record.texGen)
        {
        case kTexGenNone:
        case kTexGenObject:
            if (record.identityMatrix && record.identityLoaded)
                break;
            selectTextureMatrix(unit);
            if (record.identityMatrix)
                gl.glLoadIdentity();
            else
                gl.glLoadMatrixf(record.matrix);
            record.identityLoaded = record.identityMatrix;
            break;
        case kTexGenCubeReflect:
        case kTexGenCubeNormal:
            selectTextureMatrix(unit);
            gl.glLoadIdentity();
            record.identityLoaded = true;
            WarningString("TexGen cube modes are not supported by OpenGLES!");
            break;
        case kTexGenEyeLinear:
        {
            selectTextureMatrix(unit);
            const Matrix4x4f matrix = Matrix4x4f(record.matrix) * (m_ViewMatrix * m_WorldMatrix);
            gl.glLoadMatrixf(matrix.GetPtr());
            record.identityLoaded = false;
            break;
        }
        case kTexGenSphereMap:
        {
            selectTextureMatrix(unit);
            const Matrix4x4f worldView = m_ViewMatrix * m_WorldMatrix;
            const float length = std::sqrt(worldView[0] * worldView[0] + worldView[1] * worldView[1] +
                                           worldView[2] * worldView[2]);
            const float scale = length > 0.0f ? 0.5f / length : 0.5f;
            Matrix4x4f sphere;
            sphere[0] = scale;
            sphere[5] = scale;
            sphere[10] = 0.0f;
            sphere[12] = 0.5f;
            sphere[13] = 0.5f;
            const Matrix4x4f matrix = Matrix4x4f(record.matrix) * sphere * worldView;
            gl.glLoadMatrixf(matrix.GetPtr());
            record.identityLoaded = false;
            break;
        }
        default:
            break;
        }
    }
    if (textureMode)
        gl.glMatrixMode(GL_MODELVIEW);
}

bool GfxDeviceGLES::IsPositionRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
        return false;
    const DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
    return record.textureEnabled && (record.texGen == kTexGenObject || record.texGen == kTexGenEyeLinear);
}

bool GfxDeviceGLES::IsNormalRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
        return false;
    const DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
    return record.textureEnabled && record.texGen == kTexGenSphereMap;
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
    GLESFunctions& gl = GLES2();
    GfxFogParams& cached = m_FogParams;
    if (fog.mode != cached.mode)
    {
        const GLfixed mode = fog.mode == kFogExp ? GL_EXP : fog.mode == kFogExp2 ? GL_EXP2 : GL_LINEAR;
        gl.glFogx(GL_FOG_MODE, mode);
        gl.glEnable(GL_FOG);
        cached.mode = fog.mode;
    }
    if (fog.start != cached.start)
    {
        gl.glFogf(GL_FOG_START, fog.start);
        cached.start = fog.start;
    }
    if (fog.end != cached.end)
    {
        gl.glFogf(GL_FOG_END, fog.end);
        cached.end = fog.end;
    }
    if (fog.density != cached.density)
    {
        gl.glFogf(GL_FOG_DENSITY, fog.density);
        cached.density = fog.density;
    }
    if (!SameColor(fog.color, cached.color))
    {
        gl.glFogfv(GL_FOG_COLOR, fog.color);
        CopyColor(cached.color, fog.color);
    }
}

void GfxDeviceGLES::DisableFog()
{
    if (m_FogParams.mode == kFogDisabled)
        return;
    GLESFunctions& gl = GLES2();
    gl.glFogf(GL_FOG_DENSITY, 0.0f);
    gl.glDisable(GL_FOG);
    m_FogParams.density = 0.0f;
    m_FogParams.mode = kFogDisabled;
}

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    m_WorldMatrix = Matrix4x4f(matrix);
    const Matrix4x4f worldView = m_ViewMatrix * m_WorldMatrix;
    GLES2().glLoadMatrixf(worldView.GetPtr());
}

void GfxDeviceGLES::SetViewMatrix(const float matrix[16])
{
    m_ViewMatrix = Matrix4x4f(matrix);
    m_WorldMatrix.SetIdentity();
    GLES2().glLoadMatrixf(m_ViewMatrix.GetPtr());
}

void GfxDeviceGLES::SetProjectionMatrix(const float matrix[16])
{
    m_ProjectionMatrix = Matrix4x4f(matrix);
    GLESFunctions& gl = GLES2();
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadMatrixf(m_ProjectionMatrix.GetPtr());
    gl.glMatrixMode(GL_MODELVIEW);
}

void GfxDeviceGLES::GetWorldViewMatrix(float matrix[16]) const
{
    GLES2().glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
}

void GfxDeviceGLES::SetFFLighting(bool on, bool, int colorMaterial)
{
    GLESFunctions& gl = GLES2();
    const int lighting = on ? 1 : 0;
    if (lighting != m_State.lighting)
    {
        if (on)
            gl.glEnable(GL_LIGHTING);
        else
            gl.glDisable(GL_LIGHTING);
        m_State.lighting = lighting;
    }
    if (colorMaterial == m_State.colorMaterial)
        return;
    if (colorMaterial == 0)
    {
        gl.glDisable(GL_COLOR_MATERIAL);
        ForgetColor(m_State.matAmbient);
        ForgetColor(m_State.matDiffuse);
    }
    else
    {
        if (colorMaterial != 2)
            WarningString("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
        gl.glEnable(GL_COLOR_MATERIAL);
    }
    m_State.colorMaterial = colorMaterial;
}

void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float emissive[4], float shininess)
{
    GLESFunctions& gl = GLES2();
    auto send = [&gl](float cached[4], const float value[4], GLenum name, bool keepAlpha) {
        const float color[4] = {value[0], value[1], value[2], keepAlpha ? value[3] : 1.0f};
        if (SameColor(cached, color))
            return;
        gl.glMaterialfv(GL_FRONT_AND_BACK, name, color);
        CopyColor(cached, color);
    };
    send(m_State.matAmbient, ambient, GL_AMBIENT, false);
    send(m_State.matDiffuse, diffuse, GL_DIFFUSE, true);
    send(m_State.matSpecular, specular, GL_SPECULAR, false);
    send(m_State.matEmissive, emissive, GL_EMISSION, false);
    const float clamped = std::min(std::max(shininess, 0.0f), 1.0f) * 128.0f;
    if (clamped != m_State.matShininess)
    {
        gl.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, clamped);
        m_State.matShininess = clamped;
    }
    // With colour material on, glColor overwrites ambient and diffuse (the only mode ES 1.1
    // has), so the cache cannot trust them; with it off the GL keeps what was sent.
    if (m_State.colorMaterial > 0)
    {
        ForgetColor(m_State.matAmbient);
        ForgetColor(m_State.matDiffuse);
    }
}

void GfxDeviceGLES::SetColor(const float color[4])
{
    if (!SameColor(color, m_State.color))
    {
        GLES2().glColor4f(color[0], color[1], color[2], color[3]);
        CopyColor(m_State.color, color);
    }
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES::SetAmbient(const float ambient[4])
{
    if (SameColor(ambient, m_State.ambient))
        return;
    GLES2().glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    CopyColor(m_State.ambient, ambient);
}

void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= std::min(GetGraphicsCaps().maxLights, static_cast<int>(DeviceStateGLES::kMaxLights)))
    {
        ErrorString(Format("GfxDeviceGLES::SetLight: light %d out of range", light));
        return;
    }
    GLESFunctions& gl = GLES2();
    DeviceStateGLES::Light& record = m_State.lights[light];
    const GLenum name = GL_LIGHT0 + light;
    if (!record.enabled)
    {
        gl.glEnable(name);
        record.enabled = true;
    }
    if (data.position[3] == 0.0f)
    {
        const float direction[4] = {-data.position[0], -data.position[1], -data.position[2], 0.0f};
        gl.glLightfv(name, GL_POSITION, direction);
    }
    else
        gl.glLightfv(name, GL_POSITION, data.position);
    if (data.spotAngle != -1.0f)
        gl.glLightfv(name, GL_SPOT_DIRECTION, data.spotDirection);
    gl.glLightfv(name, GL_DIFFUSE, data.color);
    gl.glLightfv(name, GL_SPECULAR, data.color);
    static const float kZero[4] = {0, 0, 0, 0};
    gl.glLightfv(name, GL_AMBIENT, kZero);
    if (data.quadAtten != record.quadAtten)
    {
        gl.glLightf(name, GL_CONSTANT_ATTENUATION, 1.0f);
        gl.glLightf(name, GL_QUADRATIC_ATTENUATION, data.quadAtten);
        record.quadAtten = data.quadAtten;
    }
    if (data.spotAngle != record.spotAngle)
    {
        if (data.spotAngle == -1.0f)
            gl.glLightf(name, GL_SPOT_CUTOFF, 180.0f);
        else
        {
            gl.glLightf(name, GL_SPOT_CUTOFF, data.spotAngle * 0.5f);
            gl.glLightf(name, GL_SPOT_EXPONENT, 18.0f - data.spotAngle * 0.1f);
        }
        record.spotAngle = data.spotAngle;
    }
}

void GfxDeviceGLES::DisableLights(int startLight)
{
    GLESFunctions& gl = GLES2();
    const int count = std::min(GetGraphicsCaps().maxLights, static_cast<int>(DeviceStateGLES::kMaxLights));
    static const float kBlack[4] = {0, 0, 0, 0};
    for (int light = std::max(startLight, 0); light < count; ++light)
    {
        DeviceStateGLES::Light& record = m_State.lights[light];
        if (!record.enabled)
            continue;
        gl.glLightfv(GL_LIGHT0 + light, GL_DIFFUSE, kBlack);
        gl.glDisable(GL_LIGHT0 + light);
        record.enabled = false;
    }
}

void GfxDeviceGLES::SetShaders(GpuProgram* const programs[kShaderTypeCount], Prismal::PropertySheet*)
{
    if (programs == nullptr)
        return;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (programs[stage] != nullptr)
        {
            ErrorString("Shaders are not supported by OpenGLES!");
            return;
        }
}

TextureCombinersSetup* GfxDeviceGLES::CreateTextureCombiners(int count, const Prismal::ParserTextureStage* stages,
                                                             const Prismal::PropertySheet* sheet)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (count < 0 || count > caps.maxTexUnits || (count > 0 && stages == nullptr))
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (!IsCombinerSupported(stages[i].colorCombiner))
            return nullptr;
        int dimension = kTexDim2D, texGen = 0;
        if (sheet != nullptr)
            sheet->GetTexEnvKind(stages[i].textureProperty, &dimension, &texGen);
        if ((dimension == kTexDimCUBE && !caps.hasCubemaps) || (dimension == kTexDim3D && !caps.has3DTextures))
            return nullptr;
    }
    TextureCombinersSetup* setup = MIREL_NEW(TextureCombinersSetup, kMemGfxDevice)();
    setup->stageCount = count;
    setup->stages = stages;
    return setup;
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombinersSetup*& setup)
{
    MIREL_DELETE(setup, kMemGfxDevice);
    setup = nullptr;
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombinersSetup* setup, Prismal::PropertySheet* sheet)
{
    if (setup == nullptr)
        return;
    const int units = ClampInt(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    const int count = std::min(setup->stageCount, units);
    for (int unit = 0; unit < count; ++unit)
    {
        const Prismal::ParserTextureStage& stage = setup->stages[unit];
        ApplyTextureStage(unit, stage, sheet);
        float constant[4];
        if (stage.hasConstantColor)
        {
            const Vector4f color = ResolveVectorFromSheet(stage.constantColor, sheet);
            constant[0] = color.x;
            constant[1] = color.y;
            constant[2] = color.z;
            constant[3] = color.w;
        }
        SetTextureCombinerWords(unit, stage.colorCombiner, stage.alphaCombiner,
                                stage.hasConstantColor ? constant : nullptr);
    }
    DisableTextureUnits(count);
}

void GfxDeviceGLES::ResetClientArrays()
{
    GLESFunctions& gl = GLES2();
    if (GetGraphicsCaps().hasVertexArrayObject && gl.glBindVertexArrayOES != nullptr)
        gl.glBindVertexArrayOES(0);
    gl.glDisableClientState(GL_VERTEX_ARRAY);
    gl.glDisableClientState(GL_COLOR_ARRAY);
    gl.glDisableClientState(GL_NORMAL_ARRAY);
    const int units = ClampInt(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    for (int unit = 0; unit < units; ++unit)
    {
        gl.glClientActiveTexture(GL_TEXTURE0 + unit);
        gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl.glClientActiveTexture(GL_TEXTURE0);
    m_ClientArrayMask = 0;
}

void GfxDeviceGLES::ImmediateBegin(int primitive)
{
    m_ImmMode = primitive;
    m_ImmVertices.clear();
}

void GfxDeviceGLES::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_ImmVertices.size();
    if (count > 251 && count % (m_ImmMode == 0 ? 3 : 4) == 0)
        ImmediateFlush();
    ImmediateVertexGLES vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    std::copy(m_ImmNormal, m_ImmNormal + 3, vertex.normal);
    std::copy(m_ImmColor, m_ImmColor + 4, vertex.color);
    std::memcpy(vertex.texCoords, m_ImmTexCoords, sizeof(vertex.texCoords));
    m_ImmVertices.push_back(vertex);
}

void GfxDeviceGLES::ImmediateNormal(float x, float y, float z)
{
    m_ImmNormal[0] = x;
    m_ImmNormal[1] = y;
    m_ImmNormal[2] = z;
}

void GfxDeviceGLES::ImmediateColor(float r, float g, float b, float a)
{
    m_ImmColor[0] = PackColorComponent(r);
    m_ImmColor[1] = PackColorComponent(g);
    m_ImmColor[2] = PackColorComponent(b);
    m_ImmColor[3] = PackColorComponent(a);
}

void GfxDeviceGLES::ImmediateTexCoordAll(float s, float t, float r)
{
    const int units = ClampInt(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    for (int unit = 0; unit < units; ++unit)
        ImmediateTexCoord(unit, s, t, r);
}

void GfxDeviceGLES::ImmediateTexCoord(int unit, float s, float t, float)
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_ImmTexCoords[unit][0] = s;
    m_ImmTexCoords[unit][1] = t;
}

void GfxDeviceGLES::ImmediateEnd()
{
    ImmediateFlush();
}

void GfxDeviceGLES::ImmediateFlush()
{
    if (m_ImmVertices.empty())
        return;
    GLESFunctions& gl = GLES2();
    const GLsizei stride = sizeof(ImmediateVertexGLES);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(m_ImmVertices.data());
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_ClientArrayMask = 0x2 | 0x4 | 0x8;
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(3, GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, position));
    gl.glEnableClientState(GL_NORMAL_ARRAY);
    gl.glNormalPointer(GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, normal));
    gl.glEnableClientState(GL_COLOR_ARRAY);
    gl.glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(ImmediateVertexGLES, color));
    const int units = ClampInt(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    for (int unit = 0; unit < units; ++unit)
    {
        gl.glClientActiveTexture(GL_TEXTURE0 + unit);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, texCoords) + unit * 8);
        m_ClientArrayMask |= 0x20u << unit;
    }
    BeforeDrawCall(true);

    const int vertexCount = static_cast<int>(m_ImmVertices.size());
    int primitives = 0;
    switch (m_ImmMode)
    {
    case 0:
        gl.glDrawArrays(GL_TRIANGLES, 0, vertexCount);
        primitives = vertexCount / 3;
        break;
    case 1:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexCount);
        primitives = std::max(vertexCount - 2, 0);
        break;
    case 2:
    {
        // The shared table holds kQuadTableQuads quads; longer lists draw in pieces.
        const int quads = vertexCount / 4;
        for (int first = 0; first < quads; first += kQuadTableQuads)
        {
            const int count = std::min(quads - first, static_cast<int>(kQuadTableQuads));
            const uint8_t* start = base + static_cast<size_t>(first) * 4 * stride;
            gl.glVertexPointer(3, GL_FLOAT, stride, start + offsetof(ImmediateVertexGLES, position));
            gl.glNormalPointer(GL_FLOAT, stride, start + offsetof(ImmediateVertexGLES, normal));
            gl.glColorPointer(4, GL_UNSIGNED_BYTE, stride, start + offsetof(ImmediateVertexGLES, color));
            for (int unit = 0; unit < units && first > 0; ++unit)
            {
                gl.glClientActiveTexture(GL_TEXTURE0 + unit);
                gl.glTexCoordPointer(2, GL_FLOAT, stride, start + offsetof(ImmediateVertexGLES, texCoords) + unit * 8);
            }
            gl.glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, m_QuadIndices);
        }
        primitives = quads * 2;
        break;
    }
    case 3:
        gl.glDrawArrays(GL_LINES, 0, vertexCount);
        primitives = vertexCount / 2;
        break;
    default:
        ErrorString(Format("GfxDeviceGLES::ImmediateEnd: unknown primitive mode %d", m_ImmMode));
        break;
    }
    if (primitives > 0)
        m_Stats.AddDrawCall(primitives, vertexCount);
    ResetClientArrays();
    m_ImmVertices.clear();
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
    InvalidateState();
}

void GfxDeviceGLES::SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                     int, int face)
{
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
        record = DeviceStateGLES::TextureUnit();
    }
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
    GLES2().glFinish();
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    return ReadbackImageGLES(image, x, y, width, height, destX, destY);
}

int GfxDeviceGLES::GetDefaultRTFormat() const
{
    const int format = GetActiveRenderTargetFormatGLES();
    return GetGraphicsCaps().supportsRenderTextureFormat[format] ? format : 0;
}

int GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    return GetDefaultRTFormat();
}

VBO* GfxDeviceGLES::CreateVBO()
{
    GLESVBO* vbo = MIREL_NEW(GLESVBO, kMemGfxDevice)();
    RegisterVBO(*vbo);
    return vbo;
}

DynamicVBO& GfxDeviceGLES::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = MIREL_NEW(DynamicGLESVBO, kMemGfxDevice)();
    return *m_DynamicVBO;
}

void GfxDeviceGLES::ReloadResources()
{
    ReleaseVBOResources();
    ResetTextureCombinerCache();
    InvalidateState();
    ReloadShadersAfterDeviceReset();
}
