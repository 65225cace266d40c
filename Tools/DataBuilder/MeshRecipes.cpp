/*
 * Builds the vertex and triangle lists of simple solids from a recipe name and a list of positive
 * numbers. BuildMeshRecipe checks the numbers, then sends flat faces to AddPolygon and round
 * walls, as a stack of rings, to AddLathe; the plane writes its grid directly. A position, a
 * normal and a UV are added together for every vertex, so the three lists keep equal lengths.
 * Faces that meet at a hard edge have separate vertices, which keeps their normals apart.
 */
#include "Tools/DataBuilder/MeshRecipes.h"

#include <algorithm>
#include <cmath>

namespace
{
const float kPi = 3.14159265358979f;

// A flat convex polygon as a fan, wound counter-clockwise around its outward normal.
void AddPolygon(MeshRecipeGeometry& out, std::vector<Vector3f> points, const Vector3f& normal)
{
    // Callers may list the corners in either direction: the cross product at the first corner
    // shows the winding, and a clockwise list is turned round with point 0 kept first. The first
    // three points must exist and must not lie on one line.
    if (Dot(Cross(points[1] - points[0], points[2] - points[0]), normal) < 0.0f)
        std::reverse(points.begin() + 1, points.end());
    static const Vector2f kCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint32_t first = uint32_t(out.positions.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        out.positions.push_back(points[i]);
        out.normals.push_back(Normalize(normal));
        out.uvs.push_back(kCorners[i % 4]);
    }
    // A fan of n points gives n - 2 triangles, so a quad with first = 8 becomes 8 9 10 and 8 10
    // 11.
    for (uint32_t i = 1; i + 1 < points.size(); ++i)
        out.triangles.insert(out.triangles.end(), {first, first + i, first + i + 1});
}

// A ring of the lathe: radius, height and the profile normal (radial, vertical).
struct Ring
{
    float radius, y, normalRadial, normalY;
};

// Sweeps the rings (bottom to top) around the y axis; the seam is duplicated for the UVs.
void AddLathe(MeshRecipeGeometry& out, const std::vector<Ring>& rings, int segments)
{
    const uint32_t first = uint32_t(out.positions.size());
    // One more than the segments, because the last column repeats the first position with u = 1
    // instead of 0. Sharing that vertex would run the whole texture backwards across the last
    // segment.
    const uint32_t perRing = uint32_t(segments) + 1;
    for (size_t k = 0; k < rings.size(); ++k)
        for (int j = 0; j <= segments; ++j)
        {
            const float angle = 2.0f * kPi * float(j) / float(segments);
            const float c = std::cos(angle), s = std::sin(angle);
            const Ring& ring = rings[k];
            out.positions.push_back(Vector3f(ring.radius * c, ring.y, ring.radius * s));
            out.normals.push_back(Normalize(Vector3f(ring.normalRadial * c, ring.normalY, ring.normalRadial * s)));
            out.uvs.push_back(Vector2f(float(j) / float(segments), float(k) / float(rings.size() - 1)));
        }
    for (uint32_t k = 0; k + 1 < rings.size(); ++k)
        for (uint32_t j = 0; j < uint32_t(segments); ++j)
        {
            // With 4 segments a ring has 5 vertices, so first = 0, k = 1 and j = 2 give a = 7, b =
            // 8, d = 12 and c = 13. The triangles face outward only while the rings run from
            // bottom to top.
            const uint32_t a = first + k * perRing + j, b = a + 1, d = a + perRing, c = d + 1;
            out.triangles.insert(out.triangles.end(), {a, c, b, a, d, c});
        }
}

// The rim points run clockwise seen from above, so AddPolygon reverses them for the top cap and
// keeps them for the bottom one.
void AddCap(MeshRecipeGeometry& out, float radius, float y, int segments, bool top)
{
    std::vector<Vector3f> points;
    for (int j = 0; j < segments; ++j)
    {
        const float angle = 2.0f * kPi * float(j) / float(segments);
        points.push_back(Vector3f(radius * std::cos(angle), y, radius * std::sin(angle)));
    }
    AddPolygon(out, points, Vector3f(0, top ? 1.0f : -1.0f, 0));
}

// The caps bring rim vertices of their own, so the edge to the wall stays sharp: 8 segments give
// 18 wall and 16 cap vertices.
void AddCylinder(MeshRecipeGeometry& out, float radius, float height, int segments)
{
    AddLathe(out, {{radius, -height / 2, 1, 0}, {radius, height / 2, 1, 0}}, segments);
    AddCap(out, radius, -height / 2, segments, false);
    AddCap(out, radius, height / 2, segments, true);
}

// Rings of a half sphere around the centre height, from its pole towards the equator or back.
void AddHemisphereRings(std::vector<Ring>& rings, float radius, float centreY, int steps, bool upper)
{
    for (int i = 0; i <= steps; ++i)
    {
        const float t = float(i) / float(steps);
        // With 2 steps the lower half gives -90, -45 and 0 degrees and the upper half 0, 45 and
        // 90, so both run upward as AddLathe needs.
        const float latitude = upper ? t * kPi / 2 : -kPi / 2 + t * kPi / 2;
        rings.push_back({radius * std::cos(latitude), centreY + radius * std::sin(latitude), std::cos(latitude),
                         std::sin(latitude)});
    }
}
} // namespace

