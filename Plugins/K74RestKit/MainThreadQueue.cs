using System;
using System.Collections.Generic;
using MirelEngine;

// Actions handed over from any thread, run on the main thread in the next frame's update, in the
// order they came. The queue is only locked to take a snapshot: an action may enqueue again (it
// then runs in the next frame) or wait for another thread that enqueues, without a deadlock.
// The queue stays enabled when it runs empty, so an action enqueued after a quiet frame still runs.
public class MainThreadQueue : MonoBehaviour
{
    readonly Queue<Action> actions = new Queue<Action>();

    public void Enqueue(Action action)
    {
        if (action == null)
            return;
        lock (actions)
            actions.Enqueue(action);
    }

    void Update()
    {
        Action[] batch;
        lock (actions)
        {
            if (actions.Count == 0)
                return;
            batch = actions.ToArray();
            actions.Clear();
        }
        // One failing action is logged and does not cost the ones after it.
        foreach (Action action in batch)
        {
            try
            {
                action();
            }
            catch (Exception e)
            {
                Debug.LogError("MainThreadQueue: an action failed: " + e);
            }
        }
    }
}
