/* Grammar of the shader language. Every action works on the ParseContext of its own parse; the
   parser is pure, so parses on different threads do not meet. No error recovery: the first token
   no rule accepts ends the parse with "syntax error". */

%code requires {
#include "External/prismal/Library/ShaderParserContext.h"
}

%code {
#include "External/prismal/Library/ShaderTags.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <new>

int prismal_lex(PRISMAL_STYPE* value, void* scanner);
void prismal_error(Prismal::ParseContext* ctx, void* scanner, const char* message);

namespace
{
using namespace Prismal;

// Strings handed over by the scanner: read once, then returned to the parse's allocator.
std::string Take(ParseContext* ctx, char* text)
{
    std::string result(text != nullptr ? text : "");
    ctx->FreeString(text);
    return result;
}

std::string ToUpperString(std::string text)
{
    for (char& c : text)
        c = ToUpper(c);
    return text;
}

// Numbers written in the text become integers by truncation; out-of-range values are clamped.
int TruncateToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return 0x7FFFFFFF;
    if (value <= -2147483648.0f)
        return -0x7FFFFFFF - 1;
    return static_cast<int>(value);
}

int ReferenceID(ParseContext* ctx, char* name)
{
    return FastPropertyName::GetID(Take(ctx, name).c_str());
}

PropertyRefValue LiteralValue(float v) { return PropertyRefValue::Literal(v); }

VectorRefValue ColourOf(PropertyRefValue x, PropertyRefValue y, PropertyRefValue z, PropertyRefValue w)
{
    VectorRefValue colour;
    colour.x = x;
    colour.y = y;
    colour.z = z;
    colour.w = w;
    colour.vectorProperty = -1;
    return colour;
}

// Tags of one block: a repeated key takes the last value.
void AddPendingTag(ParseContext* ctx, char* key, char* value)
{
    const int keyID = GetShaderTagID(Take(ctx, key).c_str());
    const int valueID = GetShaderTagID(Take(ctx, value).c_str());
    ctx->pendingTags[keyID] = valueID;
}

// Merged without replacing: a key inherited from an enclosing block keeps its value.
void MergePendingTags(ParseContext* ctx, TagMap& target)
{
    for (const auto& pair : ctx->pendingTags)
        target.insert(pair);
    ctx->pendingTags.clear();
}

uint32_t Combiner(int first, int operation, int last)
{
    return (static_cast<uint32_t>(first) << 16) | (static_cast<uint32_t>(operation) << 8) |
           static_cast<uint32_t>(last);
}

void SetProperty(ParseContext* ctx, char* name, char* description)
{
    ctx->property.name = Take(ctx, name);
    ctx->property.description = Take(ctx, description);
}

void CommitProperty(ParseContext* ctx, int type, const float value[4])
{
    ParserProperty& p = ctx->property;
    switch (type)
    {
    case kPropColor: ParserShader::AddColorProperty(*ctx->shader, p.name, p.description, p.flags, value); break;
    case kPropVector: ParserShader::AddVectorProperty(*ctx->shader, p.name, p.description, p.flags, value); break;
    case kPropFloat: ParserShader::AddFloatProperty(*ctx->shader, p.name, p.description, p.flags, value[0]); break;
    case kPropRange:
        ParserShader::AddRangeProperty(*ctx->shader, p.name, p.description, p.flags, value[0], value[1], value[2]);
        break;
    default:
        ParserShader::AddTextureProperty(*ctx->shader, p.name, p.description, p.flags, p.texture);
        break;
    }
    ctx->property = ParserProperty();
}

int ProgramSlotFromName(const std::string& name)
{
    if (name == "vp") return kProgramVertex;
    if (name == "fp") return kProgramFragment;
    if (name == "gp") return kProgramGeometry;
    if (name == "hp") return kProgramHull;
    if (name == "dp") return kProgramDomain;
    return kProgramNone;
}

void BeginSubProgram(ParseContext* ctx, char* apiString)
{
    ctx->skipSubProgram = false;
    if (apiString != nullptr)
        ctx->skipSubProgram = SkipSubProgramForAPI(ctx->api, apiString);
    ctx->FreeString(apiString);
    ctx->subProgram.reset(MIREL_NEW(ParserSubProgram, kMemShader)());
    ctx->constantBuffer = -1;
}

void EndSubProgram(ParseContext* ctx)
{
    if (!ctx->skipSubProgram && ctx->program)
        ctx->program->subPrograms.push_back(std::move(ctx->subProgram));
    ctx->subProgram.reset();
    ctx->skipSubProgram = false;
    ctx->constantBuffer = -1;
}

void AddVectorParam(ParseContext* ctx, float index, char* name, int dimension)
{
    ParserVectorParam param;
    param.name = Take(ctx, name);
    param.index = TruncateToInt(index);
    param.dimension = dimension;
    ParserSubProgram& sub = *ctx->subProgram;
    if (ctx->constantBuffer >= 0)
        sub.constantBuffers[ctx->constantBuffer].vectorParams.push_back(param);
    else
        sub.vectorParams.push_back(param);
}

void AddMatrixParam(ParseContext* ctx, float index, char* name, int rows)
{
    ParserMatrixParam param;
    param.name = Take(ctx, name);
    param.index = TruncateToInt(index);
    param.rowCount = rows;
    ParserSubProgram& sub = *ctx->subProgram;
    if (ctx->constantBuffer >= 0)
        sub.constantBuffers[ctx->constantBuffer].matrixParams.push_back(param);
    else
        sub.matrixParams.push_back(param);
}

void AddTextureParam(ParseContext* ctx, int unit, char* name, int dimension, int samplerUnit)
{
    ParserTextureParam param;
    param.name = Take(ctx, name);
    param.unit = unit;
    param.dimension = dimension;
    param.samplerUnit = samplerUnit;
    ctx->subProgram->textureParams.push_back(param);
}
} // namespace
}

