using System;
using MirelEngine;

// Gives groups of materials their render queue on start, then removes itself.
public class RenderQueueSetter : MonoBehaviour
{
    [Serializable]
    public class QueueGroup
    {
        public Material[] materials;   // entries may be empty
        public int queue;
    }

    public QueueGroup[] groups;

    public void SortGroups() { throw Unbuilt.Member("RenderQueueSetter", "SortGroups"); }
    public int FindQueue(string name) { throw Unbuilt.Member("RenderQueueSetter", "FindQueue"); }
    public static int CompareByQueue(QueueGroup a, QueueGroup b) { throw Unbuilt.Member("RenderQueueSetter", "CompareByQueue"); }
}
