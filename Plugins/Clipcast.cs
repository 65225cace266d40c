using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using MirelEngine;
using Object = MirelEngine.Object;

// The gameplay-video capture and sharing service, binding and manager in one persistent
// component: its instance methods call the service's native entry points, its four receivers turn
// the native half's messages to the object "Clipcast" into instance events, and it loads the
// thumbnail images the service writes. The game reaches it through VideoRecorder and the support
// checks only.
public class Clipcast : MonoBehaviour
{
    public delegate void ClipcastHandler();
    public delegate void PathHandler(string path);

    // The object the native half posts to.
    public const string ObjectName = "Clipcast";
    // The folder under Caches the native half writes its thumbnails into; no other file loads.
    public const string CaptureFolderName = "Captures";
    // The credentials' section in the settings file.
    public const string SettingsService = "Clipcast";

    public const string NoPathError = "Clipcast: no thumbnail path was given";
    public const string OutsideCaptureFolderError = "Clipcast: the thumbnail is not a file of the capture folder";
    public const string RequestErrorPrefix = "Clipcast: the thumbnail could not be read: ";
    public const string NotAnImageError = "Clipcast: the thumbnail is not an image";

    [DllImport("__Internal")]
    static extern void InitClipcast(string clientId, string clientSecret, string redirectUri);
    [DllImport("__Internal")]
    static extern void ClipcastShow();
    [DllImport("__Internal")]
    static extern void ClipcastShowWithPath(string path);
    [DllImport("__Internal")]
    static extern void ClipcastStartRecording();
    [DllImport("__Internal")]
    static extern void ClipcastStopRecording();
    [DllImport("__Internal")]
    static extern void ClipcastPauseRecording();
    [DllImport("__Internal")]
    static extern void ClipcastResumeRecording();
    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool ClipcastIsRecording();
    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool ClipcastIsPaused();
    [DllImport("__Internal")]
    static extern void ClipcastSnapshotRenderbuffer();
    [DllImport("__Internal")]
    static extern void ClipcastPlayLastRecording();
    [DllImport("__Internal")]
    static extern void ClipcastSetMetadata(string json);
    [DllImport("__Internal")]
    static extern void ClipcastSetTargetFPS(int fps);
    [DllImport("__Internal")]
    static extern void ClipcastSetMotionFactor(int factor);
    [DllImport("__Internal")]
    static extern void ClipcastSetMaxRecordingMinutesLength(int minutes);
    [DllImport("__Internal")]
    static extern void ClipcastSetLowMemoryDevice([MarshalAs(UnmanagedType.Bool)] bool lowMemory);
    [DllImport("__Internal")]
    static extern void ClipcastSetDisableSingleCoreDevices([MarshalAs(UnmanagedType.Bool)] bool disable);
    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool ClipcastIsSupported();

    // The handlers each event holds, so that the clean-up at the end can take them all off.
    [NonSerialized] public List<ClipcastHandler> HiddenHandlers = new List<ClipcastHandler>();
    [NonSerialized] public List<ClipcastHandler> RecordingStartedHandlers = new List<ClipcastHandler>();
    [NonSerialized] public List<ClipcastHandler> RecordingStoppedHandlers = new List<ClipcastHandler>();
    [NonSerialized] public List<PathHandler> ThumbnailReadyHandlers = new List<PathHandler>();

    // Settings of the game at the service; content leaves them empty and they are read from the
    // player's settings file when the instance is acquired. The secret is a credential: it is
    // handed to the native half and never logged.
    public string ClientId = "";
    public string ClientSecret = "";
    public string RedirectUri = "";

    ClipcastHandler hidden;
    ClipcastHandler recordingStarted;
    ClipcastHandler recordingStopped;
    PathHandler thumbnailReady;

    public static bool ShuttingDown;
    static Clipcast instance;
    static bool creating;

    public event ClipcastHandler Hidden
    {
        add { hidden += value; HiddenHandlers.Add(value); }
        remove { hidden -= value; HiddenHandlers.Remove(value); }
    }

    public event ClipcastHandler RecordingStarted
    {
        add { recordingStarted += value; RecordingStartedHandlers.Add(value); }
        remove { recordingStarted -= value; RecordingStartedHandlers.Remove(value); }
    }

