using System;
using System.Collections.Generic;
using MirelEngine;

#pragma warning disable 0067, 0169, 0414, 0649

namespace MirelTests
{
    public enum ByteProbeEnum : byte { Small = 1, Large = 200 }
    public enum IntProbeEnum { Five = 5, MinusSeven = -7 }
    public enum ShortProbeEnum : short { Three = 3 }

    public struct PlainProbeStruct { public int a; }
    [Serializable] public struct SerializableProbeStruct { public int a; }

    // The probes derive from ScriptableObject, where the base-class walk stops as it does at
    // MonoBehaviour; they can be made without a behaviour of the engine.

    // Which fields take part, by access, modifiers and attributes.
    public class FieldSelectionProbe : ScriptableObject
    {
        public int m_Public = 1;
        private int m_Private = 2;
        protected int m_Protected = 3;
        internal int m_Internal = 4;
        protected internal int m_ProtectedInternal = 5;
        public static int s_Static = 6;
        public const int kConst = 7;
        public readonly int m_ReadOnly = 8;
        [NonSerialized] public int m_NonSerialized = 9;
        [SerializeField] private int m_Marked = 10;
    }

    [SerializePrivateVariables]
    public class PrivateFieldsProbe : ScriptableObject
    {
        public int m_Public = 1;
        private int m_Private = 2;
        protected int m_Protected = 3;
        internal int m_Internal = 4;
        public static int s_Static = 6;
        public const int kConst = 7;
        public readonly int m_ReadOnly = 8;
        [NonSerialized] private int m_NonSerialized = 9;
    }

    // The attribute of a base class covers that class's own fields only.
    public class DerivedFromPrivateFieldsProbe : PrivateFieldsProbe
    {
        public int m_DerivedPublic = 11;
        private int m_DerivedPrivate = 12;
    }

    public class OrderBaseProbe : ScriptableObject
    {
        public int m_BaseFirst;
        public int m_BaseSecond;
    }

    public class OrderDerivedProbe : OrderBaseProbe
    {
        public int m_DerivedFirst;
    }

