// One unlit colour per material, drawn from both sides: a pixel of a row's background is its
// material's _Color.
Shader "Tests/Level List Solid Color" {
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
