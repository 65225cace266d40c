// Immediate-mode GUI backgrounds, cursor and selection: alpha-blended, masked by the clip texture
// whose coordinates come from the GUI's clip matrix.
Shader "Hidden/Internal-GUITextureClip" {
    Properties {
        _MainTex ("Texture", 2D) = "white" {}
    }
    SubShader {
        Tags { "ForceSupported" = "True" "Queue" = "Overlay" }
        Lighting Off
        Blend SrcAlpha OneMinusSrcAlpha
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