%expect 0
%define api.pure full
%define api.prefix {prismal_}
%parse-param {Prismal::ParseContext* ctx} {void* scanner}
%lex-param {void* scanner}

%union {
    float number;
    int intValue;
    char* string;
    unsigned int combiner;
    Prismal::PropertyRefValue value;
    Prismal::VectorRefValue colour;
}

%token TOK_SHADER 258 TOK_PASS 259 TOK_USEPASS 260 TOK_GRABPASS 261 TOK_MATRIX 262 TOK_ZTEST 263
%token TOK_ALPHATEST 264 TOK_CULL 265 TOK_BLEND 266 TOK_BLENDOP 267 TOK_COLORMASK 268
%token TOK_SEPARATESPECULAR 269 TOK_COMBINE 270 TOK_ONE 271 TOK_LERP 272 TOK_DOT3 273 TOK_DOT3RGBA 274
%token TOK_SETTEXTURE 275 TOK_SUBSHADER 276 TOK_TEXGEN 277 TOK_LIGHTMAPMODE 278 TOK_COLOR 279
%token TOK_CONSTANTCOLOR 280 TOK_LIGHTING 281 TOK_ALPHATOMASK 282 TOK_MATERIAL 283 TOK_AMBIENT 284
%token TOK_DIFFUSE 285 TOK_SPECULAR 286 TOK_EMISSION 287 TOK_SHININESS 288 TOK_PROPERTIES 289
%token TOK_FLOAT 290 TOK_RANGE 291 TOK_VECTOR 292 TOK_COLORMATERIAL 293 TOK_ZWRITE 294 TOK_QUAD 295
%token TOK_DOUBLE 296 TOK_BINDCHANNELS 297 TOK_BIND 298 TOK_TAGS 299 TOK_FOG 300 TOK_OFFSET 301
%token TOK_NAME 302 TOK_KEYWORDS 303 TOK_PROGRAM 304 TOK_CATEGORY 305 TOK_FALLBACK 306
%token TOK_DEPENDENCY 307 TOK_LOD 308 TOK_SUBPROGRAM 309 TOK_CUSTOMEDITOR 310 TOK_CONSTBUFFER 311
%token TOK_BINDCB 312 TOK_SETBUFFER 313 TOK_DENSITY 314 TOK_MODE 315 TOK_ON 316 TOK_OFF 317
%token <string> TOK_IDENTIFIER 318 TOK_STRING 319 TOK_REFERENCE 320
%token <number> TOK_NUMBER 321
%token <intValue> TOK_CULLSIDE 322 TOK_BLENDFACTOR 323 TOK_BLENDEQUATION 324 TOK_COMPARISON 325
%token <intValue> TOK_TEXGENMODE 326 TOK_COLORMASKVALUE 327 TOK_CHANNELTARGET 328 TOK_FOGMODE 329
%token <intValue> TOK_COMBINERSOURCE 330 TOK_TEXDIMENSION 331 TOK_COLORMATERIALMODE 332

