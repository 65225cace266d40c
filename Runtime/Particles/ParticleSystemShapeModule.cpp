// The shape module: where a new particle starts and which way it flies, sampled in the emitter's
// frame from a sphere, hemisphere, cone, box or a mesh snapshot, then scaled, turned by the
// emission matrix and given the start speed's length. Runs on the system's update job; the mesh
// snapshot is taken on the main thread.
#include "Runtime/Particles/ParticleSystemModules.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const float kTwoPi = 2.0f * 3.1415927f;

inline float U(uint32_t w) { return RandomOutputToFloat(w); }

// Divides by the length only above 1e-5 and returns the zero vector below that, so a degenerate
// direction never becomes infinity or NaN. Callers must accept a zero result: in
// InitializeParticles it leaves the particle with no velocity.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// A point on the unit sphere from two outputs.
Vector3f SpherePoint(uint32_t w1, uint32_t w2)
{
    // Equal slices of z cut equal areas from a sphere, so a z drawn evenly, with an even angle
    // around it, spreads points without crowding the poles.
    const float z = 1.0f - 2.0f * U(w1);
    // The clamp keeps the square root off a negative number should z land just past 1 or -1.
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float phi = (1.0f - U(w2)) * kTwoPi;
    return Vector3f(s * std::cos(phi), s * std::sin(phi), z);
}

// Weighs three channel values by barycentric weights, clamps to 0..1 and rounds to nearest. Values
// 255, 0, 0 with weights 0.5, 0.25, 0.25 give 0.5, then 128.
uint8_t BlendChannel(float a, float b, float c, float b0, float b1, float b2)
{
    const float v = std::min(std::max((a * b0 + b * b1 + c * b2) / 255.0f, 0.0f), 1.0f);
    return uint8_t(v * 255.0f + 0.5f);
}
} // namespace

// Copies what sampling needs out of the mesh, so emission and GetBounds read only the snapshot.
// The old snapshot is dropped first, so every failing path leaves it empty instead of holding the
// previous mesh's data. A null source counts as success; the pointer is stored even when false is
// returned.
bool ShapeModule::SetMesh(const Mesh* source)
{
    vertices.clear();
    triangles.clear();
    totalArea = 0.0f;
    mesh = source;
    if (!source)
        return true;
    const size_t vertexCount = source->GetVertexCount();
    if (vertexCount == 0 || !source->HasVertexData() || !source->GetVertexData().HasChannel(kChannelVertex) ||
        source->GetSubMeshCount() == 0)
        return false;
    std::vector<Vector3f> positions(vertexCount);
    source->GetVertices(positions.data());
    std::vector<Vector3f> normals;
    if (source->GetVertexData().HasChannel(kChannelNormal))
    {
        normals.resize(vertexCount);
        source->GetNormals(normals.data());
    }
    std::vector<ColorRGBA32> colors;
    if (source->GetVertexData().HasChannel(kChannelColor))
    {
        colors.resize(vertexCount);
        source->GetColors32(colors.data());
    }
    std::vector<uint32_t> indices;
    // Only submesh 0 supplies triangles, while the vertices come from the whole mesh, so vertex
    // placement can also pick vertices that submesh 0 does not use.
    source->GetSubMeshTriangles(indices, 0);
    const bool built = BuildMeshSnapshot(source->GetName(), positions.data(), normals.empty() ? nullptr : normals.data(),
                                         colors.empty() ? nullptr : colors.data(), vertexCount, indices.data(), indices.size());
    mesh = source;
    return built;
}

