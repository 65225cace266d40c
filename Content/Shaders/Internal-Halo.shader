// Light halos: additive sprites coloured per vertex, one texture coordinate each.
Shader "Hidden/Internal-Halo" {
    SubShader {
        Tags { "RenderType" = "Overlay" }
        ZWrite Off
        Cull Off
        Fog { Color (0, 0, 0, 0) }
        Blend OneMinusDstColor One
        AlphaTest Greater 0
        ColorMask RGB
        Pass {
            BindChannels {
                Bind "Vertex", vertex
                Bind "Color", color
                Bind "TexCoord", texcoord
            }
            SetTexture [_HaloFalloff] { combine primary * texture alpha, primary }
        }
    }
    Fallback Off
}
