using System;
using System.Collections.Generic;
using MirelEngine;

// Fixes the drawing order of menu and HUD materials whose shaders alone would draw them in the
// wrong order: gives each group's materials the group's render queue when the scene starts, then
// removes itself. The queues stay on the shared materials for the rest of the run.
public class RenderQueueSetter : MonoBehaviour
{
    [Serializable]
    public class QueueGroup
    {
        public Material[] materials;   // entries may be empty
        public int queue;              // the lower, the earlier drawn
    }

    public QueueGroup[] groups;

    // A material listed in several groups ends with the last group's queue.
    void Start()
    {
        if (groups != null)
            foreach (QueueGroup group in groups)
                if (group != null && group.materials != null)
                    foreach (Material material in group.materials)
                        if (material != null)
                            material.renderQueue = group.queue;
        Destroy(this);
    }

    // By ascending queue; equal queues may change places.
    public void SortGroups()
    {
        if (groups == null)
            return;
        List<QueueGroup> sorted = new List<QueueGroup>(groups);
        sorted.Sort(CompareByQueue);
        groups = sorted.ToArray();
    }

    // The queue of the first group holding a material whose name contains `name` (ordinal); the
    // empty name matches any material; 0 when none does.
    public int FindQueue(string name)
    {
        if (groups == null)
            return 0;
        string part = name ?? "";
        foreach (QueueGroup group in groups)
            if (group != null && group.materials != null)
                foreach (Material material in group.materials)
                    if (material != null && material.name.IndexOf(part, StringComparison.Ordinal) >= 0)
                        return group.queue;
        return 0;
    }

    public static int CompareByQueue(QueueGroup a, QueueGroup b)
    {
        if (a.queue < b.queue)
            return -1;
        if (a.queue > b.queue)
            return 1;
        return 0;
    }
}