    public event ClipcastHandler RecordingStopped
    {
        add { recordingStopped += value; RecordingStoppedHandlers.Add(value); }
        remove { recordingStopped -= value; RecordingStoppedHandlers.Remove(value); }
    }

    public event PathHandler ThumbnailReadyAtFilePath
    {
        add { thumbnailReady += value; ThumbnailReadyHandlers.Add(value); }
        remove { thumbnailReady -= value; ThumbnailReadyHandlers.Remove(value); }
    }

    // The scene's component or a new persistent one (never once the program is shutting down, nor
    // in the editor while not playing); the native half is initialised each time the instance is
    // acquired anew. None when nothing could be found or made.
    public static Clipcast Instance
    {
        get
        {
            if (instance != null)
                return instance;
            Clipcast found = (Clipcast)FindObjectOfType(typeof(Clipcast));
            // A new component's Awake asks for the instance again; it must neither make a second
            // object nor initialise the native half a second time.
            if (found == null && !creating && !ShuttingDown && !(Application.isEditor && !Application.isPlaying))
            {
                creating = true;
                try
                {
                    GameObject host = new GameObject(ObjectName);
                    found = host.AddComponent<Clipcast>();
                    DontDestroyOnLoad(host);
                }
                finally
                {
                    creating = false;
                }
                Debug.Log("Clipcast: made the service's object");
            }
            if (instance == null && found != null)
            {
                instance = found;
                found.Initialise();
            }
            return instance;
        }
    }

    void Initialise()
    {
        if (string.IsNullOrEmpty(ClientId))
            ClientId = ServiceSettings.Get(SettingsService, "ClientId");
        if (string.IsNullOrEmpty(ClientSecret))
            ClientSecret = ServiceSettings.Get(SettingsService, "ClientSecret");
        if (string.IsNullOrEmpty(RedirectUri))
            RedirectUri = ServiceSettings.Get(SettingsService, "RedirectUri");
        InitClipcast(ClientId, ClientSecret, RedirectUri);
    }

    // Exactly one object survives: the instance's is kept across loads, every other is destroyed.
    void Awake()
    {
        foreach (Object found in FindObjectsOfType(typeof(Clipcast)))
        {
            Clipcast other = (Clipcast)found;
            if (other == Instance)
                DontDestroyOnLoad(other.gameObject);
            else if (Instance != null)
                Destroy(other.gameObject);
        }
    }

    // The end of the program: every handler goes, and no instance is made again.
    void OnApplicationQuit()
    {
        RemoveAllEventHandlers();
        ShuttingDown = true;
        instance = null;
    }

    void RemoveAllEventHandlers()
    {
        foreach (ClipcastHandler handler in HiddenHandlers)
            hidden -= handler;
        foreach (ClipcastHandler handler in RecordingStartedHandlers)
            recordingStarted -= handler;
        foreach (ClipcastHandler handler in RecordingStoppedHandlers)
            recordingStopped -= handler;
        foreach (PathHandler handler in ThumbnailReadyHandlers)
            thumbnailReady -= handler;
        HiddenHandlers.Clear();
        RecordingStartedHandlers.Clear();
        RecordingStoppedHandlers.Clear();
        ThumbnailReadyHandlers.Clear();
    }

    public void Show() { ClipcastShow(); }
    public void ShowWithPath(string path) { ClipcastShowWithPath(path); }
    public void StartRecording() { ClipcastStartRecording(); }
    public void StopRecording() { ClipcastStopRecording(); }
    public void PauseRecording() { ClipcastPauseRecording(); }
    public void ResumeRecording() { ClipcastResumeRecording(); }
    public bool IsRecording() { return ClipcastIsRecording(); }
    public bool IsPaused() { return ClipcastIsPaused(); }
    public void SnapshotRenderbuffer() { ClipcastSnapshotRenderbuffer(); }
    public bool IsSupported() { return ClipcastIsSupported(); }
    public void PlayLastRecording() { ClipcastPlayLastRecording(); }
    public void SetTargetFPS(int fps) { ClipcastSetTargetFPS(fps); }
    public void SetMotionFactor(int factor) { ClipcastSetMotionFactor(factor); }
    public void SetMaxRecordingMinutesLength(int minutes) { ClipcastSetMaxRecordingMinutesLength(minutes); }
    public void SetLowMemoryDevice(bool lowMemory) { ClipcastSetLowMemoryDevice(lowMemory); }
    public void SetDisableSingleCoreDevices(bool disable) { ClipcastSetDisableSingleCoreDevices(disable); }

