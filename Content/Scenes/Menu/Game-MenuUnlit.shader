// Menu art drawn as painted: the main texture times "_Color", no lighting, opaque.
Shader "Game/MenuUnlit" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _Color ("Tint", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Lighting Off
        Fog { Mode Off }
        Pass {
            Color [_Color]
            SetTexture [_MainTex] { combine texture * primary }
        }
    }
    Fallback Off
}
