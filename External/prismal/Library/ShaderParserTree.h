// The parse tree a shader text becomes: properties, subshaders of passes with their render state,
// texture stages and program blocks, and the state blocks inherited down Category, SubShader and
// Pass. The builder of the runtime shader consumes it; the caller of the parse owns and frees it.
#pragma once

#include "External/prismal/Library/ParserErrors.h"
#include "External/prismal/Library/PropertyRefValue.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Render-state enumerations; the values go unchanged to the graphics device.
enum CompareFunction
{
    kFuncDisabled = 0, kFuncNever, kFuncLess, kFuncEqual, kFuncLEqual, kFuncGreater, kFuncNotEqual, kFuncGEqual,
    kFuncAlways
};
enum BlendMode
{
    kBlendZero = 0, kBlendOne, kBlendDstColor, kBlendSrcColor, kBlendOneMinusDstColor, kBlendSrcAlpha,
    kBlendOneMinusSrcColor, kBlendDstAlpha, kBlendOneMinusDstAlpha, kBlendSrcAlphaSaturate, kBlendOneMinusSrcAlpha
};
enum BlendEquation { kBlendOpAdd = 0, kBlendOpSub, kBlendOpRevSub, kBlendOpMin, kBlendOpMax };
enum CullMode { kCullOff = 0, kCullFront, kCullBack };
enum FogMode { kFogUnknown = -1, kFogDisabled = 0, kFogLinear, kFogExp, kFogExp2 };
enum ColorMaterialMode { kColorMatUnknown = 0, kColorMatEmission, kColorMatAmbientAndDiffuse };
enum TextureDimension { kTexDimNone = 0, kTexDim1D, kTexDim2D, kTexDim3D, kTexDimCUBE, kTexDimAny };
enum TexGenMode { kTexGenNone = 0, kTexGenSphereMap, kTexGenObject, kTexGenEyeLinear, kTexGenCubeReflect,
                  kTexGenCubeNormal };
// Binding targets (shader inputs).
enum VertexComponent
{
    kVertexCompNone = -1, kVertexCompVertex = 1, kVertexCompColor = 2, kVertexCompNormal = 3,
    kVertexCompTexCoord = 4, kVertexCompTexCoord0 = 5, kVertexCompTexCoord7 = 12, kVertexCompAttrib0 = 13,
    kVertexCompAttrib15 = 28, kVertexCompCount = 29
};
// Binding sources (mesh channels).
enum ShaderChannel
{
    kShaderChannelNone = -1, kShaderChannelVertex = 0, kShaderChannelNormal, kShaderChannelColor,
    kShaderChannelTexCoord0, kShaderChannelTexCoord1, kShaderChannelTangent, kShaderChannelCount
};

// "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT" after upper-casing; -1 otherwise.
int ShaderChannelFromName(const char* name);

namespace Prismal
{
template <class T>
using ShaderVector = std::vector<T, stl_allocator<T, kMemShader>>;
typedef std::map<int, int, std::less<int>, stl_allocator<std::pair<const int, int>, kMemShader>> TagMap;

// Deletes parse-tree records allocated under the shader label.
struct ShaderRecordDeleter
{
    template <class T>
    void operator()(T* record) const { MIREL_DELETE(record, kMemShader); }
};
template <class T>
using ShaderOwned = std::unique_ptr<T, ShaderRecordDeleter>;

enum PropertyType { kPropColor = 0, kPropVector = 1, kPropFloat = 2, kPropRange = 3, kPropTexture = 4 };
enum PassType { kPassNormal = 0, kPassUse = 1, kPassGrab = 2 };
enum ProgramType { kProgramNone = 0, kProgramVertex, kProgramFragment, kProgramGeometry, kProgramHull,
                   kProgramDomain, kProgramTypeCount };
enum { kPropertyFlagHideInInspector = 1 << 0 };

// Which mesh channel feeds each shader input.
struct ParserChannels
{
    int source[kVertexCompCount];
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0;

    ParserChannels()
    {
        for (int& s : source)
            s = -1;
    }
    // With `validate`, a pair ValidateChannelBinding rejects is reported and not stored.
    void AddBinding(int sourceChannel, int target, bool validate, ParserErrors& messages);
    void Merge(const ParserChannels& other);
    bool Empty() const { return targetMask == 0; }
};

// 1 when the source may feed the target; otherwise reports "Invalid channel binding (%d to %d)".
int ValidateChannelBinding(int sourceChannel, int target, ParserErrors& messages);

struct ParserTextureOptions
{
    std::string matrixName;
    std::string defaultTexture;
    int dimension = kTexDimAny;
    int texGenMode = kTexGenNone;
};

struct ParserProperty
{
    std::string name;
    std::string description;
    int type = kPropFloat;
    int flags = 0;
    float value[4] = {0, 0, 0, 0};
    ParserTextureOptions texture;
};

// The render state block; the root block holds the defaults (SetDefaults).
struct ParserState
{
    std::string name;
    int zTest = kFuncLEqual;
    int alphaTest = kFuncDisabled;
    PropertyRefValue alphaRef = PropertyRefValue::Literal(0);
    PropertyRefValue shininess = PropertyRefValue::Literal(0);
    int cullMode = kCullBack;
    bool zWrite = true;
    bool lighting = false;
    bool alphaToMask = false;
    int srcBlend = kBlendOne, dstBlend = kBlendZero, srcBlendAlpha = kBlendOne, dstBlendAlpha = kBlendZero;
    int blendOp = kBlendOpAdd, blendOpAlpha = kBlendOpAdd;
    int colorMask = 15;
    VectorRefValue color = VectorRefValue::Literal(0, 0, 0, 1);
    VectorRefValue diffuse = VectorRefValue::Literal(0, 0, 0, 1);
    VectorRefValue ambient = VectorRefValue::Literal(0, 0, 0, 1);
    VectorRefValue specular = VectorRefValue::Literal(0, 0, 0, 1);
    VectorRefValue emission = VectorRefValue::Literal(0, 0, 0, 1);
    bool separateSpecular = false;
    PropertyRefValue fogStart = PropertyRefValue::Literal(0);
    PropertyRefValue fogEnd = PropertyRefValue::Literal(0);
    PropertyRefValue fogDensity = PropertyRefValue::Literal(0);
    VectorRefValue fogColor = VectorRefValue::Literal(0, 0, 0, 0);
    int fogMode = kFogUnknown;
    float offsetFactor = 0, offsetUnits = 0;
    int colorMaterial = kColorMatUnknown;
    ParserChannels channels;
    TagMap tags;
    int lod = 0;

