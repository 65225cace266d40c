/*
 * Prepares a small GUI world for each test and tears it down again. SetUp installs a recording
 * device, then makes the built-in shader, material and font under the instance IDs that the
 * resource manager lists for them, so lookups by those IDs find them. The factories build cameras,
 * textures and texts on top of NewObject and NewTexture2D, and the IDs of what is made gather in
 * m_Made, which TearDown walks backwards. RenderLayer empties the device's record and draws one
 * layer; DrawnVertices then reads that record back.
 */
#include "Tests/IMGUI/GUIElementTestSupport.h"

#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// A file that cannot be opened gives an empty string rather than an error, because the iterator
// over a stream that failed to open equals the end iterator at once.
std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(MIREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// The class takes part in the match because a name can occur in more than one row: SetUp asks for
// "Arial.ttf" once as a Material and once as a Font.
int BuiltinResourceID(int classID, const char* name)
{
    for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
        if (resource.classID == classID && resource.name == name)
            return resource.instanceID;
    return 0;
}

// Does not note the font in m_Made; a caller that wants TearDown to destroy it adds the ID itself,
// as SetUp does.
Font* MakeCellFont(int instanceID)
{
    Font* font = static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetFontSize(10);
    font->SetLineSpacing(10.0f);
    font->SetAscent(10.0f);
    font->SetPixelScale(1.0f);
    std::vector<CharacterInfo> records;
    // Codes 32 to 126, so 95 records; a character outside that range has no record in this font.
    for (int c = 32; c < 127; ++c)
    {
        CharacterInfo record;
        record.index = c;
        record.uv = Rectf(0, 0, 1, 1);
        // The height is negative: the cell starts at y 0 and reaches 10 units towards negative y,
        // while width gives the 8 units to the next character.
        record.vert = Rectf(0, 0, 8, -10);
        record.width = 8;
        records.push_back(record);
    }
    font->SetCharacterRects(records);
    return font;
}

void GUIElementTest::SetUp()
{
    // The object model is started once per process and shared by the tests that follow; the rest
    // of SetUp runs for each test.
    static bool started = false;
    if (!started)
    {
        started = true;
        LogCapture quiet;
        StartObjectModel();
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
    }
    // The limits are fixed after the initialisation, so that it cannot replace them. TearDown
    // initialises the caps again to drop these values.
    InitializeGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxTextureSize = 4096;
    caps.npot = kNPOTFull;
    // m_OwnedDevice owns the device; m_Device is a plain pointer to the same object for tests to
    // read, valid until TearDown.
    m_OwnedDevice = std::make_unique<ViewKeepingGfxDevice>();
    m_Device = m_OwnedDevice.get();
    SetGfxDevice(m_Device);
    Prismal::InitializeShaderGlobals();
    TextMeshGenerator::Flush();
    TextMeshGenerator::ResetDefaultFont();
    GUIText::CleanupClass();
    ForgetGUITextureResources();

    // The built-in resources: the rows name instance IDs in the resource file's path; objects made
    // under those IDs are what the lookups find.
    m_Persistent = std::make_unique<PathNamePersistentManager>();
    // Must come before the lookups below: without registered rows BuiltinResourceID returns 0 and
    // the objects would not get the IDs that the rows name.
    GetBuiltinResourceManager().RegisterBuiltinResources();
    const int shaderID = BuiltinResourceID(Shader::GetClassIDStatic(), "Internal-GUITexture.shader");
    // Shader, material and font are made in this order because each later one refers to the one
    // before it.
    m_GUIShader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), shaderID, kMemShader, kCreateObjectDefault));
    m_GUIShader->SetText(ReadSource("Content/Shaders/Internal-GUITexture.shader"));
    m_Made.push_back(shaderID);
    const int materialID = BuiltinResourceID(Material::GetClassIDStatic(), "Arial.ttf");
    m_DefaultMaterial = static_cast<Material*>(Object::Produce(Material::GetClassIDStatic(), materialID, kMemShader, kCreateObjectDefault));
    m_DefaultMaterial->Reset();
    m_DefaultMaterial->SetShader(m_GUIShader);
    m_DefaultMaterial->SetName("Font Material");
    m_Made.push_back(materialID);
    const int fontID = BuiltinResourceID(Font::GetClassIDStatic(), "Arial.ttf");
    m_DefaultFont = MakeCellFont(fontID);
    m_DefaultFont->SetMaterial(PPtr<Material>(m_DefaultMaterial));
    m_Made.push_back(fontID);

    SetWindow(480, 320);
    // The previous hook is kept so that TearDown can put it back.
    m_SavedHook = GetGUILayerRenderFunction();
    SetGUILayerRenderFunction(&GUILayer::RenderLayerOfCamera);
}

