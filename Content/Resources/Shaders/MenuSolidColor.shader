// The menu's panel parts (medals, stars, icons, bar): one unlit colour per material, drawn from
// both sides, so a part looks the same in the menu scene and turned aside in the level scenes.
Shader "Game/Menu Solid Color" {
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
