Shader "Fuzz/Programs" {
Properties { [HideInInspector] _V ("v", Float) = (1,2,3) _R ("r", Range(0,1)) = 0.5 _C ("c", Cube) = "" { TexGen CubeNormal } }
Category { Tags { "Queue" = "Transparent" } Blend One One, Zero One BlendOp Add, Min
SubShader { LOD 100 GrabPass { Name "g" "_Grab" } UsePass "Diffuse/BASE"
Pass { ZTest Always AlphaTest Greater [_Cut] ColorMask RA Offset -1, -1 ColorMaterial Emission
Fog { Mode Linear Range 1, 10 Density [_D] Color (1,1,1) }
Program "vp" { SubProgram "gles " { Keywords { "POINT" } Bind "vertex" Vertex Matrix 0 [_M] Vector 4 [_V] 3
ConstBuffer "cb" 16 Float 0 [_F] BindCB "cb" 0 SetBuffer 1 [_B] "text" } SubProgram { SetTexture [_T] 2D "x" } }
SetTexture [_T] { combine texture * previous + constant Double, texture alpha lerp (previous) one - primary }
} } }
/* nested /* comment */ */
#line 7
#warning done
Fallback Off }
