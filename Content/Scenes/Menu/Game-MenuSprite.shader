// Menu and HUD sprites (sprite-sheet cells, digits): the main texture times "_Color", alpha
// blended in the transparent queue, both sides drawn.
Shader "Game/MenuSprite" {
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
