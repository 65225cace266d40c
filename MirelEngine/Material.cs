using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // A shader with the values of its properties, set and read by property name.
    public class Material : Object
    {
        const string kMainColor = "_Color";
        const string kMainTexture = "_MainTex";

        public extern Shader shader { [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Color color { get { return GetColor(kMainColor); } set { SetColor(kMainColor, value); } }
        public Texture mainTexture { get { return GetTexture(kMainTexture); } set { SetTexture(kMainTexture, value); } }
        public Vector2 mainTextureOffset { set { SetTextureOffset(kMainTexture, value); } }
        public Vector2 mainTextureScale
        {
            get { return GetTextureScale(kMainTexture); }
            set { SetTextureScale(kMainTexture, value); }
        }

        public void SetColor(string propertyName, Color color) { INTERNAL_CALL_SetColor(this, propertyName, ref color); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetColor(Material self, string propertyName, ref Color color);

        public Color GetColor(string propertyName) { Color value; GetColor(propertyName, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetColor(string propertyName, out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTexture(string propertyName, Texture texture);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Texture GetTexture(string propertyName);

        public void SetTextureOffset(string propertyName, Vector2 offset) { INTERNAL_CALL_SetTextureOffset(this, propertyName, ref offset); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTextureOffset(Material self, string propertyName, ref Vector2 offset);

        public Vector2 GetTextureScale(string propertyName)
        {
            Vector2 value;
            Internal_GetTextureScale(this, propertyName, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetTextureScale(Material mat, string propertyName, out Vector2 output);

        public void SetTextureScale(string propertyName, Vector2 scale) { INTERNAL_CALL_SetTextureScale(this, propertyName, ref scale); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTextureScale(Material self, string propertyName, ref Vector2 scale);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool HasProperty(string propertyName);

        public extern int renderQueue { [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
