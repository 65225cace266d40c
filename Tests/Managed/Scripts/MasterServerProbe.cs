using MirelEngine;

namespace MirelTests
{
    // Logs the master-server messages the engine sends to every active game object.
    public class MasterServerProbe : MonoBehaviour
    {
        void OnMasterServerEvent(int code) { EventLog.Add("event " + code); }
        void OnFailedToConnectToMasterServer(int code) { EventLog.Add("failed " + code); }
        void OnDisconnectedFromMasterServer(int code) { EventLog.Add("disconnected " + code); }
    }
}
