/*
 * Draws a prefab as a small shaded picture in two steps, joined only by the parts passed between
 * them. CollectPieceIconParts walks the transform tree from the root, builds a Placement for each
 * active game object and appends one PieceIconPart per non-empty submesh, its vertices already in
 * the prefab's space. RenderPieceIcon then projects the parts along the fixed view axes, scales
 * them to fit and fills triangles against a depth buffer. The parts hold bare pointers into the
 * `textures` list filled beside them, so that list has to outlive the rendering.
 */
#include "Tools/DataBuilder/PieceIcons.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/VertexData.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Image.h"

namespace
{
// A zero vector comes back unchanged instead of turning into NaNs; as a normal it gets the ambient
// light alone.
Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? Vector3f(v.x / length, v.y / length, v.z / length) : v;
}

// The game is seen from +x with the track running along +z: the picture looks from that side,
// raised and turned a little towards the piece's near end.
Vector3f ViewForward()
{
    return Normalized(Vector3f(-1.0f, -0.6f, 0.55f));
}
} // namespace

const Vector3f kPieceIconForward = ViewForward();
// Right is taken square to the world's up axis, so the picture stays level. Forward is about
// (-0.78, -0.47, 0.43), which gives right about (0.48, 0, 0.88): +z runs to the right of the
// picture. A view straight up or down would make this cross product zero.
const Vector3f kPieceIconRight = Normalized(Cross(Vector3f(0, 1, 0), ViewForward()));
const Vector3f kPieceIconUp = Cross(ViewForward(), Normalized(Cross(Vector3f(0, 1, 0), ViewForward())));
const Vector3f kPieceIconToLight = Normalized(Vector3f(0.5f, 1.0f, -0.3f));
const float kPieceIconAmbient = 0.35f;
const float kPieceIconMargin = 0.08f;

namespace
{
uint8_t ToByte(float value)
{
    // Clamping comes first because a colour above 1 would otherwise wrap in the byte. Rounding is
    // to the nearest: 0.5 gives 127.5, stored as 128.
    return uint8_t(std::lround(std::min(1.0f, std::max(0.0f, value)) * 255.0f));
}

// Bilinear, wrapping: texture coordinates repeat as the device's default sampler does.
void SampleTexture(const Image& texture, float u, float v, float out[4])
{
    const int width = texture.GetWidth(), height = texture.GetHeight();
    // Texel centres lie at half units, hence the 0.5. With a width of 4, u = 0 gives x = -0.5, so
    // columns -1 and 0 weigh the same, and -1 wraps to 3: the left edge blends with the right one.
    const float x = u * float(width) - 0.5f, y = v * float(height) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    auto wrap = [](long value, int range) { return int(((value % range) + range) % range); };
    const int x0 = wrap(long(fx), width), x1 = wrap(long(fx) + 1, width);
    const int y0 = wrap(long(fy), height), y1 = wrap(long(fy) + 1, height);
    const uint8_t* row0 = texture.GetRowPtr(y0);
    const uint8_t* row1 = texture.GetRowPtr(y1);
    for (int c = 0; c < 4; ++c)
    {
        const float bottom = float(row0[x0 * 4 + c]) * (1 - tx) + float(row0[x1 * 4 + c]) * tx;
        const float top = float(row1[x0 * 4 + c]) * (1 - tx) + float(row1[x1 * 4 + c]) * tx;
        out[c] = (bottom * (1 - ty) + top * ty) / 255.0f;
    }
}

struct ScreenVertex
{
    float x, y, depth;
};
} // namespace

