using System.Collections;
using MirelEngine;

// Logs every event of the analytics and ad-space manager while enabled; a reward is logged as
// the number of entries of its table.
public class StatwiseSampleListener : MonoBehaviour
{
    void OnEnable()
    {
        StatwiseManager.spaceDidReceiveAdEvent += spaceDidReceiveAd;
        StatwiseManager.spaceDidFailToReceiveAdEvent += spaceDidFailToReceiveAd;
        StatwiseManager.spaceDidDismissEvent += spaceDidDismiss;
        StatwiseManager.spaceWillLeaveApplicationEvent += spaceWillLeaveApplication;
        StatwiseManager.spaceDidRewardEvent += spaceDidReward;
        StatwiseManager.spaceDidFailToRenderEvent += spaceDidFailToRender;
    }

    void OnDisable()
    {
        StatwiseManager.spaceDidReceiveAdEvent -= spaceDidReceiveAd;
        StatwiseManager.spaceDidFailToReceiveAdEvent -= spaceDidFailToReceiveAd;
        StatwiseManager.spaceDidDismissEvent -= spaceDidDismiss;
        StatwiseManager.spaceWillLeaveApplicationEvent -= spaceWillLeaveApplication;
        StatwiseManager.spaceDidRewardEvent -= spaceDidReward;
        StatwiseManager.spaceDidFailToRenderEvent -= spaceDidFailToRender;
    }

    void spaceDidReceiveAd(string space) { Debug.Log("spaceDidReceiveAdEvent: " + space); }
    void spaceDidFailToReceiveAd(string space) { Debug.Log(SampleLogPrefixes.Failed + space); }
    void spaceDidDismiss(string space) { Debug.Log(SampleLogPrefixes.Dismissed + space); }
    void spaceWillLeaveApplication(string space) { Debug.Log("spaceWillLeaveApplicationEvent: " + space); }
    void spaceDidFailToRender(string space) { Debug.Log("spaceDidFailToRenderEvent: " + space); }

    // A payload that was no table arrives as none: zero entries.
    void spaceDidReward(Hashtable reward) { Debug.Log("spaceDidRewardEvent: " + (reward != null ? reward.Count : 0)); }
}
