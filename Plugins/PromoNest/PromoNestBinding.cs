using System;
using System.Collections;
using System.Globalization;
using System.Runtime.InteropServices;
using System.Threading;
using LitJson;
using MirelEngine;

namespace PromoNest
{
    public delegate void PromoNestRequestHandler(PromoNestBinding.IPromoNestRequest request);
    public delegate void PromoNestRequestDataHandler(PromoNestBinding.IPromoNestRequest request, JsonData data);

    // The cross-promotion service's managed lower layer: credentials, the opt-out switch, the
    // registry of live requests, the four request classes, and the handlers that turn request events
    // into calls on the one listener (the manager).
    public static class PromoNestBinding
    {
        public const string ManagerName = "PromoNestManager";
        public const string HandleNativeEventMethod = "HandleNativeEvent";
        public const string CancelSuccessMethod = "RequestCancelSuccess";
        public const string CancelFailedMethod = "RequestCancelFailed";
        public const string DefaultPlacement = "more_games";
        // The credentials' names in the player's services.json.
        public const string SettingsService = "PromoNest";
        public const string SettingsToken = "Token";
        public const string SettingsSecret = "Secret";
        const string EditorBadgeValue = "3";

        public enum RequestType
        {
            Open = 0,
            Metadata = 1,
            Content = 2,
            Preload = 3,
            CrossPromotionWidget = 4
        }

        // Never logged: they go to the native half only.
        static string Token;
        static string Secret;
        public static IPromoNestListener Listener;
        static readonly Hashtable Registry = new Hashtable();
        static bool EditorOptOut;
        static int lastIdentity;

        [DllImport("__Internal")]
        static extern void _PromoNestOpenRequest(int hashCode, string token, string secret, string customUDID);
        [DllImport("__Internal")]
        static extern void _PromoNestMetadataRequest(int hashCode, string token, string secret, string placement);
        [DllImport("__Internal")]
        static extern void _PromoNestContentRequest(int hashCode, string token, string secret, string placement,
                                                    [MarshalAs(UnmanagedType.Bool)] bool showsOverlayImmediately);
        [DllImport("__Internal")]
        static extern void _PromoNestPreloadRequest(int hashCode, string token, string secret, string placement);
        [DllImport("__Internal")]
        static extern void _PromoNestCancelRequest(int hashCode);
        [DllImport("__Internal")]
        [return: MarshalAs(UnmanagedType.Bool)]
        static extern bool _PromoNestOptOutStatus();
        [DllImport("__Internal")]
        static extern void _PromoNestSetOptOutStatus([MarshalAs(UnmanagedType.Bool)] bool optOut);

        public static void SetKeys(string token, string secret)
        {
            if (string.IsNullOrEmpty(token) || string.IsNullOrEmpty(secret))
                return;
            Token = token;
            Secret = secret;
        }

        // The credentials from the player's services.json (the manager calls this in its Awake).
        public static void SetKeysFromSettings()
        {
            SetKeys(ServiceSettings.Get(SettingsService, SettingsToken), ServiceSettings.Get(SettingsService, SettingsSecret));
        }

        public static bool HasKeys { get { return !string.IsNullOrEmpty(Token) && !string.IsNullOrEmpty(Secret); } }

        public static bool OptOutStatus
        {
            get { return Application.isEditor ? EditorOptOut : _PromoNestOptOutStatus(); }
            set
            {
                if (Application.isEditor)
                    EditorOptOut = value;
                else
                    _PromoNestSetOptOutStatus(value);
            }
        }

        public static int Open() { return SendRequest((int)RequestType.Open, "", false); }
        public static int Open(string customUDID) { return SendRequest((int)RequestType.Open, customUDID ?? "", false); }

        public static int SendRequest(int type, string placement) { return SendRequest(type, placement, false); }

        // What each request type is made of: its class and the static handlers on its events
        // (none where the type has no such event, or its event is ignored).
        sealed class RequestKind
        {
            public Func<string, IPromoNestRequest> Make;
            public PromoNestRequestDataHandler Success, Error, Dismiss, Reward;
            public PromoNestRequestHandler WillDisplay, DidDisplay;
        }

