// Replacement shader of the camera's depth texture: opaque objects write only their depth.
Shader "Hidden/Camera-DepthTexture" {
    SubShader {
        Tags { "RenderType" = "Opaque" }
        Pass {
            Fog { Mode Off }
            ColorMask 0
        }
    }
    Fallback Off
}
