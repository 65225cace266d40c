// Pictures of pieces for the editor's palette, drawn at build time: a prefab's meshes (placed by
// their transforms within the prefab) in their materials' main colour and main texture, seen from
// a fixed three-quarter view fitted to the piece, lit by one fixed light. A plain rasteriser with
// a depth buffer: no threads, no estimate instructions, so every machine draws the same pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

class GameObject;
class Image;
class Mesh;

// One mesh of the piece in the prefab's space, with what its material gives it.
struct PieceIconPart
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals; // one per position, or empty: the faces' own
    std::vector<Vector2f> uvs;     // one per position, or empty: no texture is sampled
    std::vector<uint32_t> triangles;
    float color[4] = {1, 1, 1, 1}; // the material's "_Color"
    // The material's "_MainTex" as RGBA32 rows (bottom row first), with its scale and offset; null for none.
    const Image* texture = nullptr;
    Vector2f textureScale = Vector2f(1, 1);
    Vector2f textureOffset = Vector2f(0, 0);
};

// The view. The camera looks along kPieceIconForward (in front of the piece, above it and to its
// side); picture x runs along kPieceIconRight, picture y along kPieceIconUp (rows bottom first).
// The light comes from kPieceIconToLight. A surface of albedo a and unit normal n (turned to face
// the camera) is drawn a * (kPieceIconAmbient + (1 - kPieceIconAmbient) * max(0, n . toLight)).
extern const Vector3f kPieceIconForward;
extern const Vector3f kPieceIconRight;
extern const Vector3f kPieceIconUp;
extern const Vector3f kPieceIconToLight;
extern const float kPieceIconAmbient;
// The fitted piece spans the picture's side less this fraction of it at each edge, centred.
extern const float kPieceIconMargin;

// The part of the piece the view is fitted to: the projections of every vertex, or of a box's
// eight corners when one is given.
struct PieceIconFrame
{
    bool useBox = false;
    Vector3f boxMin, boxMax;
};

// Draws the parts into an RGBA32 image of size x size over the background colour.
void RenderPieceIcon(const std::vector<PieceIconPart>& parts, const PieceIconFrame& frame, int size,
                     const uint8_t background[4], Image& out);

// The parts of a prefab: every active game object's mesh (its MeshFilter's, drawn by an enabled
// MeshRenderer; submesh i in material i, the last material for the rest), placed by the
// transforms from the root down (the root's own included). A mesh reference that names no loaded
// object is asked of `meshOf` (an object of another file; null: none). The materials' textures
// are read into `textures`, which the parts point into. False when no mesh is found.
bool CollectPieceIconParts(GameObject& root, const std::function<Mesh*(int instanceID)>& meshOf,
                           std::vector<PieceIconPart>& parts, std::vector<std::unique_ptr<Image>>& textures);
