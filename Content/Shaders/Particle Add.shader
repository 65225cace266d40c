// Particles that brighten what lies behind them: the texture times the vertex colour times twice
// the tint, weighted by its alpha and added, drawn both sides without writing depth.
Shader "Particles/Additive" {
    Properties {
        _TintColor ("Tint Color", Color) = (0.5, 0.5, 0.5, 0.5)
        _MainTex ("Particle Texture", 2D) = "white" {}
    }
    SubShader {
        Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
        Blend SrcAlpha One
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
