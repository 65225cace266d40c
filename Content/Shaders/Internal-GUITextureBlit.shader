// Immediate-mode GUI images drawn without blending, masked by the clip texture.
Shader "Hidden/Internal-GUITextureBlit" {
    Properties {
        _MainTex ("Texture", 2D) = "white" {}
    }
    SubShader {
        Tags { "ForceSupported" = "True" "Queue" = "Overlay" }
        Lighting Off
        Cull Off
        ZWrite Off
        Fog { Mode Off }
        ZTest Always
        BindChannels {
            Bind "vertex", vertex
            Bind "color", color
            Bind "TexCoord", texcoord
        }
        Pass {
            SetTexture [_MainTex] { combine primary * texture }
            SetTexture [_GUIClipTexture] {
                Matrix [_GUIClipTextureMatrix]
                combine previous, previous * texture alpha
            }
        }
    }
    Fallback Off
}
