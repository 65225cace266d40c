// Two log prefixes the analytics listener and the detached manager's listener share.
public static class SampleLogPrefixes
{
    public const string Failed = "spaceDidFailToReceiveAdEvent: ";
    public const string Dismissed = "spaceDidDismissEvent: ";
}
