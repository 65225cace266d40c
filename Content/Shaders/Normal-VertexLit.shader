// Per-vertex lit texture: the fixed-function lighting model with a main colour and specular.
Shader "VertexLit" {
    Properties {
        _Color ("Main Color", Color) = (1, 1, 1, 1)
        _SpecColor ("Spec Color", Color) = (1, 1, 1, 1)
        _Emission ("Emissive Color", Color) = (0, 0, 0, 0)
        _Shininess ("Shininess", Range (0.01, 1)) = 0.7
        _MainTex ("Base (RGB)", 2D) = "white" {}
    }
    SubShader {
        Tags { "RenderType" = "Opaque" }
        LOD 100
        Pass {
            Tags { "LightMode" = "Vertex" }
            Material {
                Diffuse [_Color]
                Ambient [_Color]
                Shininess [_Shininess]
                Specular [_SpecColor]
                Emission [_Emission]
            }
            Lighting On
            SeparateSpecular On
            SetTexture [_MainTex] {
                ConstantColor [_Color]
                combine texture * primary DOUBLE, texture * constant
            }
        }
        Pass {
            Tags { "LightMode" = "VertexLM" }
            BindChannels {
                Bind "Vertex", vertex
                Bind "normal", normal
                Bind "texcoord1", texcoord0
                Bind "texcoord", texcoord1
            }
            SetTexture [mirel_Lightmap] {
                matrix [mirel_LightmapMatrix]
                ConstantColor [_Color]
                combine texture * constant
            }
            SetTexture [_MainTex] { combine texture * previous DOUBLE, texture * primary }
        }
        // Casters of every shader that falls back here: depth into a light's map (with the light's
        // bias pushing the caster away from the surfaces it shades), or, for a point light's cube,
        // the distance to the light over its range packed into the four colour bytes.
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
        // Screen-space shadows of the main directional light: the shadow term in red, the view
        // depth over the far plane in green (the blur keeps surfaces apart by it).
        Pass {
            Name "SHADOWCOLLECTOR"
            Tags { "LightMode" = "ShadowCollector" }
            Fog { Mode Off }
            ZWrite On
            ZTest LEqual
            Program "vp" {
                SubProgram "gles " {
                    "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 _Object2World;
uniform mat4 _World2Shadow;
uniform vec4 _ProjectionParams;
varying vec4 shadowCoord;
varying float viewDepth;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    shadowCoord = _World2Shadow * (_Object2World * _glesVertex);
    viewDepth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _ShadowMapTexture;
uniform vec4 _LightShadowData;
varying vec4 shadowCoord;
varying float viewDepth;
void main() {
    float stored = texture2D(_ShadowMapTexture, shadowCoord.xy).r;
    float lit = stored < min(shadowCoord.z, 1.0) ? _LightShadowData.x : 1.0;
    gl_FragColor = vec4(lit, viewDepth, 1.0, 1.0);
}
#endif
"
                }
            }
        }
    }
    Fallback Off
}