// Every check runs before anything is stored, so a refused mesh leaves both arrays empty, and
// InitializeParticles then returns without moving the particles. Normals and colours may be null;
// positions must hold vertexCount entries.
bool ShapeModule::BuildMeshSnapshot(const char* meshName, const Vector3f* positions, const Vector3f* normals,
                                    const ColorRGBA32* colors, size_t vertexCount, const uint32_t* indices, size_t indexCount)
{
    vertices.clear();
    triangles.clear();
    totalArea = 0.0f;
    const std::string name = meshName ? meshName : "";
    // The triangles keep 16-bit indices: a larger mesh cannot be sampled.
    if (vertexCount > 65536)
    {
        ErrorString("Particle system shape: mesh '" + name + "' has " + std::to_string(vertexCount) +
                    " vertices, more than 65536; the shape emits from the emitter");
        return false;
    }
    // Rounds down to whole triangles: 7 indices give 6, and the leftover one is neither checked
    // nor used.
    const size_t triangleIndices = indexCount / 3 * 3;
    for (size_t i = 0; i < triangleIndices; ++i)
        if (indices[i] >= vertexCount)
        {
            // Outside data: sampling such a triangle would read past the vertices.
            ErrorString("Particle system shape: mesh '" + name + "' has index " + std::to_string(indices[i]) + " past its " +
                        std::to_string(vertexCount) + " vertices; the shape emits from the emitter");
            return false;
        }
    vertices.resize(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i)
    {
        vertices[i].position = positions[i];
        // Without normals the direction is zero, so particles from such a mesh lose their velocity
        // unless random directions replace it.
        vertices[i].normal = normals ? normals[i] : Vector3f(0.0f, 0.0f, 0.0f);
        // White is the neutral tint: the colour product in InitializeParticles returns the
        // particle's own colour for 255.
        vertices[i].color = colors ? colors[i] : ColorRGBA32(255, 255, 255, 255);
    }
    triangles.resize(triangleIndices / 3);
    for (size_t t = 0; t < triangles.size(); ++t)
    {
        ShapeTriangle& triangle = triangles[t];
        triangle.i0 = uint16_t(indices[t * 3]);
        triangle.i1 = uint16_t(indices[t * 3 + 1]);
        triangle.i2 = uint16_t(indices[t * 3 + 2]);
        const Vector3f& a = positions[triangle.i0];
        // Half the cross product's length is the triangle's area: legs of 3 and 4 at a right angle
        // give 6. The areas and their total serve as weights when a triangle is picked, so both
        // must be rebuilt together with the list.
        triangle.area = 0.5f * Magnitude(Cross(positions[triangle.i1] - a, positions[triangle.i2] - a));
        totalArea += triangle.area;
    }
    return true;
}

