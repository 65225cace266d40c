// Unlit and opaque: the main texture times "_Color", back faces culled, so that a face is seen
// only from the side its winding makes the front.
Shader "Test/PresentationOpaque" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _Color ("Tint", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Lighting Off
        Cull Back
        Fog { Mode Off }
        Pass {
            Color [_Color]
            SetTexture [_MainTex] { combine texture * primary }
        }
    }
    Fallback Off
}
