// Lens flare elements: additive quads of "_FlareTexture" tinted by the vertex colour, over everything.
Shader "Hidden/Internal-Flare" {
    SubShader {
        Tags { "RenderType" = "Overlay" }
        ZWrite Off
        ZTest Always
        Cull Off
        Blend One One
        ColorMask RGB
        Fog { Mode Off }
        Pass {
            BindChannels {
                Bind "vertex", vertex
                Bind "color", color
                Bind "texcoord", texcoord
            }
            SetTexture [_FlareTexture] { combine previous * texture }
        }
    }
    Fallback Off
}
