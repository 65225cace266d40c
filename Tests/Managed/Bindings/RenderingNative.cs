using System.Runtime.CompilerServices;
using MirelEngine;

namespace MirelTests
{
    // The host's helpers for the rendering binding tests.
    internal static partial class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Shader MakeShader(string source);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Material MakeMaterial(Shader shader, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int RawRenderQueue(Material material);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject MakeRendererObject(int materialSlots);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int MaterialSlotID(Renderer renderer, int slot);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetMeshReadable(Mesh mesh, bool readable);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int TextureColorSpace(Texture2D texture);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern uint TexturePixel(Texture2D texture, int mipLevel, int x, int y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CountObjectsOfClass(int classID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetScreen(int width, int height, bool fullscreen);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int RequestedFullscreenChange();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void InstallFakeDisplays();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EnsureRenderManager(float width, float height);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ScreenToWorldPoint(Camera camera, ref Vector3 point, out Vector3 result);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Font MakeStaticFont(string characters);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Font MakeDynamicFont(int fontSize);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern TextMesh MakeTextMeshObject();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int TextMeshVertexCount(TextMesh textMesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int RequestedDisplay();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int RequestedDisplayWidth();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int RequestedDisplayHeight();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern uint EvaluateGradient(Gradient gradient, float time);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGradientRamp(Gradient gradient);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject MakeEmitterObject(string className, bool withAnimator);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int EmitterParticleCount(ParticleEmitter emitter);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float EmitterMinSize(ParticleEmitter emitter);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float EmitterMaxSize(ParticleEmitter emitter);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool EmitterEmits(ParticleEmitter emitter);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool EmitterEnabled(ParticleEmitter emitter);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EmitterParticleVelocity(ParticleEmitter emitter, int index, out Vector3 velocity);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string SkinnedRendererState(SkinnedMeshRenderer renderer);
    }
}