%type <value> value
%type <colour> colour
%type <intValue> onoff combsrc scale
%type <combiner> combexpr combbody

%%

shader
    : TOK_SHADER TOK_STRING
        {
            ctx->shader->name = Take(ctx, $2);
            *ctx->shaderName = ctx->shader->name;
        }
      '{' opt_properties items '}'
    ;

opt_properties
    : %empty
    | TOK_PROPERTIES '{' properties '}'
    ;

properties
    : %empty
    | properties property
    ;

attributes
    : %empty
    | attributes TOK_REFERENCE
        {
            if (StrICmp($2, "HideInInspector") == 0)
                ctx->property.flags |= kPropertyFlagHideInInspector;
            ctx->FreeString($2);
        }
    ;

property
    : attributes TOK_IDENTIFIER '(' TOK_STRING ',' { SetProperty(ctx, $2, $4); } property_kind
    ;

property_kind
    : TOK_COLOR ')' '=' numbers_colour { CommitProperty(ctx, kPropColor, ctx->property.value); }
    | TOK_VECTOR ')' '=' numbers_colour { CommitProperty(ctx, kPropVector, ctx->property.value); }
    | TOK_FLOAT ')' '=' TOK_NUMBER
        {
            const float v[4] = {$4, 0, 0, 0};
            CommitProperty(ctx, kPropFloat, v);
        }
    | TOK_FLOAT ')' '=' numbers_colour { CommitProperty(ctx, kPropVector, ctx->property.value); }
    | TOK_RANGE '(' TOK_NUMBER ',' TOK_NUMBER ')' ')' '=' TOK_NUMBER
        {
            const float v[4] = {$9, $3, $5, 0};
            CommitProperty(ctx, kPropRange, v);
        }
    | TOK_TEXDIMENSION ')' '=' TOK_STRING
        {
            ctx->property.texture.dimension = $1;
            ctx->property.texture.defaultTexture = Take(ctx, $4);
        }
      opt_texture_options { CommitProperty(ctx, kPropTexture, ctx->property.value); }
    ;

numbers_colour
    : '(' TOK_NUMBER ',' TOK_NUMBER ',' TOK_NUMBER ',' TOK_NUMBER ')'
        {
            float* v = ctx->property.value;
            v[0] = $2; v[1] = $4; v[2] = $6; v[3] = $8;
        }
    | '(' TOK_NUMBER ',' TOK_NUMBER ',' TOK_NUMBER ')'
        {
            float* v = ctx->property.value;
            v[0] = $2; v[1] = $4; v[2] = $6; v[3] = 1.0f;
        }
    ;

opt_texture_options
    : %empty
    | '{' texture_options '}'
    ;

texture_options
    : %empty
    | texture_options texture_option
    ;

texture_option
    : TOK_TEXGEN TOK_TEXGENMODE { ctx->property.texture.texGenMode = $2; }
    | TOK_MATRIX TOK_REFERENCE { ctx->property.texture.matrixName = Take(ctx, $2); }
    | TOK_LIGHTMAPMODE
    | TOK_TEXDIMENSION
    ;

items
    : %empty
    | items item
    ;

item
    : TOK_CATEGORY '{' { ctx->PushState(); } state_commands items '}' { ctx->PopState(); }
    | subshader
    | TOK_FALLBACK TOK_STRING { ctx->shader->fallbackName = Take(ctx, $2); }
    | TOK_FALLBACK TOK_STRING ',' TOK_NUMBER { ctx->shader->fallbackName = Take(ctx, $2); }
    | TOK_FALLBACK TOK_OFF { ctx->shader->fallbackOff = true; }
    | TOK_DEPENDENCY TOK_STRING '=' TOK_STRING
        {
            std::string first = Take(ctx, $2);
            ctx->shader->dependencies.emplace_back(first, Take(ctx, $4));
        }
    | TOK_CUSTOMEDITOR TOK_STRING { ctx->shader->customEditor = Take(ctx, $2); }
    ;

