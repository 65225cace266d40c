using System;
using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // Assets of the build's resources, found by path (in any letter case) and type.
    public sealed class Resources
    {
        // The first resource at the path, of any type.
        public static Object Load(string path)
        {
            return Load(path, typeof(Object));
        }

        // The first resource at the path of the type, or, for a game object stored there, its
        // first component of the type; null when nothing matches.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object Load(string path, Type systemTypeInstance);
    }
}
