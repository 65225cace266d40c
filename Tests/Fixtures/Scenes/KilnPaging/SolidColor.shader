// One unlit colour per material, drawn from both sides: what a pixel of a button or the frame shows is its
// material's _Color.
Shader "Tests/Leaderboard Solid Color" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Lighting Off
        Cull Off
        Pass {
            Color [_Color]
        }
    }
    Fallback Off
}