        static readonly RequestKind[] RequestKinds =
        {
            new RequestKind { Make = p => new OpenRequest(p), Success = OpenSucceeded, Error = OpenFailed },
            new RequestKind { Make = p => new MetadataRequest(p), Success = MetadataSucceeded, Error = MetadataFailed,
                              WillDisplay = ContentWillShow, DidDisplay = ContentShown },
            new RequestKind { Make = p => new ContentRequest(p), Error = ContentFailed, Dismiss = ContentClosed,
                              Reward = RewardUnlocked, WillDisplay = ContentWillShow, DidDisplay = ContentShown },
            new RequestKind { Make = p => new ContentPreloadRequest(p), Success = PreloadSucceeded, Error = ContentFailed },
            // The widget: a content request for the manager's default placement.
            new RequestKind { Make = p => new ContentRequest(WidgetPlacement), Error = WidgetFailed, Dismiss = WidgetClosed,
                              WillDisplay = ContentWillShow, DidDisplay = ContentShown },
        };

        // The placement of the cross-promotion widget: the manager's default placement, set in its Awake.
        static string widgetPlacement = DefaultPlacement;
        public static string WidgetPlacement
        {
            get { return widgetPlacement; }
            set { widgetPlacement = string.IsNullOrEmpty(value) ? DefaultPlacement : value; }
        }

        public static int SendRequest(int type, string placement, bool showsOverlayImmediately)
        {
            if (type < 0 || type >= RequestKinds.Length)
                return 0;
            RequestKind kind = RequestKinds[type];
            IPromoNestRequest request = kind.Make(placement);
            if (kind.Success != null) request.OnSuccess += kind.Success;
            if (kind.Error != null) request.OnError += kind.Error;
            if (kind.Dismiss != null) request.OnDismiss += kind.Dismiss;
            if (kind.Reward != null) request.OnReward += kind.Reward;
            if (kind.WillDisplay != null) request.OnWillDisplay += kind.WillDisplay;
            if (kind.DidDisplay != null) request.OnDidDisplay += kind.DidDisplay;
            request.Send(showsOverlayImmediately);
            return request.HashCode;
        }

        public static void CancelRequest(int hashCode)
        {
            if (Application.isEditor)
            {
                VerboseLog.Write("PromoNest: cancel of request " + hashCode.ToString(CultureInfo.InvariantCulture) + " (editor)");
                GameObject manager = GameObject.Find(ManagerName);
                if (manager != null)
                    manager.SendMessage(CancelSuccessMethod, hashCode.ToString(CultureInfo.InvariantCulture));
                return;
            }
            _PromoNestCancelRequest(hashCode);
        }

        public static IPromoNestRequest GetRequestWithHash(int hashCode)
        {
            lock (Registry)
                return (IPromoNestRequest)Registry[hashCode];
        }

        public static void ClearRequestWithHash(int hashCode)
        {
            bool removed;
            lock (Registry)
            {
                removed = Registry.ContainsKey(hashCode);
                Registry.Remove(hashCode);
            }
            if (removed && Debug.isDebugBuild)
                VerboseLog.Write("PromoNest: cleared request " + hashCode.ToString(CultureInfo.InvariantCulture));
        }

        public static int LiveRequestCount
        {
            get { lock (Registry) return Registry.Count; }
        }

        // Identities come from a counter, not from the object's hash code (which may repeat, and two
        // live requests would then share one registry slot). 0 means "no request"; after a wrap an
        // identity still live is skipped.
        static int Register(IPromoNestRequest request)
        {
            lock (Registry)
            {
                int identity;
                do
                {
                    identity = unchecked(++lastIdentity);
                } while (identity == 0 || Registry.ContainsKey(identity));
                Registry[identity] = request;
                return identity;
            }
        }

        // The editor simulation: the event is handed to the manager as if the native half had sent it.
        static void SimulateEvent(int hashCode, string name, Hashtable data, Hashtable outer)
        {
            GameObject manager = GameObject.Find(ManagerName);
            if (manager == null)
                return;
            Hashtable message = outer ?? new Hashtable();
            message["data"] = data;
            message["hash"] = hashCode;
            message["name"] = name;
            manager.SendMessage(HandleNativeEventMethod, JsonMapper.ToJson(message));
        }

        static Hashtable EmptyNotification()
        {
            Hashtable data = new Hashtable();
            data["notification"] = new Hashtable();
            return data;
        }

        static void LogSend(string kind, int hashCode, string placement)
        {
            if (Debug.isDebugBuild)
                VerboseLog.Write("PromoNest: " + kind + " request " + hashCode.ToString(CultureInfo.InvariantCulture) +
                          " for \"" + placement + "\"");
        }

        static void LogEvent(string kind, string name, int hashCode, JsonData data)
        {
            VerboseLog.Write("PromoNest: " + kind + " request " + hashCode.ToString(CultureInfo.InvariantCulture) + " event " + name);
            if (Debug.isDebugBuild)
            {
                string text;
                try
                {
                    text = data == null ? "null" : data.ToJson();
                }
                catch (JsonException)
                {
                    text = "(not writable)";
                }
                VerboseLog.Write("PromoNest: event data " + text);
            }
        }