// Handles particles from first to the end of the buffer. Each gets a point and a direction in the
// shape's frame, which are then combined with the position and velocity already in the buffer, so
// the start speed must have been written before this runs.
void ShapeModule::InitializeParticles(const ParticleSystemSettings&, const ParticleRuntimeState& state,
                                      ParticleBuffer& particles, size_t first, float, const Matrix4x4f& emissionMatrix)
{
    if (type >= 10 || type < 0)
        return;
    // Guards the sampling below: an empty vertex list would mean a modulo by zero, and an empty
    // triangle list would wrap size() - 1 around. Vertex placement needs no triangles.
    if (type == kShapeMesh && (vertices.empty() || (meshPlacement != kPlacementVertex && triangles.empty())))
        return;
    const size_t count = particles.GetCount();
    const float a = angle / 360.0f * 2.0f * 3.1415927f;
    const float cosA = std::cos(a), sinA = std::sin(a);
    // Only the lowest bit counts. GetBounds tests the same bit, and the two must agree or the
    // bounds would describe other directions than those emitted.
    const bool randomDirections = (randomDirection & 1) != 0;
    for (size_t i = first; i < count; ++i)
    {
        Vector3f p(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 1.0f);
        // Asks for the full-sphere direction after the switch. The two flat cone shapes clear it,
        // because they draw a random direction that stays inside the cone.
        bool commonRandom = randomDirections;
        switch (type)
        {
            case kShapeSphere:
            case kShapeHemisphere:
            {
                // Separate locals fix the order of the draws; as arguments of one call they could
                // be evaluated in any order, and the same seed could then give different
                // particles.
                const uint32_t w1 = random.Get(), w2 = random.Get(), w3 = random.Get();
                Vector3f unit = SpherePoint(w1, w2);
                if (type == kShapeHemisphere)
                    unit.z = std::fabs(unit.z);
                // Volume grows with the cube of the radius, so the cube root fills the ball
                // evenly: a draw of 0.125 gives half the radius, which encloses an eighth of the
                // volume.
                p = unit * (radius * std::cbrt(U(w3)));
                d = p;
                break;
            }
            case kShapeSphereShell:
            case kShapeHemisphereShell:
            {
                const uint32_t w1 = random.Get(), w2 = random.Get();
                Vector3f unit = SpherePoint(w1, w2);
                if (type == kShapeHemisphereShell)
                    unit.z = std::fabs(unit.z);
                p = unit * radius;
                d = p;
                break;
            }
            case kShapeCone:
            case kShapeConeVolume:
            {
                const float phi = (1.0f - U(random.Get())) * kTwoPi;
                // The square root spreads points evenly over the disc, whose area grows with the
                // square of the radius: 0.25 under the root gives 0.5.
                const float r = std::sqrt(1.0f - U(random.Get()));
                const float c = std::cos(phi), s = std::sin(phi);
                p = Vector3f(r * c, r * s, 0.0f) * radius;
                // Position and direction share the same angle and r, so the particles fan out: the
                // centre flies straight along z and the rim leans by the full angle. At 30 degrees
                // the rim direction is 0.5 sideways and 0.866 forward.
                d = Vector3f(r * c * sinA, r * s * sinA, cosA);
                if (type == kShapeConeVolume)
                {
                    // The vector is shorter than 1 inside the rim, 0.866 at the centre of a 30
                    // degree cone, so it must be normalized before it is multiplied by a distance.
                    d = NormalizeOrZero(d);
                    p += d * (U(random.Get()) * length);
                }
                else if (randomDirections)
                {
                    // A second draw makes the direction independent of the start point while
                    // keeping it within the cone's angle.
                    const float phi2 = (1.0f - U(random.Get())) * kTwoPi;
                    const float r2 = std::sqrt(1.0f - U(random.Get()));
                    d = Vector3f(r2 * std::cos(phi2) * sinA, r2 * std::sin(phi2) * sinA, cosA);
                    commonRandom = false;
                }
                break;
            }
            case kShapeConeShell:
            case kShapeConeVolumeShell:
            {
                const float phi = (1.0f - U(random.Get())) * kTwoPi;
                const Vector3f rim(std::cos(phi), std::sin(phi), 0.0f);
                p = rim * radius;
                const float rimLength = Magnitude(rim);
                const Vector3f ring = rimLength > 1e-5f ? rim / rimLength : Vector3f(0.0f, 0.0f, 0.0f);
                d = Vector3f(ring.x * sinA, ring.y * sinA, cosA);
                if (type == kShapeConeVolumeShell)
                {
                    p += NormalizeOrZero(d) * (U(random.Get()) * length);
                }
                else if (randomDirections)
                {
                    const float phi2 = (1.0f - U(random.Get())) * kTwoPi;
                    const float r2 = std::sqrt(1.0f - U(random.Get()));
                    d = Vector3f(r2 * std::cos(phi2) * sinA, r2 * std::sin(phi2) * sinA, cosA);
                    commonRandom = false;
                }
                break;
            }
            case kShapeBox:
            {
                const uint32_t w1 = random.Get(), w2 = random.Get(), w3 = random.Get();
                p = Vector3f((1.0f - 2.0f * U(w1)) * boxSize.x * 0.5f, (1.0f - 2.0f * U(w2)) * boxSize.y * 0.5f,
                             (1.0f - 2.0f * U(w3)) * boxSize.z * 0.5f);
                d = Vector3f(0.0f, 0.0f, 1.0f);
                break;
            }
            case kShapeMesh:
            {
                ColorRGBA32 sample;
                if (meshPlacement == kPlacementVertex)
                {
                    const ShapeVertex& v = vertices[random.Get() % uint32_t(vertices.size())];
                    p = v.position;
                    d = v.normal;
                    sample = v.color;
                }
                else
                {
                    // Picks a triangle in proportion to its area by walking the running sum up to
                    // a random share of the total. With areas 1 and 3 and a target of 2, the sums
                    // are 1 and 4, so the second is taken. If no sum reaches the target, the last
                    // triangle stands.
                    const float target = U(random.Get()) * totalArea;
                    size_t pick = triangles.size() - 1;
                    float sum = 0.0f;
                    for (size_t t = 0; t < triangles.size(); ++t)
                    {
                        sum += triangles[t].area;
                        if (sum >= target)
                        {
                            pick = t;
                            break;
                        }
                    }
                    const ShapeTriangle& tri = triangles[pick];
                    float b0 = U(random.Get()), b1 = U(random.Get());
                    // Two free draws cover a parallelogram; folding the far half back keeps the
                    // point in the triangle. Draws of 0.7 and 0.6 become 0.3 and 0.4, leaving 0.3
                    // for b2 where it would have been -0.3.
                    if (b0 + b1 > 1.0f)
                    {
                        b0 = 1.0f - b0;
                        b1 = 1.0f - b1;
                    }
                    float b2 = 1.0f - b0 - b1;
                    if (meshPlacement == kPlacementEdge)
                    {
                        // Only the edges i0–i2 and i1–i2: the first edge is never chosen.
                        if (random.Get() & 1)
                        {
                            // Splitting the dropped weight evenly keeps the sum at 1 and moves the
                            // point onto the edge: 0.2, 0.4, 0.4 becomes 0.4, 0, 0.6.
                            b0 += b1 * 0.5f;
                            b2 += b1 * 0.5f;
                            b1 = 0.0f;
                        }
                        else
                        {
                            b1 += b0 * 0.5f;
                            b2 += b0 * 0.5f;
                            b0 = 0.0f;
                        }
                    }
                    const ShapeVertex& v0 = vertices[tri.i0];
                    const ShapeVertex& v1 = vertices[tri.i1];
                    const ShapeVertex& v2 = vertices[tri.i2];
                    p = v0.position * b0 + v1.position * b1 + v2.position * b2;
                    d = v0.normal * b0 + v1.normal * b1 + v2.normal * b2;
                    sample = ColorRGBA32(BlendChannel(v0.color.r, v1.color.r, v2.color.r, b0, b1, b2),
                                         BlendChannel(v0.color.g, v1.color.g, v2.color.g, b0, b1, b2),
                                         BlendChannel(v0.color.b, v1.color.b, v2.color.b, b0, b1, b2),
                                         BlendChannel(v0.color.a, v1.color.a, v2.color.a, b0, b1, b2));
                }
                ColorRGBA32& c = particles.color[i];
                // Adding 1 to the sample makes 255 an exact identity with a plain shift: 200 times
                // 256 shifted by 8 is 200, and a sample of 127 gives 100.
                c = ColorRGBA32(uint8_t((uint32_t(c.r) * (uint32_t(sample.r) + 1)) >> 8),
                                uint8_t((uint32_t(c.g) * (uint32_t(sample.g) + 1)) >> 8),
                                uint8_t((uint32_t(c.b) * (uint32_t(sample.b) + 1)) >> 8),
                                uint8_t((uint32_t(c.a) * (uint32_t(sample.a) + 1)) >> 8));
                break;
            }
            default:
                break;
        }
        if (commonRandom)
        {
            const uint32_t w1 = random.Get(), w2 = random.Get();
            d = SpherePoint(w1, w2);
        }
        // Sphere points and blended normals arrive with other lengths than 1; without this step
        // they would change the particle's speed.
        d = NormalizeOrZero(d);
        // The scale is applied after the direction was taken from the point, so a stretched
        // emitter moves the start points but does not bend the directions.
        p = Scale(p, state.scale);
        particles.position[i] += emissionMatrix.MultiplyVector3(p);
        // Only the length of the old velocity is kept; its direction is replaced by the shape's.
        particles.velocity[i] = emissionMatrix.MultiplyVector3(d * Magnitude(particles.velocity[i]));
        if (particles.hasAxis)
        {
            // The axis is perpendicular to both z and the direction. When the direction lies
            // within about 6 degrees of z (squared length 0.01 or less), the product is too short
            // to trust, so the start point is tried, then the y axis.
            Vector3f q = Cross(Vector3f(0.0f, 0.0f, 1.0f), d);
            if (SqrMagnitude(q) <= 0.01f)
                q = Cross(Vector3f(0.0f, 0.0f, 1.0f), p);
            if (SqrMagnitude(q) <= 0.01f)
                q = Vector3f(0.0f, 1.0f, 0.0f);
            particles.axis[i] = Normalize(q);
        }
    }
}

