// Unlit and blended in the transparent queue: the main texture times "_Color", alpha blended,
// drawn after the opaque geometry in the order of the materials' render queues.
Shader "Test/PresentationBlended" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _Color ("Tint", Color) = (1, 1, 1, 1)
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
            SetTexture [_MainTex] { combine texture * primary }
        }
    }
    Fallback Off
}
