using System.Collections.Generic;
using MirelEngine;

namespace MirelBench
{
    [System.Serializable]
    public class BenchNested
    {
        public int m_A = 1;
        public float m_B = 2;
    }

    // A script's worth of saved state: plain values, strings, a vector, a nested class and arrays.
    public class BenchFields : ScriptableObject
    {
        public int m_I0 = 0, m_I1 = 1, m_I2 = 2, m_I3 = 3, m_I4 = 4, m_I5 = 5, m_I6 = 6, m_I7 = 7;
        public float m_F0 = 0.5f, m_F1 = 1.5f, m_F2 = 2.5f, m_F3 = 3.5f;
        public bool m_Flag = true;
        public string m_Title = "bench title";
        public string m_Other = "another";
        public Vector3 m_Position = new Vector3(1, 2, 3);
        public BenchNested m_Nested = new BenchNested();
        public int[] m_Ints = new int[64];
        public List<float> m_Floats = new List<float>(new float[32]);
    }

    // A graph for the liveness walk: a chain of nodes, each holding an engine object.
    public class BenchNode
    {
        public BenchNode m_Next;
        public MirelEngine.Object m_Payload;
        public int m_Value;
    }

    public static class BenchGraph
    {
        public static BenchNode Chain(int count)
        {
            BenchNode head = null;
            for (int i = 0; i < count; ++i)
                head = new BenchNode { m_Next = head, m_Payload = new MirelEngine.Object(), m_Value = i };
            return head;
        }
    }
}
