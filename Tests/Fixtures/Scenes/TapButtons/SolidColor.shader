// One unlit colour per material: what a pixel of a button shows is its material's _Color.
Shader "Tests/Solid Color" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Lighting Off
        Pass {
            Color [_Color]
        }
    }
    Fallback Off
}