        static bool NameIs(string name, string expected)
        {
            return string.Equals(name, expected, StringComparison.CurrentCulture);
        }

        public interface IPromoNestRequest
        {
            event PromoNestRequestDataHandler OnSuccess;
            event PromoNestRequestDataHandler OnError;
            event PromoNestRequestHandler OnWillDisplay;
            event PromoNestRequestHandler OnDidDisplay;
            event PromoNestRequestDataHandler OnDismiss;
            event PromoNestRequestDataHandler OnReward;
            int HashCode { get; }
            string Placement { get; }
            void Send();
            void Send(bool showsOverlayImmediately);
            void TriggerEvent(string eventName, JsonData eventData);
        }

        // What the four classes share: the six events (each starts with a do-nothing handler, so
        // raising one never finds it empty), the placement and the identity.
        public abstract class RequestBase : IPromoNestRequest
        {
            static readonly PromoNestRequestDataHandler IgnoreData = delegate {};
            static readonly PromoNestRequestHandler Ignore = delegate {};

            protected string placement;
            PromoNestRequestDataHandler onSuccess = IgnoreData;
            PromoNestRequestDataHandler onError = IgnoreData;
            PromoNestRequestHandler onWillDisplay = Ignore;
            PromoNestRequestHandler onDidDisplay = Ignore;
            PromoNestRequestDataHandler onDismiss = IgnoreData;
            PromoNestRequestDataHandler onReward = IgnoreData;
            readonly int hashCode;
            readonly object gate = new object();

            protected RequestBase(string placement)
            {
                this.placement = placement ?? "";
                hashCode = Register(this);
            }

            public int HashCode { get { return hashCode; } }
            public string Placement { get { return placement; } }

            public event PromoNestRequestDataHandler OnSuccess
            {
                add { lock (gate) onSuccess = (PromoNestRequestDataHandler)Delegate.Combine(onSuccess, value); }
                remove { lock (gate) onSuccess = (PromoNestRequestDataHandler)Delegate.Remove(onSuccess, value) ?? IgnoreData; }
            }
            public event PromoNestRequestDataHandler OnError
            {
                add { lock (gate) onError = (PromoNestRequestDataHandler)Delegate.Combine(onError, value); }
                remove { lock (gate) onError = (PromoNestRequestDataHandler)Delegate.Remove(onError, value) ?? IgnoreData; }
            }
            public event PromoNestRequestHandler OnWillDisplay
            {
                add { lock (gate) onWillDisplay = (PromoNestRequestHandler)Delegate.Combine(onWillDisplay, value); }
                remove { lock (gate) onWillDisplay = (PromoNestRequestHandler)Delegate.Remove(onWillDisplay, value) ?? Ignore; }
            }
            public event PromoNestRequestHandler OnDidDisplay
            {
                add { lock (gate) onDidDisplay = (PromoNestRequestHandler)Delegate.Combine(onDidDisplay, value); }
                remove { lock (gate) onDidDisplay = (PromoNestRequestHandler)Delegate.Remove(onDidDisplay, value) ?? Ignore; }
            }
            public event PromoNestRequestDataHandler OnDismiss
            {
                add { lock (gate) onDismiss = (PromoNestRequestDataHandler)Delegate.Combine(onDismiss, value); }
                remove { lock (gate) onDismiss = (PromoNestRequestDataHandler)Delegate.Remove(onDismiss, value) ?? IgnoreData; }
            }
            public event PromoNestRequestDataHandler OnReward
            {
                add { lock (gate) onReward = (PromoNestRequestDataHandler)Delegate.Combine(onReward, value); }
                remove { lock (gate) onReward = (PromoNestRequestDataHandler)Delegate.Remove(onReward, value) ?? IgnoreData; }
            }

            protected abstract string Kind { get; }

            protected void RaiseSuccess(string name, JsonData data) { LogEvent(Kind, name, hashCode, data); onSuccess(this, data); }
            protected void RaiseDismiss(string name, JsonData data) { LogEvent(Kind, name, hashCode, data); onDismiss(this, data); }
            protected void RaiseReward(string name, JsonData data) { LogEvent(Kind, name, hashCode, data); onReward(this, data); }
            protected void RaiseWillDisplay() { onWillDisplay(this); }
            protected void RaiseDidDisplay() { onDidDisplay(this); }

