using MirelEngine;
using PromoNest;

namespace MirelTests
{
    // On the placement requester's object of the PromoNestPlacement scene: logs the reports the
    // requester sends to its object.
    public class PromoNestReportLogger : MonoBehaviour
    {
        public void OnPromoContentDismissed(DismissType type)
        {
            Debug.Log("PromoNest report dismissed " + type);
        }

        public void OnPromoRewardUnlocked(Reward reward)
        {
            Debug.Log("PromoNest report reward " + reward.name + " " + reward.quantity);
        }
    }

    // Logs the manager's and the requester's state once, in update `logAtUpdate`.
    public class PromoNestStateLogger : MonoBehaviour
    {
        public int logAtUpdate = 10;
        public PromoNestPlacementRequester requester;
        int update;

        void Update()
        {
            if (++update != logAtUpdate)
                return;
            PromoNestManager manager = PromoNestManager.Instance;
            Debug.Log("PromoNest state launch " + (manager != null ? manager.LaunchCount : -1) + " badge \"" +
                      (manager != null ? manager.BadgeText : "") + "\" content " +
                      (requester != null && requester.ContentHash != 0 ? "sent" : "not sent") + " requests " +
                      (requester != null ? requester.RequestCount : -1));
        }
    }
}
