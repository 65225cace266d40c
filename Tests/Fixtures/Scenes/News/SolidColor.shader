// One unlit colour per material, drawn from both sides: what a pixel of a panel part shows is its
// material's _Color.
Shader "Tests/Solid Color Both Sides" {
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