            protected void RaiseError(string name, JsonData data)
            {
                Debug.LogError("PromoNest: " + Kind + " request " + hashCode.ToString(CultureInfo.InvariantCulture) + " failed");
                LogEvent(Kind, name, hashCode, data);
                onError(this, data);
            }

            public void Send() { Send(false); }

            public void Send(bool showsOverlayImmediately)
            {
                if (Application.isEditor)
                {
                    if (Debug.isDebugBuild)
                        VerboseLog.Write("PromoNest: " + Kind + " request " + hashCode.ToString(CultureInfo.InvariantCulture) +
                                  " simulated (editor)");
                    SimulateInEditor();
                    return;
                }
                LogSend(Kind, hashCode, placement);
                SendNative(showsOverlayImmediately);
            }

            protected abstract void SimulateInEditor();
            protected abstract void SendNative(bool showsOverlayImmediately);
            public abstract void TriggerEvent(string eventName, JsonData eventData);
        }

        public class OpenRequest : RequestBase
        {
            public OpenRequest(string customUDID) : base(customUDID) {}
            protected override string Kind { get { return "open"; } }
            protected override void SimulateInEditor() { SimulateEvent(HashCode, "success", EmptyNotification(), null); }
            protected override void SendNative(bool flag) { _PromoNestOpenRequest(HashCode, Token, Secret, placement); }

            public override void TriggerEvent(string eventName, JsonData eventData)
            {
                if (NameIs(eventName, "success"))
                    RaiseSuccess(eventName, eventData);
                else if (NameIs(eventName, "error"))
                    RaiseError(eventName, eventData);
            }
        }

        public class MetadataRequest : RequestBase
        {
            public MetadataRequest(string placement) : base(placement) {}
            protected override string Kind { get { return "metadata"; } }

            protected override void SimulateInEditor()
            {
                Hashtable notification = new Hashtable();
                notification["type"] = "badge";
                notification["value"] = EditorBadgeValue;
                Hashtable data = new Hashtable();
                data["notification"] = notification;
                Hashtable outer = new Hashtable();
                outer["simulated"] = true;
                SimulateEvent(HashCode, "success", data, outer);
            }

            protected override void SendNative(bool flag) { _PromoNestMetadataRequest(HashCode, Token, Secret, placement); }

            public override void TriggerEvent(string eventName, JsonData eventData)
            {
                if (NameIs(eventName, "success"))
                    RaiseSuccess(eventName, eventData);
                else if (NameIs(eventName, "willdisplay"))
                    RaiseWillDisplay();
                else if (NameIs(eventName, "diddisplay"))
                    RaiseDidDisplay();
                else if (NameIs(eventName, "error"))
                    RaiseError(eventName, eventData);
            }
        }

        public class ContentRequest : RequestBase
        {
            public ContentRequest(string placement) : base(placement) {}
            protected override string Kind { get { return "content"; } }
            protected override void SimulateInEditor() { SimulateEvent(HashCode, "dismiss", EmptyNotification(), null); }

            protected override void SendNative(bool showsOverlayImmediately)
            {
                _PromoNestContentRequest(HashCode, Token, Secret, placement, showsOverlayImmediately);
            }

            public override void TriggerEvent(string eventName, JsonData eventData)
            {
                if (NameIs(eventName, "reward"))
                    RaiseReward(eventName, eventData);
                else if (NameIs(eventName, "dismiss"))
                    RaiseDismiss(eventName, eventData);
                else if (NameIs(eventName, "willdisplay"))
                    RaiseWillDisplay();
                else if (NameIs(eventName, "diddisplay"))
                    RaiseDidDisplay();
                else if (NameIs(eventName, "error"))
                    RaiseError(eventName, eventData);
            }
        }

        public class ContentPreloadRequest : RequestBase
        {
            public ContentPreloadRequest(string placement) : base(placement) {}
            protected override string Kind { get { return "preload"; } }
            // A preload ignores "dismiss": in the editor it ends without any event.
            protected override void SimulateInEditor() { SimulateEvent(HashCode, "dismiss", EmptyNotification(), null); }
            protected override void SendNative(bool flag) { _PromoNestPreloadRequest(HashCode, Token, Secret, placement); }

            public override void TriggerEvent(string eventName, JsonData eventData)
            {
                if (NameIs(eventName, "gotcontent"))
                    RaiseSuccess(eventName, eventData);
                else if (NameIs(eventName, "error"))
                    RaiseError(eventName, eventData);
            }
        }

        // Event data is outside input: each read is guarded on its own, and a failed one leaves the
        // default (logged in debug builds) and never throws into the delivery.
        static JsonData Member(JsonData data, string key)
        {
            if (data == null || !data.IsObject || !data.ContainsKey(key))
                throw new InvalidOperationException("the event data has no '" + key + "'");
            return data[key];
        }