subshader
    : TOK_SUBSHADER '{' { ctx->PushState(); ctx->passes.clear(); } pass_list '}'
        {
            ParserSubShader* sub = MIREL_NEW(ParserSubShader, kMemShader)();
            ctx->shader->subShaders.emplace_back(sub);
            sub->tags = ctx->Top().tags;
            sub->lod = ctx->Top().lod;
            sub->passes = std::move(ctx->passes);
            ctx->passes.clear();
            ctx->PopState();
        }
    ;

pass_list
    : state_commands pass
    | pass_list state_commands pass
    ;

pass
    : TOK_PASS '{'
        {
            ctx->PushState();
            for (ShaderOwned<ParserProgram>& slot : ctx->programSlots)
                slot.reset();
            ctx->stages.clear();
        }
      state_commands texture_stages '}'
        {
            ParserPass* pass = MIREL_NEW(ParserPass, kMemShader)();
            ctx->passes.emplace_back(pass);
            pass->state = ctx->Top();
            pass->textureStages = std::move(ctx->stages);
            ctx->stages.clear();
            for (int i = 0; i < kProgramTypeCount; ++i)
                pass->programs[i] = std::move(ctx->programSlots[i]);
            ctx->PopState();
        }
    | TOK_USEPASS TOK_STRING
        {
            ParserUsePass* pass = MIREL_NEW(ParserUsePass, kMemShader)();
            ctx->passes.emplace_back(pass);
            pass->name = Take(ctx, $2);
        }
    | TOK_GRABPASS '{' { ctx->grabPass.reset(MIREL_NEW(ParserGrabPass, kMemShader)()); } grab_items '}'
        {
            ctx->passes.emplace_back(ctx->grabPass.release());
        }
    ;

grab_items
    : %empty
    | grab_items grab_item
    ;

grab_item
    : TOK_TAGS '{' { ctx->pendingTags.clear(); } tag_pairs '}' { MergePendingTags(ctx, ctx->grabPass->tags); }
    | TOK_NAME TOK_STRING { ctx->grabPass->name = ToUpperString(Take(ctx, $2)); }
    | TOK_STRING { ctx->grabPass->textureName = Take(ctx, $1); }
    ;

state_commands
    : %empty
    | state_commands state_command
    ;

