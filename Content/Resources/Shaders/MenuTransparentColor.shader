// A see-through menu part (the leaderboard's backing): one unlit colour whose alpha the menu fades,
// drawn after the opaque parts and before the texts in front of it, without writing depth.
Shader "Game/Menu Transparent Color" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
        Lighting Off
        Cull Off
        ZWrite Off
        Blend SrcAlpha OneMinusSrcAlpha
        Pass {
            Color [_Color]
        }
    }
    Fallback Off
}
