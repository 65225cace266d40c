// The level's far backdrop: its texture as it is, unlit, drawn first behind everything else.
Shader "Game/Backdrop" {
    Properties {
        _Color ("Main Color", Color) = (1, 1, 1, 1)
        _MainTex ("Backdrop (RGB)", 2D) = "white" {}
    }
    SubShader {
        Tags { "Queue" = "Background" "IgnoreProjector" = "True" "RenderType" = "Background" }
        Lighting Off
        ZWrite Off
        Pass {
            SetTexture [_MainTex] { combine texture }
        }
    }
    Fallback Off
}
