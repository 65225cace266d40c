// Engine-side enumerations and the render-state descriptions that callers hand to the device.
// Descriptions are plain 32-bit words: the device keys its state objects by their raw bytes.
#pragma once

// The render-state enumerations (CompareFunction, BlendMode, BlendEquation, CullMode, FogMode,
// TextureDimension) are shared with the shader language, whose values reach the device unchanged;
// the texture wrap modes with the image code.
#include "External/prismal/Library/ShaderParserTree.h"
#include "Runtime/Textures/ImageReference.h"

#include <cstdint>

enum
{
    kFuncCount = kFuncAlways + 1,
    kBlendModeCount = kBlendOneMinusSrcAlpha + 1,
    kBlendOpCount = kBlendOpMax + 1,
    kTexDimCount = kTexDimAny + 1
};




enum StencilOp
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
    kStencilOpIncrSat = 3,
    kStencilOpDecrSat = 4,
    kStencilOpInvert = 5,
    kStencilOpIncrWrap = 6,
    kStencilOpDecrWrap = 7,
    kStencilOpCount
};


enum ColorWriteMask // bit 3 red, bit 2 green, bit 1 blue, bit 0 alpha
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15
};


enum TextureFilterMode
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2
};


enum ClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7
};

enum GfxDeviceRenderer
{
    kGfxRendererOpenGLES = 7,   // OpenGL ES 1.x
    kGfxRendererOpenGLES20 = 8, // OpenGL ES 2.0
};

struct GfxBlendState
{
    int32_t srcBlend = kBlendOne;
    int32_t dstBlend = kBlendZero;
    int32_t srcBlendAlpha = kBlendOne;
    int32_t dstBlendAlpha = kBlendZero;
    int32_t blendOp = kBlendOpAdd;
    int32_t blendOpAlpha = kBlendOpAdd;
    int32_t renderTargetWriteMask = kColorWriteAll;
    int32_t alphaTest = kFuncDisabled; // 0: no alpha test
    int32_t alphaToMask = 0;           // not used by the OpenGL ES devices
};

struct GfxDepthState
{
    int32_t depthWrite = 1;
    int32_t depthFunc = kFuncLEqual;
};

// The first word packs the enable flag (bit 0 of byte 0), the read mask (byte 1) and the write
// mask (byte 2). Operations 1-3 are stencil fail, depth fail, depth pass.
struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
    uint8_t padding = 0;
    int32_t stencilFuncFront = kFuncAlways;
    int32_t stencilFailOpFront = kStencilOpKeep;
    int32_t depthFailOpFront = kStencilOpKeep;
    int32_t stencilPassOpFront = kStencilOpKeep;
    int32_t stencilFuncBack = kFuncAlways;
    int32_t stencilFailOpBack = kStencilOpKeep;
    int32_t depthFailOpBack = kStencilOpKeep;
    int32_t stencilPassOpBack = kStencilOpKeep;
};

struct GfxRasterState
{
    int32_t cullMode = kCullBack;
    float depthBias = 0.0f;
    float slopeScaledDepthBias = 0.0f;
};

static_assert(sizeof(GfxBlendState) == 36, "nine words");
static_assert(sizeof(GfxDepthState) == 8, "two words");
static_assert(sizeof(GfxStencilState) == 36, "nine words");
static_assert(sizeof(GfxRasterState) == 12, "three words");

// Device-owned state objects as the OpenGL ES 2.0 device keeps them. Pointers stay valid for the
// life of the device; equal descriptions give the same object.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};

struct DeviceDepthState
{
    GfxDepthState sourceState;
    int32_t glFunc; // GL compare function from the translation table
};

struct DeviceStencilState
{
    GfxStencilState sourceState;
    int32_t glFuncFront, glFailFront, glDepthFailFront, glPassFront;
    int32_t glFuncBack, glFailBack, glDepthFailBack, glPassBack;
};

struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// Shader stages of a pass's GPU programs; the OpenGL ES 2.0 device takes its GLSL program (both
// stages in one text) from the vertex slot.
enum ShaderType
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderTypeCount = 3
};

// A light as the fixed-function paths receive it. The ES 1.1 device reads w = 0 of the position as
// directional; the ES 2.0 device reads the type.
struct GfxVertexLight
{
    float position[4] = {0, 0, 1, 0};
    float spotDirection[4] = {0, 0, -1, 0};
    float color[4] = {1, 1, 1, 1};
    float quadAtten = 0.0f;
    float spotAngle = -1.0f; // degrees; -1: not a spot light
    float range = 0.0f;      // world units
    int32_t type = 2;        // 0 spot, 1 directional, 2 point
};

// A pass's texture stages as the device keeps them between CreateTextureCombiners and
// DeleteTextureCombiners: the stages belong to the pass and outlive the setup.
namespace Prismal
{
struct ParserTextureStage;
}
struct TextureCombinersSetup
{
    int32_t stageCount = 0;
    const Prismal::ParserTextureStage* stages = nullptr;
};

// Fog as the device receives it (EnableFog) and keeps it among the built-in values.

struct GfxFogParams
{
    int32_t mode = kFogDisabled;
    float color[4] = {0, 0, 0, 0};
    float start = 0.0f;
    float end = 0.0f;
    float density = 0.0f;
};

// Common head of the device-owned colour and depth surface records; null means the back buffer.
struct RenderSurfaceBase
{
    uint32_t textureID = 0;   // GL texture name, 0 = none
    int32_t width = 0;        // pixels
    int32_t height = 0;
    uint32_t flags = 0;
    bool colorSurface = false;
    bool shouldDiscard = false; // takes effect the next time the surface is bound
    uint32_t renderBuffer = 0;  // GL renderbuffer name, 0 = none
};
typedef RenderSurfaceBase* RenderSurfaceHandle;

enum SurfaceCreateFlags
{
    kSurfaceCreateMipmap = 2,
    kSurfaceCreateSRGB = 4,
    kSurfaceCreateShadowmap = 8
};

enum DepthBufferFormat
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2
};
