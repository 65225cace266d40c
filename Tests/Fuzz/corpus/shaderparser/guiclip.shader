// Immediate-mode GUI text: the colour from "_Color", the coverage from the font texture's alpha,
// masked by the clip texture.
Shader "Hidden/Internal-GUITextureClipText" {
    Properties {
        _MainTex ("Font Texture", 2D) = "white" {}
        _Color ("Text Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Tags { "ForceSupported" = "True" "Queue" = "Overlay" }
        Lighting Off
        Blend SrcAlpha OneMinusSrcAlpha
        Cull Off
        ZWrite Off
        Fog { Mode Off }
        ZTest Always
        Pass {
            SetTexture [_MainTex] {
                ConstantColor [_Color]
                combine constant, constant * texture alpha
            }
            SetTexture [_GUIClipTexture] {
                Matrix [_GUIClipTextureMatrix]
                combine previous, previous * texture alpha
            }
        }
    }
    Fallback Off
}
