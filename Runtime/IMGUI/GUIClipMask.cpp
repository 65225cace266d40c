/*
 * Clips GUI drawing by a small mask texture whose lookup matrix follows the current clip rect. The
 * getters make each material on first need and bind the mask on the way; SetGUIClipTextureMatrix
 * records the rect and writes its matrix into the device's built-in parameters. The draw helpers
 * at the end consult the recorded empty flag before they touch a material. All state is file-wide:
 * the instance IDs of the mask and materials, and the last clip set.
 */
#include "Runtime/IMGUI/GUIClipMask.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Runtime/Textures/Assets/Texture2D.h"

#include <cmath>
#include <cstring>

namespace
{
enum { kMaskSize = 16, kHiddenAndDontSave = 13, kEyeLinearTexGen = 3 };

// Instance IDs rather than pointers, looked up at each use; when the lookup finds no object, it is
// made again. 0 means none made yet.
int g_MaskID = 0;
int g_BlitMaterialID = 0;
int g_BlendMaterialID = 0;
int g_TextMaterialID = 0;
Rectf g_ClipRect(0, 0, 1, 1);
bool g_ClipEmpty = false;

void FillMask(Texture2D*, uint8_t* texel, int x, int y, int, int)
{
    *texel = GUIClipMaskTexel(x, y);
}

// Binds the mask as the global clip texture; the mask's coordinates are generated from the
// eye-space position, which the GUI keeps equal to its clip-space position.
void BindGlobalMask(Texture2D& mask)
{
    // Without the global property sheet nothing is bound; a later InitializeGUIClipTexture tries
    // again.
    if (!Prismal::GlobalProperties)
        return;
    static const int maskName = FastPropertyName::GetID("_GUIClipTexture");
    static const int matrixName = FastPropertyName::GetID("_GUIClipTextureMatrix");
    Prismal::TexEnv* env = Prismal::GlobalProperties->FindTexEnv(maskName);
    if (!env)
        env = Prismal::GlobalProperties->CreateTextureProperty(maskName, 2, -1, kEyeLinearTexGen, matrixName);
    // Set on an existing entry too, which may have been created without this generation mode.
    env->SetTexGen(kEyeLinearTexGen);
    Prismal::TextureDescription description;
    mask.Describe(description);
    Prismal::GlobalProperties->SetTexture(maskName, &description);
}

// Returns the material behind materialID, or makes it and stores its ID there. A missing shader
// stores nothing, so the next call looks for it again.
Material* MaterialFromShader(int& materialID, const char* shaderName)
{
    if (Material* material = PPtr<Material>(materialID).Get())
        return material;
    // The GUI shaders sample the mask, so it is bound before a material made from one is handed
    // out.
    InitializeGUIClipTexture();
    Shader* shader = dynamic_pptr_cast<Shader>(GetBuiltinResourceManager().GetResource(Shader::GetClassIDStatic(), shaderName));
    if (!shader)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kHiddenAndDontSave);
    materialID = material ? material->GetInstanceID() : 0;
    return material;
}

int ClipMatrixIndex()
{
    // Looked up once; a negative answer is kept as well, and SetGUIClipTextureMatrix then skips
    // the upload.
    static const int index = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kMatrix, "_GUIClipTextureMatrix");
    return index;
}
} // namespace

uint8_t GUIClipMaskTexel(int x, int y)
{
    return (x > 0 && x < kMaskSize - 1 && y > 0 && y < kMaskSize - 1) ? 255 : 0;
}

// Rebinds the mask on every call, even when it already exists. If the texture cannot be built, the
// ID stays as it was and the next call tries again.
void InitializeGUIClipTexture()
{
    Texture2D* mask = PPtr<Texture2D>(g_MaskID).Get();
    if (!mask)
    {
        mask = BuildTexture(kMaskSize, kMaskSize, kTexFormatAlpha8, &FillMask, false);
        if (!mask)
            return;
        mask->SetHideFlags(kHiddenAndDontSave);
        mask->SetFilterMode(0);
        mask->SetWrapMode(1);
        g_MaskID = mask->GetInstanceID();
    }
    BindGlobalMask(*mask);
}

