using System.Globalization;

namespace PromoNest
{
    // The member names are the dismiss-type texts the native half sends.
    public enum DismissType
    {
        PHPublisherContentUnitTriggeredDismiss,
        PHPublisherNativeCloseButtonTriggeredDismiss,
        PHPublisherApplicationBackgroundTriggeredDismiss,
        PHPublisherNoContentTriggeredDismiss
    }

    public class Error
    {
        public string description = "";
        public int code;

        public override string ToString()
        {
            return "Error (code " + code.ToString(CultureInfo.InvariantCulture) + ", description \"" + description + "\")";
        }
    }

    public class Reward
    {
        public string receipt;
        public string name;
        public int quantity;

        public override string ToString()
        {
            return "Reward (receipt \"" + receipt + "\", name \"" + name + "\", quantity " +
                   quantity.ToString(CultureInfo.InvariantCulture) + ")";
        }
    }

    // The receiver of request events (the manager); each call starts with the request's identity.
    public interface IPromoNestListener
    {
        void OnRequestFinished(int hashCode);
        void OnOpenSucceeded(int hashCode);
        void OnPreloadSucceeded(int hashCode);
        void OnOpenFailed(int hashCode, Error error);
        void OnContentWillShow(int hashCode);
        void OnContentShown(int hashCode);
        void OnBadgeChanged(int hashCode, string badge);
        void OnRewardUnlocked(int hashCode, Reward reward);
        void OnWidgetClosed();
        void OnWidgetFailed(int hashCode, Error error);
        void OnContentClosed(int hashCode, DismissType dismissType);
        void OnContentFailed(int hashCode, Error error);
        void OnMetadataFailed(int hashCode, Error error);
    }
}
