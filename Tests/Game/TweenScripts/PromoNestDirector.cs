using LitJson;
using MirelEngine;
using PromoNest;

// Stands in for the cross-promotion manager in the PromoNest scene: hands each native event to its
// request and clears a request after its final event.
public class PromoNestSceneReceiver : MonoBehaviour
{
    public void HandleNativeEvent(string text)
    {
        JsonData message = JsonMapper.ToObject(text);
        PromoNestBinding.IPromoNestRequest request = PromoNestBinding.GetRequestWithHash((int)message["hash"]);
        if (request != null)
            request.TriggerEvent((string)message["name"], message["data"]);
    }
}

namespace MirelTests
{
    // The script of the PromoNest scene: with its own listener, it sends an open (update 2), a
    // metadata request (update 3) and a content request (update 4) through the binding; every
    // listener call is logged with the update it came in.
    public class PromoNestDirector : MonoBehaviour, IPromoNestListener
    {
        int frame;

        void Start()
        {
            new GameObject(PromoNestBinding.ManagerName).AddComponent(typeof(PromoNestSceneReceiver));
            PromoNestBinding.SetKeysFromSettings();
            PromoNestBinding.Listener = this;
            Log("keys " + (PromoNestBinding.HasKeys ? "set" : "missing"));
        }

        void Update()
        {
            ++frame;
            if (frame == 2)
                Sent("open", PromoNestBinding.Open());
            else if (frame == 3)
                Sent("metadata", PromoNestBinding.SendRequest(1, "main_menu"));
            else if (frame == 4)
                Sent("content", PromoNestBinding.SendRequest(2, "level_end"));
        }

        void Sent(string kind, int hash)
        {
            Log("sent " + kind + " " + hash + " in update " + frame);
        }

        void Call(string text)
        {
            Log("call " + text + " in update " + frame);
        }

        static void Log(string text)
        {
            Debug.Log("PromoNest " + text);
        }

        public void OnRequestFinished(int hashCode) { Call("OnRequestFinished(" + hashCode + ")"); }
        public void OnOpenSucceeded(int hashCode) { Call("OnOpenSucceeded(" + hashCode + ")"); }
        public void OnPreloadSucceeded(int hashCode) { Call("OnPreloadSucceeded(" + hashCode + ")"); }
        public void OnOpenFailed(int hashCode, Error error) { Call("OnOpenFailed(" + hashCode + ", " + error + ")"); }
        public void OnContentWillShow(int hashCode) { Call("OnContentWillShow(" + hashCode + ")"); }
        public void OnContentShown(int hashCode) { Call("OnContentShown(" + hashCode + ")"); }
        public void OnBadgeChanged(int hashCode, string badge) { Call("OnBadgeChanged(" + hashCode + ", " + badge + ")"); }
        public void OnRewardUnlocked(int hashCode, Reward reward) { Call("OnRewardUnlocked(" + hashCode + ", " + reward + ")"); }
        public void OnWidgetClosed() { Call("OnWidgetClosed()"); }
        public void OnWidgetFailed(int hashCode, Error error) { Call("OnWidgetFailed(" + hashCode + ", " + error + ")"); }
        public void OnContentFailed(int hashCode, Error error) { Call("OnContentFailed(" + hashCode + ", " + error + ")"); }
        public void OnMetadataFailed(int hashCode, Error error) { Call("OnMetadataFailed(" + hashCode + ", " + error + ")"); }

        public void OnContentClosed(int hashCode, DismissType dismissType)
        {
            Call("OnContentClosed(" + hashCode + ", " + dismissType + ")");
            PromoNestBinding.ClearRequestWithHash(hashCode);
        }
    }
}