    // One field of every kind the walker meets, in an order that shows the alignment.
    public class FieldKindsProbe : ScriptableObject
    {
        public bool m_Bool = true;
        public int m_Int = -5;
        public byte m_Byte = 7;
        public float m_Float = 1.5f;
        public double m_Double = 2.25;
        public string m_String = "h\u00e9";
        public string m_NullString;
        public ByteProbeEnum m_ByteEnum = ByteProbeEnum.Large;
        public IntProbeEnum m_IntEnum = IntProbeEnum.MinusSeven;
        public long m_Long = 1;
        public short m_Short = 2;
        public char m_Char = 'c';
        public uint m_UInt = 3;
        public object m_Object;
        public Dictionary<int, int> m_Dictionary;
        public Action m_Delegate;
        public event Action m_Event;
        public PlainProbeStruct m_Struct;
        public SerializableProbeStruct m_SerializableStruct;
        public Vector2 m_Vector2 = new Vector2(1, 2);
        public Vector3 m_Vector3 = new Vector3(3, 4, 5);
        public Vector4 m_Vector4 = new Vector4(6, 7, 8, 9);
        public Quaternion m_Quaternion = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
        public Rect m_Rect = new Rect(1, 2, 3, 4);
        public Matrix4x4 m_Matrix;
        public Bounds m_Bounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6));
        public Color m_Color = new Color(0.25f, 0.5f, 0.75f, 1);
        public Color32 m_Color32 = new Color32(1, 2, 3, 4);
        public LayerMask m_LayerMask = 0x30;
        public int m_Last = 99;

        public FieldKindsProbe()
        {
            for (int i = 0; i < 16; ++i)
                m_Matrix[i] = i + 1; // column-major: m_Matrix[r + 4c] = r + 4c + 1
        }
    }

    public class UnsupportedEnumProbe : ScriptableObject
    {
        public int m_Before = 1;
        public ShortProbeEnum m_Short = ShortProbeEnum.Three;
        public int m_After = 2;
    }

    [Serializable]
    public class NestedProbe
    {
        public static int s_Constructed;
        public int m_Value = 41;
        public string m_Text = "nested";
        public NestedProbe m_Self; // a field of the class's own type is absent
        public NestedProbe() { ++s_Constructed; }
    }

    public class NotSerializableProbe { public int m_Value; }

    public class NestedHolderProbe : ScriptableObject
    {
        public NestedProbe m_Nested;
        public NotSerializableProbe m_NotSerializable;
        public System.Text.StringBuilder m_CoreLibrary;
        public int m_After = 5;
    }

    // A chain nine levels deep: N8 is walked up to its nested field only.
    [Serializable] public class DepthN9 { public int m_Value = 9; }
    [Serializable] public class DepthN8 { public int m_Before = 81; public DepthN9 m_Next; public int m_After = 82; public int[] m_Array = { 1 }; }
    [Serializable] public class DepthN7 { public DepthN8 m_Next; public int m_After = 7; }
    [Serializable] public class DepthN6 { public DepthN7 m_Next; public int m_After = 6; }
    [Serializable] public class DepthN5 { public DepthN6 m_Next; public int m_After = 5; }
    [Serializable] public class DepthN4 { public DepthN5 m_Next; public int m_After = 4; }
    [Serializable] public class DepthN3 { public DepthN4 m_Next; public int m_After = 3; }
    [Serializable] public class DepthN2 { public DepthN3 m_Next; public int m_After = 2; }
    [Serializable] public class DepthN1 { public DepthN2 m_Next; public int m_After = 1; }
    public class DepthProbe : ScriptableObject { public DepthN1 m_Next; public int m_After = 0; }

    // An array of nested classes held at depth 8 is absent; the fields after it stay.
    [Serializable] public class ArrayDepthN8 { public int m_Before = 1; public NestedProbe[] m_Items; public int m_After = 2; }
    [Serializable] public class ArrayDepthN7 { public ArrayDepthN8 m_Next; }
    [Serializable] public class ArrayDepthN6 { public ArrayDepthN7 m_Next; }
    [Serializable] public class ArrayDepthN5 { public ArrayDepthN6 m_Next; }
    [Serializable] public class ArrayDepthN4 { public ArrayDepthN5 m_Next; }
    [Serializable] public class ArrayDepthN3 { public ArrayDepthN4 m_Next; }
    [Serializable] public class ArrayDepthN2 { public ArrayDepthN3 m_Next; }
    [Serializable] public class ArrayDepthN1 { public ArrayDepthN2 m_Next; }
    public class ArrayDepthProbe : ScriptableObject { public ArrayDepthN1 m_Next; }

    public class ReferenceProbe : ScriptableObject
    {
        public GameObject m_GameObject;
        public MirelEngine.Object m_Object;
        public ReferenceProbe m_Script;
        public GameObject[] m_GameObjects;
        public List<MirelEngine.Object> m_ObjectList;
    }

    public class ArrayProbe : ScriptableObject
    {
        public int[] m_Ints = { 1, 2, 3 };
        public byte[] m_Bytes = { 1, 2, 3, 4, 5 };
        public bool[] m_Bools = { true, false };
        public int[] m_NullInts;
        public List<int> m_List = new List<int>(8) { 4, 5, 6 };
        public List<int> m_NullList;
        public string[] m_Strings = { "a", null, "ccc" };
        public Vector3[] m_Vectors = { new Vector3(1, 2, 3) };
        public IntProbeEnum[] m_Enums = { IntProbeEnum.Five };
        public double[] m_Doubles = { 1 };
        public long[] m_Longs = { 1 };
        public Bounds[] m_BoundsArray = new Bounds[1];
        public List<string> m_StringList = new List<string> { "x" };
        public int m_Last = 77;
    }

    public class ClassArrayProbe : ScriptableObject
    {
        public NestedProbe[] m_Array;
        public List<NestedProbe> m_List;
    }

    public class ShortEnumArrayProbe : ScriptableObject
    {
        public ShortProbeEnum[] m_Shorts = { ShortProbeEnum.Three };
        public int m_After = 3;
    }
}

namespace MirelTests
{
    public class GradientFieldsProbe : ScriptableObject
    {
        public Gradient m_Ramp;
        public Gradient[] m_Ramps;
        public int m_After = 7;
    }

    public class GUIFieldsProbe : ScriptableObject
    {
        public RectOffset m_Offset;
        public GUIStyle m_Style;
        public RectOffset[] m_Offsets;
        public List<GUIStyle> m_Styles;
        public int m_After = 5;
    }
}