void RenderPieceIcon(const std::vector<PieceIconPart>& parts, const PieceIconFrame& frame, int size,
                     const uint8_t background[4], Image& out)
{
    out.ReformatImage(size, size, kTexFormatRGBA32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            std::copy(background, background + 4, out.GetRowPtr(y) + x * 4);

    // Fit: the framed points' projections, centred, their larger extent across the picture less the margins.
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
    auto include = [&](const Vector3f& p) {
        const float x = Dot(p, kPieceIconRight), y = Dot(p, kPieceIconUp);
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    };
    if (frame.useBox)
    {
        for (int corner = 0; corner < 8; ++corner)
            include(Vector3f(corner & 1 ? frame.boxMax.x : frame.boxMin.x, corner & 2 ? frame.boxMax.y : frame.boxMin.y,
                             corner & 4 ? frame.boxMax.z : frame.boxMin.z));
    }
    else
    {
        // Goes by the triangles' indices and not the position list, because a part carries its
        // whole mesh's vertices and those its triangles don't use must not shrink the piece.
        for (const PieceIconPart& part : parts)
            for (uint32_t index : part.triangles)
                if (index < part.positions.size())
                    include(part.positions[index]);
    }
    // The bounds began inverted, so they are still crossed only when no point was included; the
    // picture is then left as plain background.
    if (minX > maxX)
        return;
    const float extent = std::max(maxX - minX, maxY - minY);
    // One scale serves both axes, which keeps the proportions. For size 64 and extent 2 it is 64 *
    // 0.84 / 2 = 26.88 pixels a unit: the piece covers 53.76 pixels with 5.12 left at each edge. A
    // single point has extent 0 and takes scale 1 to avoid a division by zero.
    const float scale = extent > 0 ? float(size) * (1 - 2 * kPieceIconMargin) / extent : 1.0f;
    const float centreX = (minX + maxX) / 2, centreY = (minY + maxY) / 2;
    // A parallel projection: depth doesn't alter x or y, which is why depth, normals and texture
    // coordinates can be interpolated below with plain screen-space weights.
    auto project = [&](const Vector3f& p) {
        return ScreenVertex{float(size) / 2 + (Dot(p, kPieceIconRight) - centreX) * scale,
                            float(size) / 2 + (Dot(p, kPieceIconUp) - centreY) * scale, Dot(p, kPieceIconForward)};
    };

    std::vector<float> depth(size_t(size) * size_t(size), std::numeric_limits<float>::max());
    for (const PieceIconPart& part : parts)
    {
        const size_t count = part.positions.size();
        // Normals and texture coordinates count only when there is exactly one per position, so an
        // index checked against `count` is in range for those lists too. Otherwise the face normal
        // or the plain colour is used.
        const bool smooth = part.normals.size() == count;
        const bool textured = part.texture && part.texture->GetWidth() > 0 && part.uvs.size() == count;
        for (size_t t = 0; t + 2 < part.triangles.size(); t += 3)
        {
            const uint32_t i0 = part.triangles[t], i1 = part.triangles[t + 1], i2 = part.triangles[t + 2];
            if (i0 >= count || i1 >= count || i2 >= count)
                continue;
            const ScreenVertex a = project(part.positions[i0]), b = project(part.positions[i1]), c = project(part.positions[i2]);
            // Twice the signed area, its sign depending on the winding. Zero is a collapsed
            // triangle or one seen edge-on, and would be a divisor below.
            const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (area == 0)
                continue;
            const Vector3f faceNormal = Normalized(Cross(part.positions[i1] - part.positions[i0], part.positions[i2] - part.positions[i0]));
            // Clamped to the picture because a given frame box may be smaller than the parts,
            // whose vertices then project outside it.
            const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x})))),
                      x1 = std::min(size - 1, int(std::ceil(std::max({a.x, b.x, c.x})))),
                      y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y})))),
                      y1 = std::min(size - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    // Pixel centres inside the triangle (either winding), by barycentric weights.
                    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                    // A weight is the signed area opposite one corner over the whole. Both change
                    // sign with the winding, so inside is non-negative either way. For a = (0, 0),
                    // b = (4, 0), c = (0, 4) the area is 16, and the centre (0.5, 0.5) gets 0.75,
                    // 0.125 and 0.125.
                    const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                    const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                    const float w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0)
                        continue;
                    const float z = w0 * a.depth + w1 * b.depth + w2 * c.depth;
                    float& nearest = depth[size_t(y) * size_t(size) + size_t(x)];
                    // On equal depth the earlier triangle stays, so the order of the parts decides
                    // between coinciding surfaces.
                    if (z >= nearest)
                        continue;
                    nearest = z;
                    Vector3f normal = smooth ? Normalized(part.normals[i0] * w0 + part.normals[i1] * w1 + part.normals[i2] * w2)
                                             : faceNormal;
                    // Both sides of a surface are lit as the side the camera sees.
                    if (Dot(normal, kPieceIconForward) > 0)
                        normal = normal * -1.0f;
                    const float light = kPieceIconAmbient + (1 - kPieceIconAmbient) * std::max(0.0f, Dot(normal, kPieceIconToLight));
                    float albedo[4] = {part.color[0], part.color[1], part.color[2], part.color[3]};
                    if (textured)
                    {
                        const Vector2f uv = part.uvs[i0] * w0 + part.uvs[i1] * w1 + part.uvs[i2] * w2;
                        float texel[4];
                        SampleTexture(*part.texture, uv.x * part.textureScale.x + part.textureOffset.x,
                                      uv.y * part.textureScale.y + part.textureOffset.y, texel);
                        for (int k = 0; k < 4; ++k)
                            albedo[k] *= texel[k];
                    }
                    uint8_t* pixel = out.GetRowPtr(y) + x * 4;
                    for (int k = 0; k < 3; ++k)
                        pixel[k] = ToByte(albedo[k] * light);
                    pixel[3] = 255;
                }
        }
    }
}

