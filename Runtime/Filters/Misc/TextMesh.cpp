/*
 * Keeps each text component's own mesh in step with its settings. A rebuild asks TextMeshGenerator
 * for a laid-out record, copies that record's mesh through a matrix into the component's mesh and
 * hands the result to the MeshRenderer of the same GameObject. Loading on an active object,
 * SetText, SetFont and RebuildAll rebuild; the inline setters only store a value, so a caller must
 * follow them with ApplyToMesh. The copy is needed because records are shared between requests and
 * can be collected.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Utilities/Matrix4x4.h"

namespace
{
// Lets a MeshRenderer that is added after the text still receive the text's mesh.
void HandleDidAddComponent(Object* receiver, int, MessageData&)
{
    if (TextMesh* text = dynamic_cast<TextMesh*>(receiver))
        text->SetupMeshRenderer();
}

// The MeshRenderer by exact class.
MeshRenderer* FindMeshRenderer(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.GetClassIDVirtual() == MeshRenderer::GetClassIDStatic())
            return dynamic_cast<MeshRenderer*>(&component);
    }
    return nullptr;
}
} // namespace

TextMesh::TextMesh(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_OffsetZ(0), m_Alignment(0), m_Anchor(0), m_CharacterSize(1), m_LineSpacing(1),
      m_TabSize(4), m_FontSize(0), m_FontStyle(0), m_RichText(true)
{
}

TextMesh::~TextMesh()
{
    if (m_Mesh)
        DestroySingleObject(m_Mesh);
}

void TextMesh::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnDidAddComponent, &HandleDidAddComponent, 0);
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1;
    m_LineSpacing = 1;
    m_TabSize = 4;
}

void TextMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObject();
    if (gameObject && gameObject->IsActive())
    {
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Get())
        return font;
    return TextMeshGenerator::GetDefaultFont();
}

Mesh* TextMesh::GetMesh()
{
    if (!m_Mesh)
    {
        m_Mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->Reset();
        m_Mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Mesh->SetHideFlags(13);
    }
    return m_Mesh;
}

void TextMesh::SetupMeshRenderer()
{
    GameObject* gameObject = GetGameObject();
    if (!gameObject || !gameObject->IsActive())
        return;
    if (MeshRenderer* renderer = FindMeshRenderer(*gameObject))
        renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
}

void TextMesh::SetText(const std::string& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::SetFont(PPtr<Font> font)
{
    // Comparing instance IDs settles the question without resolving either font.
    if (font.GetInstanceID() == m_Font.GetInstanceID())
        return;
    m_Font = font;
    ApplyToMesh();
}

// Works on inactive objects too, since it does not test the active state as SetupMeshRenderer
// does.
void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    const UTF16String text(m_Text.c_str());
    TextMeshGenerator& record = TextMeshGenerator::Get(text, font, m_Anchor, m_Alignment, 0.0f, m_TabSize,
                                                       m_LineSpacing, m_RichText, false, m_FontSize, m_FontStyle);
    const float w = record.GetRect().width, h = record.GetRect().height;
    // The rectangle (0, 0, -w, 2h) turns anchors into offsets: the columns give x of 0, -w/2 and
    // -w, the rows give y of 0, h/2 and h. As vertex y is negated and this offset is not, a top
    // anchor hangs the block below the origin, a middle one centres it, and a bottom one stands it
    // on the origin.
    Vector2f offset = record.GetRawTextOffset(Rectf(0, 0, -w, 2 * h));
    // Lines are already centred on x = 0 or end there; this makes the anchor refer to the block.
    if (m_Alignment == 1)
        offset.x += w * 0.5f;
    else if (m_Alignment == 2)
        offset.x += w;
    const float s = m_CharacterSize * (font ? font->GetPixelScale() : 0.1f);
    // Layout y grows downward, the object's upward: scale (s, -s, s) after moving to the anchor.
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.Get(0, 0) = s;
    matrix.Get(1, 1) = -s;
    matrix.Get(2, 2) = s;
    matrix.Get(0, 3) = s * offset.x;
    matrix.Get(1, 3) = s * offset.y;
    matrix.Get(2, 3) = m_OffsetZ;
    if (Mesh* source = record.GetMesh())
    {
        // Without a source mesh this step is skipped and the component keeps its previous
        // geometry.
        mesh->CopyTransformed(*source, matrix);
        AABB bounds;
        const AABB& sourceBounds = source->GetBounds();
        const Vector3f c = sourceBounds.GetCenter(), e = sourceBounds.GetExtent();
        // The matrix flips y, so the extents use the absolute scale; a negative extent would turn
        // the box inside out. The centre takes the full matrix, offset included.
        bounds.SetCenterAndExtent(matrix.MultiplyPoint3(c), Vector3f(std::fabs(s) * e.x, std::fabs(s) * e.y,
                                                                      std::fabs(s) * e.z));
        mesh->SetBounds(bounds);
    }
    if (GameObject* gameObject = GetGameObject())
        if (MeshRenderer* renderer = FindMeshRenderer(*gameObject))
            renderer->SetSharedMesh(PPtr<Mesh>(mesh));
}

void TextMesh::RebuildAll()
{
    // The list is gathered before the first rebuild, because a rebuild may create a Mesh object.
    std::vector<Object*> texts;
    Object::FindAllDerivedObjectPointers(TextMesh::GetClassIDStatic(), texts);
    for (Object* object : texts)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}
