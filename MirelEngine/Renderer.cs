using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // What draws a game object: its enabled flag, its material slots and its world bounds.
    // Reading material or materials gives the renderer's own copies, made on first use.
    public class Renderer : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Material sharedMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Material[] materials
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public Bounds bounds
        {
            get { Bounds value; get_bounds(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void get_bounds(out Bounds value);
    }
}
