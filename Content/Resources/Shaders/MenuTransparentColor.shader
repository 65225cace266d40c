// A see-through menu part (the leaderboard's backing): one unlit colour whose alpha the menu fades,
// drawn after the opaque parts and before every text (the texts in front of it among them),
// without writing depth.
Shader "Game/Menu Transparent Color" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Tags { "Queue" = "AlphaTest" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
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
