// The face of drawn ground: its texture as painted, no lighting, both sides (a stroke drawn
// right to left is seen from behind).
Shader "Game/GroundFace" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
    }
    SubShader {
        Lighting Off
        Fog { Mode Off }
        Cull Off
        Pass {
            SetTexture [_MainTex] { combine texture }
        }
    }
    Fallback Off
}