bool BuildMeshRecipe(const std::string& recipe, const std::vector<float>& p, MeshRecipeGeometry& out,
                     std::string& error)
{
    auto need = [&](size_t count) {
        if (p.size() != count)
        {
            error = "recipe " + recipe + " takes " + std::to_string(count) + " numbers";
            return false;
        }
        // The negated comparison also catches NaN, which is not greater than anything.
        for (float value : p)
            if (!(value > 0.0f) || !std::isfinite(value))
            {
                error = "recipe " + recipe + ": every number must be positive";
                return false;
            }
        return true;
    };
    auto segmentsOf = [&](float value) {
        const int segments = int(value);
        // Comparing the converted number with the original rejects fractions: 8.5 becomes 8, which
        // differs. A result of 0 tells the caller that the check failed.
        if (segments < 3 || segments > 256 || float(segments) != value)
        {
            error = "recipe " + recipe + ": segments must be a whole number from 3 to 256";
            return 0;
        }
        return segments;
    };
    // Cleared before the checks, and no shape appends anything until its checks pass, so a failed
    // call leaves the output empty.
    out = MeshRecipeGeometry();
    if (recipe == "box")
    {
        if (!need(3))
            return false;
        const Vector3f h(p[0] / 2, p[1] / 2, p[2] / 2);
        for (int axis = 0; axis < 3; ++axis)
            for (float sign : {1.0f, -1.0f})
            {
                Vector3f normal(0, 0, 0);
                normal[axis] = sign;
                // The other two axes follow in cyclic order. Sizes 2, 4, 6 give half sizes 1, 2,
                // 3, so the +x face starts at (1, -2, -3) and goes on to (1, 2, -3).
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                std::vector<Vector3f> corners;
                const float us[4] = {-1, 1, 1, -1}, vs[4] = {-1, -1, 1, 1};
                for (int i = 0; i < 4; ++i)
                {
                    Vector3f corner(0, 0, 0);
                    corner[axis] = sign * h[axis];
                    corner[u] = us[i] * h[u];
                    corner[v] = vs[i] * h[v];
                    corners.push_back(corner);
                }
                AddPolygon(out, corners, normal);
            }
        return true;
    }
    if (recipe == "ramp")
    {
        if (!need(3))
            return false;
        const float length = p[0], x = p[1] / 2, height = p[2];
        AddPolygon(out, {{-x, 0, 0}, {x, 0, 0}, {x, 0, length}, {-x, 0, length}}, Vector3f(0, -1, 0));
        // The slope climbs along (0, height, length), and (0, length, -height) is at right angles
        // to it; AddPolygon scales the normal to unit length.
        AddPolygon(out, {{-x, 0, 0}, {x, 0, 0}, {x, height, length}, {-x, height, length}},
                   Vector3f(0, length, -height));
        AddPolygon(out, {{-x, 0, length}, {x, 0, length}, {x, height, length}, {-x, height, length}},
                   Vector3f(0, 0, 1));
        AddPolygon(out, {{-x, 0, 0}, {-x, 0, length}, {-x, height, length}}, Vector3f(-1, 0, 0));
        AddPolygon(out, {{x, 0, 0}, {x, 0, length}, {x, height, length}}, Vector3f(1, 0, 0));
        return true;
    }
    if (recipe == "plane")
    {
        if (!need(2))
            return false;
        // Not checked by segmentsOf, because a flat grid already works with a single segment.
        const int segments = int(p[1]);
        if (segments < 1 || segments > 256 || float(segments) != p[1])
        {
            error = "recipe plane: segments must be a whole number from 1 to 256";
            return false;
        }
        const float size = p[0];
        for (int z = 0; z <= segments; ++z)
            for (int x = 0; x <= segments; ++x)
            {
                const float u = float(x) / float(segments), v = float(z) / float(segments);
                out.positions.push_back(Vector3f((u - 0.5f) * size, 0, (v - 0.5f) * size));
                out.normals.push_back(Vector3f(0, 1, 0));
                out.uvs.push_back(Vector2f(u, v));
            }
        const uint32_t row = uint32_t(segments) + 1;
        for (uint32_t z = 0; z < uint32_t(segments); ++z)
            for (uint32_t x = 0; x < uint32_t(segments); ++x)
            {
                const uint32_t a = z * row + x, b = a + 1, d = a + row, c = d + 1;
                out.triangles.insert(out.triangles.end(), {a, d, c, a, c, b});
            }
        return true;
    }
    if (recipe == "cylinder" || recipe == "wheel")
    {
        if (!need(3))
            return false;
        const int segments = segmentsOf(p[2]);
        if (!segments)
            return false;
        AddCylinder(out, p[0], p[1], segments);
        if (recipe == "wheel")
        {
            // A wheel turns about x: the cylinder's y axis is laid along x (a rotation, so windings hold).
            for (auto* list : {&out.positions, &out.normals})
                for (Vector3f& v : *list)
                    v = Vector3f(v.y, -v.x, v.z);
        }
        return true;
    }
    if (recipe == "sphere" || recipe == "capsule")
    {
        if (!need(recipe == "sphere" ? 2 : 3))
            return false;
        const int segments = segmentsOf(p.back());
        if (!segments)
            return false;
        const float radius = p[0];
        // The capsule's height includes both round ends: radius 1 and height 4 put the half-sphere
        // centres at -1 and 1. A height below two radii gives 0, and the result is a plain sphere.
        const float half = recipe == "sphere" ? 0.0f : std::max(p[1] / 2 - radius, 0.0f);
        std::vector<Ring> rings;
        // From pole to equator is a quarter turn, so it gets a quarter of the segments: 16 give 4
        // steps, while 3 to 11 give the minimum of 2.
        const int steps = std::max(segments / 4, 2);
        AddHemisphereRings(rings, radius, -half, steps, false);
        std::vector<Ring> upper;
        AddHemisphereRings(upper, radius, half, steps, true);
        // The equator rings of both halves meet: one of them is enough for a sphere.
        rings.insert(rings.end(), upper.begin() + (half == 0.0f ? 1 : 0), upper.end());
        AddLathe(out, rings, segments);
        return true;
    }
    error = "unknown recipe '" + recipe + "' (box, ramp, wheel, plane, sphere, capsule, cylinder)";
    return false;
}
