using System.Collections.Generic;
using MirelEngine;

#pragma warning disable 0414, 0649

namespace MirelTests
{
    // Objects of the filter class, told apart by their ID.
    public class LivenessTarget : MirelEngine.Object
    {
        public int m_Id;
        public LivenessTarget(int id) { m_Id = id; }
    }

    public struct LivenessStruct
    {
        public MirelEngine.Object m_Object;
        public int m_Value;
    }

    public class LivenessNode
    {
        public LivenessNode m_Next;
        public MirelEngine.Object m_Payload;
    }

    public class LivenessPlain
    {
        public int m_A = 1;
        public float m_B = 2;
    }

    public class LivenessRoot : MirelEngine.Object
    {
        public MirelEngine.Object m_Direct;
        public object m_Boxed;
        public LivenessNode m_Node;
        public MirelEngine.Object[] m_Array;
        public int[] m_Ints = { 1, 2, 3 };
        public IntProbeEnum[] m_Enums = { IntProbeEnum.Five };
        public LivenessStruct[] m_Structs;
        public LivenessStruct m_Inline;
        public string m_Text = "never followed";
        public List<MirelEngine.Object> m_List;
    }

    public static class LivenessStatics
    {
        public static MirelEngine.Object s_Held;
        public static LivenessStruct s_Struct;
        public const string kConstant = "const";
    }

    public static class LivenessFixtures
    {
        // Targets 1 to 7, one behind each kind of reference; target 1 is also in the array.
        public static LivenessRoot EveryKindOfReference()
        {
            LivenessRoot root = new LivenessRoot();
            LivenessTarget first = new LivenessTarget(1);
            root.m_Direct = first;
            root.m_Boxed = new LivenessTarget(2);
            root.m_Node = new LivenessNode { m_Next = new LivenessNode { m_Payload = new LivenessTarget(3) } };
            root.m_Array = new MirelEngine.Object[] { new LivenessTarget(4), null, first };
            root.m_Structs = new LivenessStruct[] { new LivenessStruct { m_Object = new LivenessTarget(5), m_Value = 9 } };
            root.m_Inline = new LivenessStruct { m_Object = new LivenessTarget(6) };
            root.m_List = new List<MirelEngine.Object> { new LivenessTarget(7) };
            return root;
        }

        public static LivenessRoot Holding(params LivenessTarget[] targets)
        {
            LivenessRoot root = new LivenessRoot();
            root.m_Array = targets;
            return root;
        }

        public static LivenessTarget Target(int id) { return new LivenessTarget(id); }

        public static LivenessRoot Many(int count)
        {
            LivenessRoot root = new LivenessRoot();
            root.m_Array = new MirelEngine.Object[count];
            for (int i = 0; i < count; ++i)
                root.m_Array[i] = new LivenessTarget(i + 1);
            return root;
        }

        public static void SetStatics(int heldID, int structID)
        {
            LivenessStatics.s_Held = heldID == 0 ? null : new LivenessTarget(heldID);
            LivenessStatics.s_Struct.m_Object = structID == 0 ? null : new LivenessTarget(structID);
        }

        // A static of a library that the runtime loaded for the scripts, not the engine's manager.
        public static void SetLibraryStatic(int heldID)
        {
            MirelTestLibrary.LibraryStatics.s_Held = heldID == 0 ? null : new LivenessTarget(heldID);
        }
    }
}

namespace MirelTests
{
    // A behaviour that holds an asset in a field, through a static, or in a suspended coroutine.
    public class CollectorScript : MonoBehaviour
    {
        public TextAsset m_Asset;
        public Material m_Material;
        public static TextAsset s_Static;
        public static TextAsset s_ForCoroutine;
        public static int s_Disabled;

        System.Collections.IEnumerator Start()
        {
            TextAsset held = s_ForCoroutine;
            s_ForCoroutine = null;
            yield return new WaitForSeconds(1000);
            m_Asset = held;
        }

        void OnDisable()
        {
            ++s_Disabled;
        }
    }
}