Texture2D* GetGUIClipTexture()
{
    return PPtr<Texture2D>(g_MaskID).Get();
}

Material* GetGUIBlitMaterial()
{
    return MaterialFromShader(g_BlitMaterialID, "Internal-GUITextureBlit.shader");
}

Material* GetGUIBlendMaterial()
{
    return MaterialFromShader(g_BlendMaterialID, "Internal-GUITextureClip.shader");
}

Material* GetGUITextMaterial()
{
    return MaterialFromShader(g_TextMaterialID, "Internal-GUITextureClipText.shader");
}

void ForgetGUIClipMaskResources()
{
    g_MaskID = g_BlitMaterialID = g_BlendMaterialID = g_TextMaterialID = 0;
    // The clip goes back to its starting values too, so an empty clip set earlier does not
    // suppress later draws.
    g_ClipRect = Rectf(0, 0, 1, 1);
    g_ClipEmpty = false;
}

Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& r)
{
    Matrix4x4f m;
    m.SetZero();
    m.Get(2, 3) = 1.0f;
    // Keeps w at 1, so a projective lookup divides by 1.
    m.Get(3, 3) = 1.0f;
    // 0.875 / 0 is infinite and 0.0625 - infinity * 0 is NaN, which samplers treat as they
    // please: an empty clip leaves rows 0 and 1 zero, so every point samples texel (0, 0).
    if (!(r.width > 0.0f) || !(r.height > 0.0f))
        return m;
    // The opaque block is 14 of 16 texels (0.875) and starts one texel in (0.0625). For x = 100
    // and width 200, sx is 0.004375 and the offset 0.0625 - 0.4375 = -0.375, so x = 100 gives
    // 0.0625 and x = 300 gives 0.9375, the block's two edges.
    const float sx = 0.875f / r.width, sy = 0.875f / r.height;
    m.Get(0, 0) = sx;
    m.Get(0, 3) = 0.0625f - sx * r.x;
    m.Get(1, 1) = sy;
    m.Get(1, 3) = 0.0625f - sy * r.y;
    return m;
}

bool SetGUIClipTextureMatrix(const Rectf& rect)
{
    g_ClipRect = rect;
    // Written as a negated comparison so that a NaN size counts as empty too, matching the test in
    // CalculateGUIClipTextureMatrix.
    g_ClipEmpty = !(rect.width > 0.0f) || !(rect.height > 0.0f);
    // The rect and the flag are recorded above whether or not there is a device, so the getters
    // and the return value hold without one.
    if (IsGfxDeviceValid() && ClipMatrixIndex() >= 0)
    {
        const Matrix4x4f m = CalculateGUIClipTextureMatrix(rect);
        std::memcpy(GetGfxDevice().GetBuiltinParamValues().matrices[ClipMatrixIndex()], m.GetPtr(), sizeof(float) * 16);
    }
    return !g_ClipEmpty;
}

const Rectf& GetGUIClipRect()
{
    return g_ClipRect;
}

bool IsGUIClipEmpty()
{
    return g_ClipEmpty;
}

void DrawGUITextureWithBorders(const Rectf& rect, Texture* texture, float left, float right, float top, float bottom,
                               const ColorRGBAf& color)
{
    // Tested first, so a hidden or null draw does not cause the material to be made.
    if (g_ClipEmpty || !texture)
        return;
    Material* material = GetGUIBlendMaterial();
    if (!material)
        return;
    DrawGUITexture(rect, texture, Rectf(0, 0, 1, 1), int(left), int(right), int(top), int(bottom), ColorRGBA32(color),
                   material);
}

void DrawGUIWhiteRect(const Rectf& rect, const ColorRGBAf& color)
{
    // Goes through the bordered draw with zero borders, so the empty-clip test covers it too.
    if (Texture2D* white = GetWhiteTexture())
        DrawGUITextureWithBorders(rect, white, 0, 0, 0, 0, color);
}
