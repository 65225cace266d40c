using System;
using MirelEngine;

// A ring of the truck's last samples, one per drive step; the oldest is overwritten first.
public class TruckRecorder : MonoBehaviour
{
    public JCarPoint[] frames;   // capacity samples; sample k (0 = first ever) sits at k mod capacity
    public int capacity = 1000;
    public int total;            // samples ever recorded
    public int stored;           // samples held, at most capacity

    void Awake()
    {
        MakeRing();
    }

    void MakeRing()
    {
        if (capacity < 1)
        {
            Debug.LogError("TruckRecorder: capacity " + InvariantText.Format(capacity) + " is no ring size; using 1");
            capacity = 1;
        }
        frames = new JCarPoint[capacity];
        total = 0;
        stored = 0;
    }

    public void Record(GameObject truck, float throttle, int gear)
    {
        // A capacity changed after wake-up starts a new ring rather than indexing past the old one.
        if (frames == null || frames.Length != capacity)
            MakeRing();
        if (truck == null)
            return;
        Transform pose = truck.transform;
        Rigidbody body = truck.rigidbody;
        JCarPoint sample;
        sample.position = pose.localPosition;
        sample.rotation = pose.localRotation;
        sample.velocity = body != null ? body.velocity : Vector3.zero;
        sample.throttle = throttle;
        sample.gear = gear;
        frames[total % capacity] = sample;
        ++total;
        if (stored < capacity)
            ++stored;
    }

    public int StoredCount() { return stored; }
    public int TotalCount() { return total; }

    // Indices count samples since the first ever; only the last `stored` of them are held.
    public bool IsAvailable(int index) { return index < total && index >= total - stored; }

    public JCarPoint Get(int index)
    {
        if (!IsAvailable(index))
            throw new ArgumentException("TruckRecorder.Get: sample " + InvariantText.Format(index) + " is not held (" +
                                        InvariantText.Format(stored) + " stored of " + InvariantText.Format(total) + " recorded)");
        return frames[index % capacity];
    }
}