    // The root defaults, with the fog values referring to "mirel_FogStart", "mirel_FogEnd",
    // "mirel_FogDensity" and "mirel_FogColor".
    static void SetDefaults(ParserState& state);
};

// One SetTexture stage; combiner words: scale in bits 24-31, first source 16-23, operation 8-15,
// last source 0-7 (three-source forms: operation nibble 12-15, middle source 8-11).
struct ParserTextureStage
{
    int textureProperty = -1;
    int matrixProperty = -1;
    uint32_t colorCombiner = 0x01010000u;
    uint32_t alphaCombiner = 0x01050104u;
    VectorRefValue constantColor = VectorRefValue::Literal(0, 0, 0, 0);
    bool hasConstantColor = false;
};

struct ParserVectorParam
{
    std::string name;
    int index = 0;
    int dimension = 0;
};
struct ParserMatrixParam
{
    std::string name;
    int index = 0;
    int rowCount = 0;
};
struct ParserTextureParam
{
    std::string name;
    int unit = 0;
    int dimension = 0;
    int samplerUnit = 0;
};
struct ParserBufferParam
{
    std::string name;
    int index = 0;
};
struct ParserConstantBuffer
{
    std::string name;
    ShaderVector<ParserMatrixParam> matrixParams;
    ShaderVector<ParserVectorParam> vectorParams;
    int size = 0;
};

// One compiled program text for one graphics API, with what it binds.
struct ParserSubProgram
{
    std::string text;
    ParserChannels channels;
    ShaderKeywordSet keywords;
    ShaderVector<ParserVectorParam> vectorParams;
    ShaderVector<ParserMatrixParam> matrixParams;
    ShaderVector<ParserTextureParam> textureParams;
    ShaderVector<ParserBufferParam> buffers;
    ShaderVector<ParserConstantBuffer> constantBuffers;
    ShaderVector<ParserBufferParam> constantBufferBindings;

    ParserSubProgram()
    {
        vectorParams.reserve(8);
        matrixParams.reserve(4);
        textureParams.reserve(4);
    }
};

struct ParserProgram
{
    ShaderVector<ShaderOwned<ParserSubProgram>> subPrograms;
};

struct ParserBasePass
{
    explicit ParserBasePass(PassType passType) : type(passType) {}
    virtual ~ParserBasePass() = default;
    PassType type;
};

struct ParserPass : ParserBasePass
{
    ParserPass() : ParserBasePass(kPassNormal) {}
    ParserState state;
    ShaderVector<ParserTextureStage> textureStages;
    ShaderOwned<ParserProgram> programs[kProgramTypeCount]; // by program type; 0 stays empty
};

struct ParserUsePass : ParserBasePass
{
    ParserUsePass() : ParserBasePass(kPassUse) {}
    std::string name; // "shader/PASSNAME" as written
};

struct ParserGrabPass : ParserBasePass
{
    ParserGrabPass() : ParserBasePass(kPassGrab) {}
    std::string name; // upper case
    std::string textureName;
    TagMap tags;
};

struct ParserSubShader
{
    ShaderVector<ShaderOwned<ParserBasePass>> passes;
    TagMap tags;
    int lod = 0;
};

struct ParserShader
{
    ShaderVector<ParserProperty> properties;
    ShaderVector<ShaderOwned<ParserSubShader>> subShaders;
    std::string name;
    std::string customEditor;
    std::string fallbackName;
    ShaderVector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;

    static void AddColorProperty(ParserShader& shader, const std::string& name, const std::string& description,
                                 int flags, const float value[4]);
    static void AddVectorProperty(ParserShader& shader, const std::string& name, const std::string& description,
                                  int flags, const float value[4]);
    static void AddFloatProperty(ParserShader& shader, const std::string& name, const std::string& description,
                                 int flags, float value);
    static void AddRangeProperty(ParserShader& shader, const std::string& name, const std::string& description,
                                 int flags, float value, float minimum, float maximum);
    static void AddTextureProperty(ParserShader& shader, const std::string& name, const std::string& description,
                                   int flags, const ParserTextureOptions& options);
};

typedef ShaderOwned<ParserShader> ParserShaderPtr;

// Whether a subprogram written for `apiString` is left out on graphics API `api`.
bool SkipSubProgramForAPI(int api, const char* apiString);
} // namespace Prismal
