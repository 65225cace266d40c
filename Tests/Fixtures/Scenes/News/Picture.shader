// A diffuse surface lit per pixel by the forward loop (the main directional light and the ambient in
// the base pass, one additive pass per further pixel light with the attenuation lookup), and per
// vertex by the fixed-function pass on the vertex-lit path. Light colours count twice, as the
// fixed-function pass's DOUBLE combiner counts them, so both paths agree where lighting is linear.
Shader "Test/ForwardDiffuse" {
    Properties {
        _Color ("Main Color", Color) = (1, 1, 1, 1)
        _MainTex ("Base (RGB)", 2D) = "white" {}
    }
    SubShader {
        Tags { "RenderType" = "Opaque" }
        Pass {
            Name "FORWARD"
            Tags { "LightMode" = "ForwardBase" }
            Program "vp" {
                SubProgram "gles " {
                    "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
varying vec3 normalWorld;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    normalWorld = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 glstate_lightmodel_ambient;
varying vec3 normalWorld;
void main() {
    vec3 n = normalize(normalWorld);
    float diffuse = max(dot(n, _WorldSpaceLightPos0.xyz), 0.0);
    // The device holds half the ambient, as the fixed-function pass doubles it back.
    vec3 light = glstate_lightmodel_ambient.rgb * 2.0 + _LightColor0.rgb * (diffuse * 2.0);
    gl_FragColor = vec4(_Color.rgb * light, _Color.a);
}
#endif
"
                }
            }
        }
        Pass {
            Name "FORWARD_ADD"
            Tags { "LightMode" = "ForwardAdd" }
            ZWrite Off
            Blend One One
            Fog { Color (0, 0, 0, 0) }
            Program "vp" {
                SubProgram "gles " {
                    "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform mat4 _LightMatrix0;
varying vec3 normalWorld;
varying vec3 positionWorld;
varying vec3 lightCoord;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 world = _Object2World * _glesVertex;
    normalWorld = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
    positionWorld = world.xyz;
    lightCoord = (_LightMatrix0 * world).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform sampler2D _LightTextureB0;
varying vec3 normalWorld;
varying vec3 positionWorld;
varying vec3 lightCoord;
void main() {
    vec3 n = normalize(normalWorld);
    // w is 0 for a directional light (xyz its direction), 1 for a point light (xyz its position).
    vec3 towards = normalize(_WorldSpaceLightPos0.xyz - positionWorld * _WorldSpaceLightPos0.w);
    float diffuse = max(dot(n, towards), 0.0);
    // The light matrix scales by 1/range: the lookup is indexed by squared distance over range squared.
    float atten = _WorldSpaceLightPos0.w > 0.5 ? texture2D(_LightTextureB0, vec2(dot(lightCoord, lightCoord), 0.5)).a : 1.0;
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * (diffuse * atten * 2.0), 0.0);
}
#endif
"
                }
            }
        }
        Pass {
            Tags { "LightMode" = "Vertex" }
            Material {
                Diffuse [_Color]
                Ambient [_Color]
            }
            Lighting On
            SetTexture [_MainTex] {
                ConstantColor [_Color]
                combine texture * primary DOUBLE, texture * constant
            }
        }
    }
    Fallback Off
}
