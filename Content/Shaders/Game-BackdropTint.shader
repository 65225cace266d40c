// The level's far backdrop under a colour: its texture times the main colour, unlit, drawn first
// behind everything else (the night look tints it).
Shader "Game/BackdropTint" {
    Properties {
        _Color ("Tint", Color) = (1, 1, 1, 1)
        _MainTex ("Backdrop (RGB)", 2D) = "white" {}
    }
    SubShader {
        Tags { "Queue" = "Background" "IgnoreProjector" = "True" "RenderType" = "Background" }
        Lighting Off
        ZWrite Off
        Pass {
            SetTexture [_MainTex] {
                ConstantColor [_Color]
                combine texture * constant
            }
        }
    }
    Fallback Off
}
