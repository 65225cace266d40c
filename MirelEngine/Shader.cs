using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // A shader asset; scripts find built-in and loaded shaders by name (old built-in names too).
    public sealed class Shader : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Shader Find(string name);
    }
}
