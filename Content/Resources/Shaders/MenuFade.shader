// The full-view fade at the end of a level: one colour whose alpha covers whatever the camera drew
// before it, drawn last, over everything, without lighting or depth.
Shader "Game/Menu Fade" {
    Properties {
        _Color ("Color", Color) = (0, 0, 0, 0)
    }
    SubShader {
        Tags { "Queue" = "Overlay" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
        Lighting Off
        Cull Off
        ZTest Always
        ZWrite Off
        Fog { Mode Off }
        Blend SrcAlpha OneMinusSrcAlpha
        Pass {
            Color [_Color]
        }
    }
    Fallback Off
}
