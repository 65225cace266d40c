// The screen-space shadow steps of a directional light: the cascade values the collector pass
// reads as built-in shader parameters, and the eight-tap blur that softens the collected
// screen-space shadow texture. The forward render loop draws the collector pass and calls both.
#pragma once

#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

class RenderTexture;

// The blur kernel: eight fixed taps (x, y) scaled by the softness over the source size.
extern const float kScreenShadowBlurTaps[8][2];

// Cascade 0's matrix is "_World2Shadow", set by the caller; matrices 1..3 go to "_World2Shadow1..3",
// split distances 0..3 and 1..4 to "_LightSplitsNear" and "_LightSplitsFar", and the spheres (centre,
// squared radius) to "mirel_ShadowSplitSpheres0..3" and "mirel_ShadowSplitSqRadii".
void SetCascadedShadowShaderParams(const Matrix4x4f worldToShadow[4], const float splitDistances[5],
                                   const Vector4f splitSpheres[4]);

// The area factor of the blur: viewport area over 640 x 480, clamped to 1..2.
float CalculateScreenShadowBlurScale(int viewportWidth, int viewportHeight);

// Blurs the pooled screen-space shadow texture (consumed: it goes back to the pool) into a new
// pooled texture of the screen size, which the caller releases. Without either blur shader the
// source itself comes back unblurred.
RenderTexture* BlurScreenShadowMap(RenderTexture* screenShadowMap, int unused, float farClip, float softness,
                                   float softnessFade);
