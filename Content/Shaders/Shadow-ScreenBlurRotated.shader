// The screen-space shadow blur with its kernel turned per pixel, which hides the fixed tap pattern.
Shader "Hidden/Shadow-ScreenBlurRotated" {
    Properties {
        _MainTex ("Screen shadows", 2D) = "white" {}
    }
    SubShader {
        Pass {
            ZTest Always
            Cull Off
            ZWrite Off
            Fog { Mode Off }
            Program "vp" {
                SubProgram "gles " {
                    "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _BlurOffsets0, _BlurOffsets1, _BlurOffsets2, _BlurOffsets3;
uniform vec4 _BlurOffsets4, _BlurOffsets5, _BlurOffsets6, _BlurOffsets7;
uniform vec4 mirel_ShadowBlurParams;
varying vec2 uv;
// r holds the shadow term, g the view depth over the far plane: taps at a very different depth
// (another surface) count less, so shadows do not bleed across silhouettes.
float Tap(vec2 offset, float depth, inout float weight) {
    vec4 s = texture2D(_MainTex, uv + vec2(offset.x * cos(gl_FragCoord.x + gl_FragCoord.y) - offset.y * sin(gl_FragCoord.x + gl_FragCoord.y), offset.x * sin(gl_FragCoord.x + gl_FragCoord.y) + offset.y * cos(gl_FragCoord.x + gl_FragCoord.y)));
    float w = clamp(1.0 - abs(s.g - depth) / max(mirel_ShadowBlurParams.x, 0.0001), 0.0, 1.0);
    weight += w;
    return s.r * w;
}
void main() {
    vec4 centre = texture2D(_MainTex, uv);
    float weight = 1.0;
    float shadow = centre.r;
    shadow += Tap(_BlurOffsets0.xy, centre.g, weight);
    shadow += Tap(_BlurOffsets1.xy, centre.g, weight);
    shadow += Tap(_BlurOffsets2.xy, centre.g, weight);
    shadow += Tap(_BlurOffsets3.xy, centre.g, weight);
    shadow += Tap(_BlurOffsets4.xy, centre.g, weight);
    shadow += Tap(_BlurOffsets5.xy, centre.g, weight);
    shadow += Tap(_BlurOffsets6.xy, centre.g, weight);
    shadow += Tap(_BlurOffsets7.xy, centre.g, weight);
    gl_FragColor = vec4(shadow / weight);
}
#endif
"
                }
            }
        }
    }
    Fallback Off
}
