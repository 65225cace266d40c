// What the GPU and driver can do: one process-wide record with conservative defaults, filled by
// the probe of the device being created and read-only afterwards. Also the extension matcher,
// the GL string parsing and the lookup of optional entry points.
#pragma once

#include <cstdint>
#include <string>

enum
{
    kTextureFormatCount = 41,
    kRenderTextureFormatCount = 20
};

enum NPOTSupport
{
    kNPOTNone = 0,
    kNPOTRestricted = 1,
    kNPOTFull = 2
};

struct GraphicsCaps
{
    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string fullVersionString;
    std::string driverVersionString;
    int vendorID = 0;
    int rendererID = 0;
    int shaderCaps = 5; // shader level
    float videoMemoryMB = 16.0f;
    int reserved0 = 0;
    int maxLights = 8;
    int maxAnisoLevel = 1;
    int maxTexUnits = 1;
    int maxTexImageUnits = 1;
    int maxTexCoords = 1;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;
    int maxMRTs = 1;

    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasFixedFunction = true;
    bool hasFixedFunctionCompanion = false; // set with the fixed-function passes on ES 2.0
    bool hasForwardRenderingPath = false;
    bool hasMultiSample = false;
    bool hasBlendColorFactors = false; // source colour as source, destination colour as destination
    bool hasSeparateAlphaBlend = false;
    bool hasBlendSub = false;
    bool hasBlendMinMax = false;
    bool flagsAfterBlend[3] = {false, false, false}; // the second is read by the image loader
    bool reservedFlags0[3] = {false, false, false};
    bool hasMipmappedRenderTextures = false;
    bool flagAfterMipmappedRT = false;

    bool supportsTextureFormat[kTextureFormatCount] = {};
    bool supportsRenderTextureFormat[kRenderTextureFormatCount] = {};

    bool hasCubemaps = false;
    bool has3DTextures = false;
    int npot = kNPOTNone;
    int npotRT = kNPOTNone;
    bool hasSRGBReadWrite = false;
    bool reservedFlags1[3] = {false, false, true};
    bool hasRenderToTexture = false;
    bool hasRenderToCubemap = false;
    bool hasRenderTo3D = false;
    bool hasStencil = false; // packed depth-stencil
    bool hasNativeDepthTexture = false;
    bool hasStencilInDepthTexture = false;
    bool hasNativeShadowMap = false;
    bool flagForwardLoopAndShadows = true;
    bool hasTwoSidedStencil = false;
    bool flagBothRenderLoops = true;
    bool has16BitFloatVertex = false;
    bool flagMeshColors = false;
    bool flagDynamicFonts = false;
    bool flagPassSupport = true;
    uint8_t gles11Fields[6] = {};

    int maxAttributes = 0;
    int maxVaryings = 0;
    bool flagGlslCreation = false;
    bool hasProgramCacheFiles = false; // stays 0: GLSL programs are built at every start
    bool has24BitDepth = false;
    bool hasVertexArrayObject = false;
    bool hasMapbuffer = false;
    bool useSingleMappedDynamicBuffer = false;
    bool hasDebugMarker = false;
    bool hasDiscardFramebuffer = false;
    bool isPvrOrAdreno = false;
    bool isPvrAdrenoOrMali = false;
    bool isAdreno = false;
    bool hasDeviceGenerationWorkaround = false;
    bool isMali[2] = {false, false};
    bool useClientArraysForDynamicGeometry = false;
    bool hasClientIndexArrays = false;
    bool isTegra = false;
    bool flagAfterTegra = false;
    bool hasHalfLinearFilter = false;
    bool hasNonLinearDepth = false;
    bool hasNVMRT = false;
    bool hasQCOMAlphaTest = false;
    bool furtherFlags[8] = {}; // 3rd: forward loop; 7th: render-texture creation; 8th: no tangent batching
};

GraphicsCaps& GetGraphicsCaps();
// Writes the defaults again (the static initialiser's values); tests start each case from them.
void InitializeGraphicsCaps();

// Extension string read once from the current context; a null string is not kept.
bool IsGLExtensionSupported(const char* name);
// Forgets the kept extension string (a new context may report others).
void ResetGLExtensionString();

// Address of an optional entry point, or null.
void* GetGLEntryPoint(const char* name);

// "OpenGL ES 3.2 Mesa 22.3.6" -> "Mesa 22.3.6"; "n/a" when the first three tokens are not
// "OpenGL", "ES..." and a number, or nothing follows them.
std::string ExtractDriverVersion(const char* version);
// Major and minor number of an OpenGL ES version string ("OpenGL ES 3.2 ...", "OpenGL ES-CM 1.1 ...");
// false when the string has no such number.
bool ParseGLESVersionNumber(const char* version, int& major, int& minor);
// (physical memory rounded up to a power of two) / 4.
float EstimateVideoMemoryMB(int physicalMemoryMB);

// Reads renderer, vendor and version, derives driver version and the memory estimate, and prints
// them with the extension string to the console (start of every probe).
void ParseGLVersionString(GraphicsCaps& caps);
