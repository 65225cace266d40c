Shader "Bad" {
 SubShader { ZWrite Off }
 /* never closed