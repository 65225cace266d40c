// Skybox drawing: a unit cube around the camera, scaled far beyond its far plane and drawn with an
// infinite-far projection, so it is never clipped and lies behind everything else. A six-pass
// shader gets one face per pass with 2D coordinates; any other the whole cube per pass with the
// cube positions as 3D coordinates (cube-map skyboxes).
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"

class Camera;
class Material;

class Skybox
{
public:
    // Does nothing for a null material.
    static void RenderSkybox(Material* material, const Camera& camera);
    // The camera's projection made to reach infinity: near plane nearClip, far plane at infinity.
    static Matrix4x4f CalculateInfiniteProjection(const Matrix4x4f& projection, float nearClip);
};

// The cube table: 6 faces x 4 vertices x (x, y, z, u, v), faces +z, -z, +x, -x, +y, -y.
extern const float kSkyboxFaces[6][4][5];
