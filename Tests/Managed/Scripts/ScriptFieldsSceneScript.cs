using System;
using System.Collections.Generic;
using MirelEngine;

#pragma warning disable 0649

namespace MirelTests
{
    public enum SceneDifficulty { Easy = 1, Normal = 2, Hard = 3 }

    [Serializable]
    public class ScenePassenger
    {
        public string m_Name;
        public int m_Seat;
    }

    // The script of the ScriptFields test scene: one field of each kind a scene description sets.
    public class ScriptFieldsSceneScript : MonoBehaviour
    {
        public int m_Lives;
        public float m_Speed;
        public string m_Title;
        public SceneDifficulty m_Difficulty;
        public int[] m_Checkpoints;
        public List<string> m_Tags;
        public GameObject m_Target;
        public ScenePassenger m_Driver;
        public List<ScenePassenger> m_Passengers;
        public Vector3 m_Start;
        public bool m_Flag;
        [SerializeField] private Color m_Tint;
        public RectOffset m_Margin;
        public int m_Untouched = 17;
        [NonSerialized] public int m_RuntimeOnly;

        // The values as the script itself sees them, for the checks of the host.
        public string Describe()
        {
            string passengers = "";
            foreach (ScenePassenger passenger in m_Passengers)
                passengers += passenger.m_Name + "@" + passenger.m_Seat + ";";
            return string.Format("{0}|{1}|{2}|{3}|{4}|{5}|{6}|{7}@{8}|{9}|{10},{11},{12}|{13}|{14}|{15}",
                m_Lives, m_Speed, m_Title, m_Difficulty, string.Join(",", Array.ConvertAll(m_Checkpoints, c => c.ToString())),
                string.Join(",", m_Tags.ToArray()), m_Target == null ? "none" : "target", m_Driver.m_Name, m_Driver.m_Seat,
                passengers, m_Start.x, m_Start.y, m_Start.z, m_Flag, m_Tint.g, m_Untouched);
        }
    }
}
