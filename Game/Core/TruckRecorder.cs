using MirelEngine;

// A ring of the truck's last samples, one per drive step.
public class TruckRecorder : MonoBehaviour
{
    public JCarPoint[] frames;
    public int capacity = 1000;
    public int total;    // samples ever recorded
    public int stored;   // samples held, at most capacity

    public void Record(GameObject truck, float throttle, int gear) { throw Unbuilt.Member("TruckRecorder", "Record"); }
    public int StoredCount() { throw Unbuilt.Member("TruckRecorder", "StoredCount"); }
    public int TotalCount() { throw Unbuilt.Member("TruckRecorder", "TotalCount"); }
    public bool IsAvailable(int index) { throw Unbuilt.Member("TruckRecorder", "IsAvailable"); }
    public JCarPoint Get(int index) { throw Unbuilt.Member("TruckRecorder", "Get"); }
}
