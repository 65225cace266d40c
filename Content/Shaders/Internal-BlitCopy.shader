// Copies "_MainTex" onto the target unchanged (image filters and the shell's lower-resolution blit).
Shader "Hidden/BlitCopy" {
    Properties {
        _MainTex ("Texture", Any) = "white" {}
    }
    SubShader {
        Pass {
            ZTest Always
            Cull Off
            ZWrite Off
            Fog { Mode Off }
            SetTexture [_MainTex] { combine texture }
        }
    }
    Fallback Off
}