        static void LogReadFailure(Exception exception)
        {
            if (Debug.isDebugBuild)
                VerboseLog.Write("PromoNest: " + exception.Message);
        }

        static string ReadText(JsonData data, string key, string fallback)
        {
            try
            {
                return (string)Member(data, key);
            }
            catch (Exception exception)
            {
                LogReadFailure(exception);
                return fallback;
            }
        }

        static int ReadInt(JsonData data, string key)
        {
            try
            {
                return (int)Member(data, key);
            }
            catch (Exception exception)
            {
                LogReadFailure(exception);
                return 0;
            }
        }

        public static Error ReadError(JsonData data)
        {
            Error error = new Error();
            error.code = ReadInt(data, "code");
            error.description = ReadText(data, "description", error.description);
            return error;
        }

        public static Reward ReadReward(JsonData data)
        {
            Reward reward = new Reward();
            reward.receipt = ReadText(data, "receipt", reward.receipt);
            reward.name = ReadText(data, "name", reward.name);
            reward.quantity = ReadInt(data, "quantity");
            return reward;
        }

        public static DismissType ReadDismissType(JsonData data)
        {
            try
            {
                string text = (string)Member(data, "type");
                // Names only: a number or a combination of names would parse too.
                if (!Enum.IsDefined(typeof(DismissType), text))
                    throw new ArgumentException("'" + text + "' names no dismiss type");
                return (DismissType)Enum.Parse(typeof(DismissType), text, false);
            }
            catch (Exception exception)
            {
                LogReadFailure(exception);
                return (DismissType)0;
            }
        }

        static void OpenSucceeded(IPromoNestRequest request, JsonData data)
        {
            if (Listener == null) return;
            Listener.OnRequestFinished(request.HashCode);
            Listener.OnOpenSucceeded(request.HashCode);
        }

        static void OpenFailed(IPromoNestRequest request, JsonData data)
        {
            if (Listener == null) return;
            Listener.OnRequestFinished(request.HashCode);
            Listener.OnOpenFailed(request.HashCode, ReadError(data));
        }

        static void MetadataSucceeded(IPromoNestRequest request, JsonData data)
        {
            if (Listener == null) return;
            JsonData notification = null;
            try
            {
                notification = Member(data, "notification");
            }
            catch (Exception exception)
            {
                LogReadFailure(exception);
            }
            if (ReadText(notification, "type", "") != "badge")
                return;
            Listener.OnBadgeChanged(request.HashCode, ReadText(notification, "value", ""));
        }

        static void MetadataFailed(IPromoNestRequest request, JsonData data)
        {
            if (Listener == null) return;
            Listener.OnRequestFinished(request.HashCode);
            Listener.OnMetadataFailed(request.HashCode, ReadError(data));
        }

        static void ContentWillShow(IPromoNestRequest request)
        {
            if (Listener == null) return;
            Listener.OnRequestFinished(request.HashCode);
            Listener.OnContentWillShow(request.HashCode);
        }

        static void ContentShown(IPromoNestRequest request)
        {
            if (Listener == null) return;
            Listener.OnContentShown(request.HashCode);
        }

        static void ContentFailed(IPromoNestRequest request, JsonData data)
        {
            if (Listener == null) return;
            Listener.OnRequestFinished(request.HashCode);
            Listener.OnContentFailed(request.HashCode, ReadError(data));
        }

        static void ContentClosed(IPromoNestRequest request, JsonData data)
        {
            if (Listener == null) return;
            Listener.OnContentClosed(request.HashCode, ReadDismissType(data));
        }

        static void RewardUnlocked(IPromoNestRequest request, JsonData data)
        {
            if (Listener == null) return;
            Listener.OnRewardUnlocked(request.HashCode, ReadReward(data));
        }

        static void PreloadSucceeded(IPromoNestRequest request, JsonData data)
        {
            if (Listener == null) return;
            Listener.OnRequestFinished(request.HashCode);
            Listener.OnPreloadSucceeded(request.HashCode);
        }

        static void WidgetFailed(IPromoNestRequest request, JsonData data)
        {
            if (Listener == null) return;
            Listener.OnRequestFinished(request.HashCode);
            Listener.OnWidgetFailed(request.HashCode, ReadError(data));
        }

        static void WidgetClosed(IPromoNestRequest request, JsonData data)
        {
            if (Listener == null) return;
            Listener.OnWidgetClosed();
        }
    }
}