state_command
    : TOK_LOD TOK_NUMBER { ctx->Top().lod = TruncateToInt($2); }
    | TOK_NAME TOK_STRING { ctx->Top().name = ToUpperString(Take(ctx, $2)); }
    | TOK_TAGS '{' { ctx->pendingTags.clear(); } tag_pairs '}' { MergePendingTags(ctx, ctx->Top().tags); }
    | TOK_BINDCHANNELS '{' { ctx->pendingChannels = ParserChannels(); } bindings '}'
        {
            ctx->Top().channels.Merge(ctx->pendingChannels);
        }
    | TOK_MATERIAL '{' { ctx->PushState(); } material_items '}'
        {
            const ParserState& inner = ctx->Top();
            ParserState& outer = ctx->BelowTop();
            outer.ambient = inner.ambient;
            outer.diffuse = inner.diffuse;
            outer.specular = inner.specular;
            outer.emission = inner.emission;
            outer.shininess = inner.shininess;
            ctx->PopState();
        }
    | TOK_FOG '{' { ctx->PushState(); } fog_items '}'
        {
            const ParserState& inner = ctx->Top();
            ParserState& outer = ctx->BelowTop();
            outer.fogStart = inner.fogStart;
            outer.fogEnd = inner.fogEnd;
            outer.fogDensity = inner.fogDensity;
            outer.fogColor = inner.fogColor;
            outer.fogMode = inner.fogMode;
            ctx->PopState();
        }
    | TOK_COLOR colour { ctx->Top().color = $2; }
    | TOK_LIGHTING onoff { ctx->Top().lighting = $2 != 0; }
    | TOK_SEPARATESPECULAR onoff { ctx->Top().separateSpecular = $2 != 0; }
    | TOK_ALPHATOMASK onoff { ctx->Top().alphaToMask = $2 != 0; }
    | TOK_ZWRITE onoff { ctx->Top().zWrite = $2 != 0; }
    | TOK_ZTEST TOK_COMPARISON { ctx->Top().zTest = $2; }
    | TOK_ZTEST TOK_OFF { ctx->Top().zTest = kFuncDisabled; }
    | TOK_ALPHATEST TOK_COMPARISON value { ctx->Top().alphaTest = $2; ctx->Top().alphaRef = $3; }
    | TOK_ALPHATEST TOK_OFF { ctx->Top().alphaTest = kFuncDisabled; }
    | TOK_COLORMATERIAL TOK_COLORMATERIALMODE { ctx->Top().colorMaterial = $2; }
    | TOK_COLORMASK TOK_COLORMASKVALUE { ctx->Top().colorMask = $2; }
    | TOK_CULL TOK_CULLSIDE { ctx->Top().cullMode = $2; }
    | TOK_CULL TOK_OFF { ctx->Top().cullMode = kCullOff; }
    | TOK_BLEND TOK_BLENDFACTOR TOK_BLENDFACTOR
        {
            ParserState& s = ctx->Top();
            s.srcBlend = s.srcBlendAlpha = $2;
            s.dstBlend = s.dstBlendAlpha = $3;
        }
    | TOK_BLEND TOK_BLENDFACTOR TOK_BLENDFACTOR ',' TOK_BLENDFACTOR TOK_BLENDFACTOR
        {
            ParserState& s = ctx->Top();
            s.srcBlend = $2;
            s.dstBlend = $3;
            s.srcBlendAlpha = $5;
            s.dstBlendAlpha = $6;
        }
    | TOK_BLEND TOK_OFF
        {
            ParserState& s = ctx->Top();
            s.srcBlend = s.srcBlendAlpha = kBlendOne;
            s.dstBlend = s.dstBlendAlpha = kBlendZero;
        }
    | TOK_BLENDOP TOK_BLENDEQUATION { ctx->Top().blendOp = ctx->Top().blendOpAlpha = $2; }
    | TOK_BLENDOP TOK_BLENDEQUATION ',' TOK_BLENDEQUATION { ctx->Top().blendOp = $2; ctx->Top().blendOpAlpha = $4; }
    | TOK_OFFSET TOK_NUMBER ',' TOK_NUMBER { ctx->Top().offsetFactor = $2; ctx->Top().offsetUnits = $4; }
    | program
    ;

onoff
    : TOK_ON { $$ = 1; }
    | TOK_OFF { $$ = 0; }
    ;

value
    : TOK_NUMBER { $$ = LiteralValue($1); }
    | TOK_REFERENCE { $$ = PropertyRefValue::Reference(ReferenceID(ctx, $1)); }
    ;

colour
    : '(' value ',' value ',' value ',' value ')' { $$ = ColourOf($2, $4, $6, $8); }
    | '(' value ',' value ',' value ')' { $$ = ColourOf($2, $4, $6, LiteralValue(1.0f)); }
    | TOK_REFERENCE { $$ = VectorRefValue::WholeVector(ReferenceID(ctx, $1)); }
    ;

tag_pairs
    : %empty
    | tag_pairs TOK_STRING '=' TOK_STRING { AddPendingTag(ctx, $2, $4); }
    | tag_pairs TOK_IDENTIFIER '=' TOK_IDENTIFIER { AddPendingTag(ctx, $2, $4); }
    ;

bindings
    : binding
    | bindings binding
    ;

binding
    : TOK_BIND TOK_STRING ',' TOK_CHANNELTARGET
        {
            const int source = ShaderChannelFromName(Take(ctx, $2).c_str());
            ctx->pendingChannels.AddBinding(source, $4, true, *ctx->messages);
        }
    ;

material_items
    : %empty
    | material_items material_item
    ;

material_item
    : TOK_AMBIENT colour { ctx->Top().ambient = $2; }
    | TOK_DIFFUSE colour { ctx->Top().diffuse = $2; }
    | TOK_SPECULAR colour { ctx->Top().specular = $2; }
    | TOK_EMISSION colour { ctx->Top().emission = $2; }
    | TOK_SHININESS value { ctx->Top().shininess = $2; }
    ;

