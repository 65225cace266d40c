// A diffuse surface lit per pixel by the main directional light and the ambient, in the light's
// shadow where its map says so: the light's term falls to 1 - the shadow strength there. Light
// colours count twice, as the fixed-function DOUBLE combiner counts them. Casters draw with a copy
// of the built-in VertexLit caster pass (the scene loads no VertexLit to take it from). The map
// is sampled as a depth texture (this device has no comparison samplers).
Shader "Test/ShadowedDiffuse" {
    Properties {
        _Color ("Main Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Tags { "RenderType" = "Opaque" }
        Pass {
            Name "FORWARD"
            Tags { "LightMode" = "ForwardBase" }
            Program "vp" {
                SubProgram "gles " {
                    Keywords { "SHADOWS_OFF" }
                    "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
varying vec3 normalWorld;
varying vec3 positionWorld;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    normalWorld = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    positionWorld = (_Object2World * _glesVertex).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 glstate_lightmodel_ambient;
varying vec3 normalWorld;
varying vec3 positionWorld;
void main() {
    vec3 n = normalize(normalWorld);
    float diffuse = max(dot(n, _WorldSpaceLightPos0.xyz), 0.0);
    float atten = 1.0;
    vec3 light = glstate_lightmodel_ambient.rgb * 2.0 + _LightColor0.rgb * (diffuse * atten * 2.0);
    gl_FragColor = vec4(_Color.rgb * light, _Color.a);
}
#endif
"
                }
                SubProgram "gles " {
                    Keywords { "SHADOWS_SCREEN" }
                    "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
varying vec3 normalWorld;
varying vec3 positionWorld;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    normalWorld = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    positionWorld = (_Object2World * _glesVertex).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 glstate_lightmodel_ambient;
uniform sampler2D _ShadowMapTexture;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 mirel_ShadowFadeCenterAndType;
varying vec3 normalWorld;
varying vec3 positionWorld;
void main() {
    vec3 n = normalize(normalWorld);
    float diffuse = max(dot(n, _WorldSpaceLightPos0.xyz), 0.0);
    vec4 coord = _World2Shadow * vec4(positionWorld, 1.0);
    // The reference depth is clamped as a comparison sampler clamps it: past the map's far plane
    // only what a caster wrote shadows the point.
    float lit = texture2D(_ShadowMapTexture, coord.xy).r < min(coord.z, 1.0) ? 0.0 : 1.0;
    float fade = clamp(length(positionWorld - mirel_ShadowFadeCenterAndType.xyz) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    float atten = mix(_LightShadowData.x, 1.0, max(lit, fade));
    vec3 light = glstate_lightmodel_ambient.rgb * 2.0 + _LightColor0.rgb * (diffuse * atten * 2.0);
    gl_FragColor = vec4(_Color.rgb * light, _Color.a);
}
#endif
"
                }
            }
        }
        Pass {
            Name "SHADOWCASTER"
            Tags { "LightMode" = "ShadowCaster" }
            Fog { Mode Off }
            ZWrite On
            ZTest LEqual
            Cull Off
            Offset 1, 1
            Program "vp" {
                SubProgram "gles " {
                    Keywords { "SHADOWS_DEPTH" }
                    "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform vec4 mirel_LightShadowBias;
void main() {
    vec4 position = glstate_matrix_mvp * _glesVertex;
    position.z += mirel_LightShadowBias.x * position.w;
    gl_Position = position;
}
#endif
#ifdef FRAGMENT
void main() {
    gl_FragColor = vec4(0.0);
}
#endif
"
                }
                SubProgram "gles " {
                    Keywords { "SHADOWS_CUBE" }
                    "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _LightPositionRange;
varying vec3 fromLight;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    fromLight = (_Object2World * _glesVertex).xyz - _LightPositionRange.xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _LightPositionRange;
varying vec3 fromLight;
void main() {
    float d = min(length(fromLight) * _LightPositionRange.w, 0.999);
    vec4 bytes = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * d);
    gl_FragColor = bytes - bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
#endif
"
                }
            }
        }
    }
    Fallback Off
}
