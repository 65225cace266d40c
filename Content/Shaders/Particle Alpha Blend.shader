// Particles blended over the scene: the texture times the vertex colour times twice the tint (a
// grey tint of 0.5 leaves both unchanged), drawn both sides without writing depth.
Shader "Particles/Alpha Blended" {
    Properties {
        _TintColor ("Tint Color", Color) = (0.5, 0.5, 0.5, 0.5)
        _MainTex ("Particle Texture", 2D) = "white" {}
    }
    SubShader {
        Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
        Blend SrcAlpha OneMinusSrcAlpha
        Cull Off
        Lighting Off
        ZWrite Off
        Fog { Color (0, 0, 0, 0) }
        Pass {
            BindChannels {
                Bind "Vertex", vertex
                Bind "Color", color
                Bind "TexCoord", texcoord
            }
            SetTexture [_MainTex] {
                ConstantColor [_TintColor]
                combine constant * primary
            }
            SetTexture [_MainTex] { combine texture * previous DOUBLE }
        }
    }
    Fallback Off
}