fog_items
    : %empty
    | fog_items fog_item
    ;

fog_item
    : TOK_COLOR colour { ctx->Top().fogColor = $2; }
    | TOK_MODE TOK_FOGMODE { ctx->Top().fogMode = $2; }
    | TOK_DENSITY value { ctx->Top().fogDensity = $2; }
    | TOK_RANGE value ',' value { ctx->Top().fogStart = $2; ctx->Top().fogEnd = $4; }
    ;

texture_stages
    : %empty
    | texture_stages texture_stage
    ;

texture_stage
    : TOK_SETTEXTURE TOK_REFERENCE { ctx->stage = ParserTextureStage(); ctx->stage.textureProperty = ReferenceID(ctx, $2); }
      opt_stage_block { ctx->stages.push_back(ctx->stage); }
    ;

opt_stage_block
    : %empty
    | '{' stage_items '}'
    ;

stage_items
    : %empty
    | stage_items stage_item
    ;

stage_item
    : TOK_CONSTANTCOLOR colour { ctx->stage.constantColor = $2; ctx->stage.hasConstantColor = true; }
    | TOK_COMBINE combexpr { ctx->stage.colorCombiner = $2; ctx->stage.alphaCombiner = $2; }
    | TOK_COMBINE combexpr ',' combexpr
        {
            ctx->stage.colorCombiner = $2;
            // The alpha combiner reads the alpha of its first and last source.
            ctx->stage.alphaCombiner = $4 | 0x00040004u;
        }
    | TOK_MATRIX TOK_REFERENCE { ctx->stage.matrixProperty = ReferenceID(ctx, $2); }
    ;

combexpr
    : combbody scale { $$ = $1 | (static_cast<uint32_t>($2) << 24); }
    ;

scale
    : %empty { $$ = 1; }
    | TOK_DOUBLE { $$ = 2; }
    | TOK_QUAD { $$ = 4; }
    ;

combsrc
    : TOK_COMBINERSOURCE { $$ = $1; }
    | TOK_ONE '-' TOK_COMBINERSOURCE { $$ = $3 + 8; }
    ;

combbody
    : combsrc { $$ = Combiner($1, 0, 0); }
    | combsrc '*' combsrc { $$ = Combiner($1, 1, $3); }
    | combsrc '+' combsrc { $$ = Combiner($1, 2, $3); }
    | combsrc '+' '-' combsrc { $$ = Combiner($1, 3, $4); }
    | combsrc '-' combsrc { $$ = Combiner($1, 4, $3); }
    | combsrc TOK_DOT3 combsrc { $$ = Combiner($1, 6, $3); }
    | combsrc TOK_DOT3RGBA combsrc { $$ = Combiner($1, 7, $3); }
    | combsrc TOK_LERP '(' combsrc ')' combsrc { $$ = Combiner($1, 0x80 + $4, $6); }
    | combsrc '*' combsrc '+' combsrc { $$ = Combiner($1, 0xA0 + $3, $5); }
    | combsrc '*' combsrc '+' '-' combsrc { $$ = Combiner($1, 0xC0 + $3, $6); }
    | combsrc '*' combsrc '-' combsrc { $$ = Combiner($1, 0xE0 + $3, $5); }
    ;

program
    : TOK_PROGRAM TOK_STRING
        {
            ctx->programSlot = ProgramSlotFromName(Take(ctx, $2));
            ctx->program.reset(MIREL_NEW(ParserProgram, kMemShader)());
        }
      '{' subprograms '}'
        {
            const int slot = ctx->programSlot;
            if (slot == kProgramNone)
                ctx->messages->Add("Shader program had errors", ctx->line, false);
            else
            {
                static const char* const kSlotNames[kProgramTypeCount] = {"", "vp", "fp", "gp", "hp", "dp"};
                if (ctx->programSlots[slot])
                    ctx->messages->Add(Format("Shader program of type '%s' already exists", kSlotNames[slot]),
                                       ctx->line, false);
                ctx->programSlots[slot] = std::move(ctx->program);
            }
            ctx->program.reset();
            ctx->programSlot = kProgramNone;
        }
    ;

