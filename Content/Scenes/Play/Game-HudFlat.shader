// Heads-up display panels and buttons: one flat colour, no texture and no lighting, so the HUD
// looks the same over any level and under any light.
Shader "Game/HudFlat" {
    Properties {
        _Color ("Colour", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Lighting Off
        Fog { Mode Off }
        Pass {
            Color [_Color]
        }
    }
    Fallback Off
}
