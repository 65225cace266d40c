// One unlit colour, alpha blended in the transparent queue, drawn from both sides: the overlay,
// the pointer and the cards fade by their material's alpha and draw back to front.
Shader "Tests/Tutorial Blended Color" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
        Lighting Off
        Cull Off
        ZWrite Off
        Fog { Mode Off }
        Blend SrcAlpha OneMinusSrcAlpha
        Pass {
            Color [_Color]
        }
    }
    Fallback Off
}