subprograms
    : %empty
    | subprograms subprogram
    ;

subprogram
    : TOK_SUBPROGRAM TOK_STRING '{' { BeginSubProgram(ctx, $2); } sub_items '}' { EndSubProgram(ctx); }
    | TOK_SUBPROGRAM '{' { BeginSubProgram(ctx, nullptr); } sub_items '}' { EndSubProgram(ctx); }
    ;

sub_items
    : %empty
    | sub_items sub_item
    ;

sub_item
    : TOK_STRING { ctx->subProgram->text = Take(ctx, $1); }
    | TOK_BIND TOK_STRING TOK_CHANNELTARGET
        {
            const int source = ShaderChannelFromName(Take(ctx, $2).c_str());
            ctx->subProgram->channels.AddBinding(source, $3, false, *ctx->messages);
        }
    | TOK_KEYWORDS '{' { ctx->subProgram->keywords.Reset(); } keyword_names '}'
    | TOK_FLOAT TOK_NUMBER TOK_REFERENCE { AddVectorParam(ctx, $2, $3, 1); }
    | TOK_VECTOR TOK_NUMBER TOK_REFERENCE { AddVectorParam(ctx, $2, $3, 4); }
    | TOK_VECTOR TOK_NUMBER TOK_REFERENCE TOK_NUMBER { AddVectorParam(ctx, $2, $3, TruncateToInt($4)); }
    | TOK_MATRIX TOK_NUMBER TOK_REFERENCE { AddMatrixParam(ctx, $2, $3, 4); }
    | TOK_MATRIX TOK_NUMBER TOK_REFERENCE TOK_NUMBER { AddMatrixParam(ctx, $2, $3, TruncateToInt($4)); }
    | TOK_SETTEXTURE TOK_NUMBER TOK_REFERENCE TOK_TEXDIMENSION TOK_NUMBER
        {
            AddTextureParam(ctx, TruncateToInt($2), $3, $4, TruncateToInt($5));
        }
    | TOK_SETTEXTURE TOK_NUMBER TOK_REFERENCE TOK_TEXDIMENSION
        {
            const int unit = TruncateToInt($2);
            AddTextureParam(ctx, unit, $3, $4, unit);
        }
    | TOK_SETTEXTURE TOK_REFERENCE TOK_TEXDIMENSION
        {
            const int unit = static_cast<int>(ctx->subProgram->textureParams.size());
            AddTextureParam(ctx, unit, $2, $3, unit);
        }
    | TOK_CONSTBUFFER TOK_STRING TOK_NUMBER
        {
            ParserConstantBuffer buffer;
            buffer.name = Take(ctx, $2);
            buffer.size = TruncateToInt($3);
            ctx->subProgram->constantBuffers.push_back(std::move(buffer));
            ctx->constantBuffer = static_cast<int>(ctx->subProgram->constantBuffers.size()) - 1;
        }
    | TOK_BINDCB TOK_STRING TOK_NUMBER
        {
            ParserBufferParam binding;
            binding.name = Take(ctx, $2);
            binding.index = TruncateToInt($3);
            ctx->subProgram->constantBufferBindings.push_back(binding);
        }
    | TOK_SETBUFFER TOK_NUMBER TOK_REFERENCE
        {
            ParserBufferParam buffer;
            buffer.name = Take(ctx, $3);
            buffer.index = TruncateToInt($2);
            ctx->subProgram->buffers.push_back(buffer);
        }
    ;

keyword_names
    : %empty
    | keyword_names TOK_STRING { ctx->subProgram->keywords.Enable(ShaderKeywordMap::GetOrCreate(Take(ctx, $2).c_str())); }
    ;

%%

void prismal_error(Prismal::ParseContext* ctx, void*, const char* message)
{
    Prismal::ReportParseError(*ctx, message);
}

namespace Prismal
{
int Parse(ParseContext& context)
{
    try
    {
        return prismal_parse(&context, context.scanner);
    }
    catch (const std::bad_alloc&)
    {
        ReportParseError(context, "memory exhausted");
        return 2;
    }
}
} // namespace Prismal