// Builds a box around the start points, scales it, then widens it by the range each direction
// component can take, from lo to hi, times tMin and tMax.
void ShapeModule::GetBounds(Vector3f& min, Vector3f& max, const Vector3f& worldScale, float tMin, float tMax) const
{
    const float a = angle / 360.0f * 2.0f * 3.1415927f;
    const float sinA = std::sin(a), cosA = std::cos(a);
    Vector3f boxMin(-radius, -radius, -radius), boxMax(radius, radius, radius);
    switch (type)
    {
        case kShapeHemisphere:
        case kShapeHemisphereShell:
            boxMin.z = 0.0f;
            break;
        case kShapeCone:
        case kShapeConeShell:
            boxMin.z = boxMax.z = 0.0f;
            break;
        case kShapeBox:
            boxMin = boxSize * -0.5f;
            boxMax = boxSize * 0.5f;
            break;
        case kShapeMesh:
            // The snapshot's box: the mesh itself may be gone by now.
            boxMin = boxMax = Vector3f(0.0f, 0.0f, 0.0f);
            if (!vertices.empty())
            {
                boxMin = boxMax = vertices[0].position;
                for (const ShapeVertex& v : vertices)
                {
                    boxMin = Min(boxMin, v.position);
                    boxMax = Max(boxMax, v.position);
                }
            }
            break;
        case kShapeConeVolume:
        case kShapeConeVolumeShell:
        {
            // Travel along the cone's side adds length times the sine to the reach: radius 1,
            // length 5 and 30 degrees give 3.5.
            const float r = radius + length * sinA;
            boxMin = Vector3f(-r, -r, 0.0f);
            boxMax = Vector3f(r, r, length * cosA);
            break;
        }
        default:
            break;
    }
    boxMin = Scale(boxMin, worldScale);
    boxMax = Scale(boxMax, worldScale);
    const bool cone = type == kShapeCone || type == kShapeConeShell || type == kShapeConeVolume || type == kShapeConeVolumeShell;
    Vector3f lo(-1.0f, -1.0f, -1.0f), hi(1.0f, 1.0f, 1.0f);
    if ((randomDirection & 1) != 0)
    {
        // The flat cones keep their random directions inside the cone, so the narrow range still
        // holds; the other shapes draw from the whole sphere and keep -1 to 1.
        if (type == kShapeCone || type == kShapeConeShell)
        {
            lo = Vector3f(-sinA, -sinA, 0.0f);
            hi = Vector3f(sinA, sinA, 1.0f);
        }
        tMin = std::fabs(tMin);
        tMax = std::fabs(tMax);
    }
    else if (type == kShapeHemisphere || type == kShapeHemisphereShell)
        lo.z = 0.0f;
    else if (type == kShapeBox)
        lo = hi = Vector3f(0.0f, 0.0f, 1.0f);
    else if (cone)
    {
        lo = Vector3f(-sinA, -sinA, 0.0f);
        // The upper z is 1 and not the cosine, because directions are normalized and the cone's
        // centre flies straight along z.
        hi = Vector3f(sinA, sinA, 1.0f);
    }
    for (int k = 0; k < 3; ++k)
    {
        // The bare box edge is a candidate too, so a one-way direction cannot push the lower bound
        // past the start points: with lo 1, tMax 5 and an edge at -1, the moved edge is 4 but -1
        // still counts.
        min[k] = std::min(std::min(lo[k] * tMin, hi[k] * tMin), std::min(boxMin[k] + lo[k] * tMax, boxMin[k]));
        max[k] = std::max(std::max(boxMax[k] + hi[k] * tMax, boxMax[k]), std::max(lo[k] * tMin, hi[k] * tMin));
    }
}