namespace
{
// A transform from a game object's space to the root's parent's: linear part, then translation.
struct Placement
{
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vector3f t = Vector3f(0, 0, 0);

    Vector3f Point(const Vector3f& p) const { return Vector(p) + t; }
    Vector3f Vector(const Vector3f& v) const
    {
        return Vector3f(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                        m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
    // Normals go through the cofactor matrix (the inverse transpose times the determinant), so
    // that a scale squashing a face leaves its normal square to it; they are normalised after.
    Vector3f Normal(const Vector3f& n) const
    {
        // Taking the next two rows and columns cyclically gives each cofactor its sign. For a
        // scale of (2, 1, 1) the matrix is diagonal 1, 2, 2: the normal (1, 1, 0) becomes (1, 2,
        // 0), still square to the face direction (1, -1, 0), now (2, -1, 0). A mirroring scale
        // flips the normal, which RenderPieceIcon turns to the camera anyway.
        auto cofactor = [&](int r, int c) {
            const int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
            return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
        };
        return Vector3f(cofactor(0, 0) * n.x + cofactor(0, 1) * n.y + cofactor(0, 2) * n.z,
                        cofactor(1, 0) * n.x + cofactor(1, 1) * n.y + cofactor(1, 2) * n.z,
                        cofactor(2, 0) * n.x + cofactor(2, 1) * n.y + cofactor(2, 2) * n.z);
    }
};

// Composes parent * rotation * scale, so a point is scaled first, then rotated, then placed by the
// parent. The matrix is the one for a unit quaternion; q isn't normalised here.
Placement Child(const Placement& parent, const Transform& transform)
{
    const Quaternionf& q = transform.GetLocalRotation();
    const Vector3f& s = transform.GetLocalScale();
    const float r[3][3] = {{1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y - q.z * q.w), 2 * (q.x * q.z + q.y * q.w)},
                           {2 * (q.x * q.y + q.z * q.w), 1 - 2 * (q.x * q.x + q.z * q.z), 2 * (q.y * q.z - q.x * q.w)},
                           {2 * (q.x * q.z - q.y * q.w), 2 * (q.y * q.z + q.x * q.w), 1 - 2 * (q.x * q.x + q.y * q.y)}};
    const float scale[3] = {s.x, s.y, s.z};
    Placement placed;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += parent.m[i][k] * r[k][j] * scale[j];
            placed.m[i][j] = sum;
        }
    // The local position is in the parent's space, so the parent's scale and rotation apply to it
    // but the object's own don't.
    placed.t = parent.Point(transform.GetLocalPosition());
    return placed;
}

// Null means the part is drawn in its colour alone; scale and offset are set only once the pixels
// have been read. Each call extracts its own copy, even of a texture another part uses.
const Image* ReadTexture(Material& material, std::vector<std::unique_ptr<Image>>& textures, PieceIconPart& part)
{
    const MirelPropertySheet& sheet = material.GetSavedProperties();
    auto env = sheet.m_TexEnvs.find(FastPropertyName::GetID("_MainTex"));
    if (env == sheet.m_TexEnvs.end())
        return nullptr;
    Texture2D* texture = dynamic_pptr_cast<Texture2D>(FindObjectInIDMap(env->second.m_Texture.GetInstanceID()));
    if (!texture || texture->GetImageWidth() <= 0 || texture->GetImageHeight() <= 0 || !texture->GetRawImageData())
        return nullptr;
    auto image = std::make_unique<Image>(texture->GetImageWidth(), texture->GetImageHeight(), kTexFormatRGBA32);
    if (!texture->ExtractImage(*image, false, 0))
        return nullptr;
    part.textureScale = env->second.m_Scale;
    part.textureOffset = env->second.m_Offset;
    // Held by unique_ptr, an image stays at its address when the vector grows, so the pointers in
    // earlier parts remain valid.
    textures.push_back(std::move(image));
    return textures.back().get();
}

void CollectFrom(GameObject& object, const Placement& parentPlacement, const std::function<Mesh*(int)>& meshOf,
                 std::vector<PieceIconPart>& parts, std::vector<std::unique_ptr<Image>>& textures)
{
    // Returning here skips the whole subtree: children of an inactive object aren't drawn even
    // when they are active themselves. A disabled renderer, tested below, drops only its own mesh.
    Transform* transform = object.QueryComponent<Transform>();
    if (!transform || !object.IsSelfActive())
        return;
    const Placement placement = Child(parentPlacement, *transform);
    MeshFilter* filter = object.QueryComponent<MeshFilter>();
    MeshRenderer* renderer = object.QueryComponent<MeshRenderer>();
    if (filter && renderer && renderer->GetEnabled())
    {
        const int meshID = filter->GetSharedMesh().GetInstanceID();
        Mesh* mesh = dynamic_pptr_cast<Mesh>(FindObjectInIDMap(meshID));
        if (!mesh && meshID != 0)
            mesh = meshOf(meshID);
        if (mesh && mesh->GetVertexCount() > 0)
        {
            const size_t count = mesh->GetVertexCount();
            std::vector<Vector3f> positions(count), normals;
            std::vector<Vector2f> uvs;
            mesh->GetVertices(positions.data());
            if (mesh->GetAvailableChannels() & kChannelMaskNormal)
            {
                normals.resize(count);
                mesh->GetNormals(normals.data());
            }
            if (mesh->GetAvailableChannels() & kChannelMaskTexCoord0)
            {
                uvs.resize(count);
                mesh->GetUV(0, uvs.data());
            }
            for (Vector3f& p : positions)
                p = placement.Point(p);
            for (Vector3f& n : normals)
                n = Normalized(placement.Normal(n));
            for (size_t submesh = 0; submesh < mesh->GetSubMeshCount(); ++submesh)
            {
                PieceIconPart part;
                mesh->GetSubMeshTriangles(part.triangles, submesh);
                if (part.triangles.empty())
                    continue;
                part.positions = positions;
                part.normals = normals;
                part.uvs = uvs;
                const int materials = renderer->GetMaterialCount();
                // With 2 materials, submesh 3 takes slot 1. Without materials the slot is -1 and
                // the part keeps its defaults, white and untextured.
                const int slot = std::min(int(submesh), materials - 1);
                if (Material* material = slot >= 0 ? dynamic_pptr_cast<Material>(FindObjectInIDMap(renderer->GetMaterialPPtr(slot))) : nullptr)
                {
                    const MirelPropertySheet& sheet = material->GetSavedProperties();
                    auto color = sheet.m_Colors.find(FastPropertyName::GetID("_Color"));
                    if (color != sheet.m_Colors.end())
                    {
                        part.color[0] = color->second.r, part.color[1] = color->second.g;
                        part.color[2] = color->second.b, part.color[3] = color->second.a;
                    }
                    part.texture = ReadTexture(*material, textures, part);
                }
                parts.push_back(std::move(part));
            }
        }
    }
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Transform* child = transform->GetChild(i))
            if (GameObject* childObject = child->GetGameObject())
                CollectFrom(*childObject, placement, meshOf, parts, textures);
}
} // namespace

bool CollectPieceIconParts(GameObject& root, const std::function<Mesh*(int instanceID)>& meshOf,
                           std::vector<PieceIconPart>& parts, std::vector<std::unique_ptr<Image>>& textures)
{
    CollectFrom(root, Placement(), meshOf, parts, textures);
    // Parts are appended and never cleared, so the result speaks for this prefab only when the
    // caller passes an empty list.
    return !parts.empty();
}