    public void SetMetadata(string key, object value)
    {
        if (key == null || value == null)
            return;
        var table = new Dictionary<string, object>();
        table[key] = value;
        ClipcastSetMetadata(JsonText.Write(table));
    }

    // An empty table sends nothing.
    public void SetMetadata(Dictionary<string, object> table)
    {
        if (table == null || table.Count == 0)
            return;
        ClipcastSetMetadata(JsonText.Write(table));
    }

    // The native half's messages.
    public void ClipcastHidden(string ignored)
    {
        ClipcastHandler handler = hidden;
        if (handler != null)
            handler();
    }

    public void ClipcastRecordingStarted(string ignored)
    {
        ClipcastHandler handler = recordingStarted;
        if (handler != null)
            handler();
    }

    public void ClipcastRecordingStopped(string ignored)
    {
        ClipcastHandler handler = recordingStopped;
        if (handler != null)
            handler();
    }

    public void ClipcastThumbnailReadyAtFilePath(string path)
    {
        PathHandler handler = thumbnailReady;
        if (handler != null)
            handler(path);
    }

    // Loads a thumbnail the service wrote: the loaded callback gets the image, the error callback
    // a text. The path comes from outside: only a file inside the capture folder is read.
    public void LoadThumbnailFromFilePath(string path, Action<Texture2D> loaded, Action<string> failed)
    {
        if (path == null)
        {
            if (failed != null)
                failed(NoPathError);
            return;
        }
        StartCoroutine(new ThumbnailLoader(path, loaded, failed));
    }

    // The capture folder: Caches/Captures.
    public static string CaptureFolder()
    {
        return Application.temporaryCachePath + "/" + CaptureFolderName;
    }

    // True for a plain path of a file inside the capture folder: no URL, no other folder, no step
    // up out of it.
    public static bool InCaptureFolder(string path)
    {
        string caches = Application.temporaryCachePath;
        if (string.IsNullOrEmpty(path) || string.IsNullOrEmpty(caches) || path.IndexOf('\0') >= 0)
            return false;
        string folder = CaptureFolder() + "/";
        if (!path.StartsWith(folder, StringComparison.Ordinal) || path.Length == folder.Length || path.EndsWith("/", StringComparison.Ordinal))
            return false;
        foreach (string part in path.Substring(folder.Length).Split('/'))
            if (part.Length == 0 || part == "." || part == "..")
                return false;
        return true;
    }

    // The coroutine that reads one thumbnail (state 0 start, 1 waiting for the request, -1 done).
    public sealed class ThumbnailLoader : IEnumerator<object>
    {
        readonly string path;
        readonly Action<Texture2D> loaded;
        readonly Action<string> failed;
        WWW request;
        object current;
        int state;

        public ThumbnailLoader(string path, Action<Texture2D> loaded, Action<string> failed)
        {
            this.path = path;
            this.loaded = loaded;
            this.failed = failed;
        }

        public object Current { get { return current; } }
        object IEnumerator.Current { get { return current; } }

        public bool MoveNext()
        {
            switch (state)
            {
                case 0:
                    if (!InCaptureFolder(path))
                    {
                        state = -1;
                        Fail(OutsideCaptureFolderError);
                        return false;
                    }
                    request = new WWW("file://" + path);
                    current = request;
                    state = 1;
                    return true;
                case 1:
                    state = -1;
                    current = null;
                    string error = request.error;
                    if (!string.IsNullOrEmpty(error))
                        Fail(RequestErrorPrefix + error);
                    else
                    {
                        Texture2D image = request.texture;
                        if (image != null)
                        {
                            if (loaded != null)
                                loaded(image);
                        }
                        else
                            Fail(NotAnImageError);
                    }
                    return false;
                default:
                    return false;
            }
        }

        void Fail(string text)
        {
            if (failed != null)
                failed(text);
        }

        public void Dispose() { state = -1; }
        public void Reset() { throw new NotSupportedException(); }
    }
}