void GUIElementTest::TearDown()
{
    SetGUILayerRenderFunction(m_SavedHook);
    TextMeshGenerator::Flush();
    TextMeshGenerator::ResetDefaultFont();
    GUIText::CleanupClass();
    // Newest first, so the font goes before its material and the material before its shader. IDs
    // whose object a test has already destroyed are no longer found and are skipped.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        if (Object* object = FindObjectInIDMap(*it))
        {
            // Game objects carry components, so they take the high-level destruction; shaders,
            // fonts, materials and textures go singly.
            if (dynamic_cast<GameObject*>(object))
                DestroyObjectHighLevel(object, true);
            else
                DestroySingleObject(object);
        }
    m_Made.clear();
    // Instantiated materials and other leftovers of the elements.
    ForgetGUITextureResources();
    // Registry changes of destroyed elements are applied now, so tests start from an empty registry.
    GUILayer::CleanupClass();
    GUILayer::PostInitializeClass();
    GetBuiltinResourceManager().Clear();
    m_Persistent.reset();
    // The global device pointer is cleared before its owner deletes the device, so it does not
    // dangle in between.
    SetGfxDevice(nullptr);
    m_OwnedDevice.reset();
    InitializeGraphicsCaps();
}

void GUIElementTest::SetWindow(float width, float height)
{
    GetRenderManager().SetWindowRect(Rectf(0, 0, width, height));
}

// Passes ID 0 to Produce and reads the real ID back for m_Made. The Transform has to be added
// before it can be placed, and the layer is set before activation. The reference holds until
// TearDown or until the test destroys the object.
GameObject& GUIElementTest::NewObject(const char* name, const Vector3f& position, const Vector3f& scale, int layer)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    AddComponent(*gameObject, Transform::GetClassIDStatic());
    Transform* transform = gameObject->QueryComponent<Transform>();
    transform->SetPosition(position);
    transform->SetLocalScale(scale);
    gameObject->SetLayer(layer);
    gameObject->Activate();
    m_Made.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

// Bit n of the mask stands for layer n. The mask is set before the GUILayer is added.
Camera& GUIElementTest::NewGUICamera(uint32_t cullingMask)
{
    GameObject& gameObject = NewObject("GUI Camera");
    Camera* camera = static_cast<Camera*>(AddComponent(gameObject, Camera::GetClassIDStatic()));
    camera->SetCullingMask(cullingMask);
    AddComponent(gameObject, GUILayer::GetClassIDStatic());
    return *camera;
}

// The lookup result is dereferenced at once, so the camera must carry a GUILayer, as those from
// NewGUICamera do.
GUILayer& GUIElementTest::LayerOf(Camera& camera)
{
    return *static_cast<GUILayer*>(camera.GetGameObject()->QueryComponentExactClassID(GUILayer::GetClassIDStatic()));
}

GUITexture& GUIElementTest::NewTexture(const char* name, const Vector3f& position, const Vector3f& scale,
                                       Texture2D* texture, int layer)
{
    GameObject& gameObject = NewObject(name, position, scale, layer);
    GUITexture* element = static_cast<GUITexture*>(AddComponent(gameObject, GUITexture::GetClassIDStatic()));
    element->SetTexture(texture);
    return *element;
}

// Unlike NewTexture it takes no scale; the object gets (1, 1, 1).
GUIText& GUIElementTest::NewText(const char* name, const Vector3f& position, const char* text, int layer)
{
    GameObject& gameObject = NewObject(name, position, Vector3f(1, 1, 1), layer);
    GUIText* element = static_cast<GUIText*>(AddComponent(gameObject, GUIText::GetClassIDStatic()));
    element->SetText(text);
    return *element;
}

// The mip choice is passed twice: once to allocate the levels and once to Apply, which uploads the
// pixels.
Texture2D& GUIElementTest::NewTexture2D(int width, int height, bool mipMaps)
{
    Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->InitTexture(width, height, kTexFormatRGBA32, mipMaps ? Texture2D::kMipMapFlag : 0, 1);
    texture->Apply(mipMaps, false);
    m_Made.push_back(texture->GetInstanceID());
    return *texture;
}

// Clears the draws and view matrices of earlier renders first, so chunk 0 is the first draw of
// this call. It calls the layer directly and does not go through the render hook.
void GUIElementTest::RenderLayer(Camera& camera)
{
    m_Device->dynamicVBO.drawn.clear();
    m_Device->views.clear();
    GUILayer::RenderGUILayer(LayerOf(camera));
}

// Throws if fewer chunks were drawn. The recorded bytes are copied as they stand, so QuadVertex
// must match the drawn vertex format: three floats, a 32-bit colour and two floats, 24 bytes in
// total.
std::vector<QuadVertex> GUIElementTest::DrawnVertices(size_t chunk) const
{
    const auto& record = m_Device->dynamicVBO.drawn.at(chunk);
    std::vector<QuadVertex> vertices(record.vertexCount);
    std::memcpy(vertices.data(), record.bytes.data(), vertices.size() * sizeof(QuadVertex));
    return vertices;
}
