using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;
using MirelEngine;

// A lobby member slot; KilnId 0 marks a free one.
public class LobbyMemberSlot
{
    public ulong KilnId;
}

// The desktop store client's bridge: initialised once, pumped every frame (its callbacks arrive
// from within that pump, on the main thread), shut down with the component. Lives only on the
// desktop device class: on an iOS device it removes itself before touching the bridge.
public class KilnLinkHook : MonoBehaviour
{
    public const int LobbySlotCount = 4;
    // Nothing reads the packets yet; the oldest go first past this many.
    public const int MaxReceivedPackets = 256;
    // A text from the bridge is read no further than this many bytes.
    public const int MaxTextBytes = 64 * 1024 - 1;

    public const string NotInitialisedText = "KilnLinkHook: the store bridge is not initialised";
    public const string InitFailedText = "KilnLinkHook: the store bridge did not start";
    public const string InitDoneText = "KilnLinkHook: the store bridge started";
    public const string PersonaPrefix = "KilnLinkHook: signed in as ";
    public const string ShutdownText = "KilnLinkHook: the store bridge shut down";
    public const string UpdateFailedPrefix = "KilnLinkHook: the store bridge's update failed: ";
    public const string MessagePrefix = "KilnLinkHook: bridge message: ";
    public const string StoreShutdownText = "KilnLinkHook: the store client is shutting down";
    public const string StatsReceivedText = "KilnLinkHook: the user's stats arrived";
    public const string FindPrefix = "KilnLinkHook: leaderboard found: ";
    public const string FindOrCreatePrefix = "KilnLinkHook: leaderboard found or made: ";
    public const string ScorePrefix = "KilnLinkHook: score stored: ";
    public const string ScoreSeparator = " for ";
    public const string ScoreRefusedText = "KilnLinkHook: the store refused the score";
    public const string EntriesPrefix = "KilnLinkHook: entries: ";
    public const string AchievementPrefix = "KilnLinkHook: achievement stored for game ";
    public const string OverlayPrefix = "KilnLinkHook: overlay active: ";
    public const string CallbackFailedPrefix = "KilnLinkHook: a bridge callback's handler failed: ";
    public const string PacketRefusedPrefix = "KilnLinkHook: a packet was refused: ";

    public delegate void LeaderboardFoundHandler(string name, bool found);
    public delegate void EntriesDownloadedHandler(string first, string entries);
    public delegate void MessageHandler(bool active);

    // The bridge's callback shapes, in registration order. A bool arrives as a 32-bit value of
    // which only the low byte counts; texts arrive as pointers the bridge keeps.
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate void KilnMessageDelegate(int kind, int code, IntPtr text);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate void NetPacketReceivedDelegate(int length, IntPtr bytes);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int personaStateChangeCallback(ulong user, int flags);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int lobbyChatUpdateCallback(ulong lobby, ulong changed, ulong by, uint state);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int lobbyDataUpdatedCallback(ulong lobby, ulong member, byte success);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate void lobbyCreatedCallbackPtr(int result, ulong lobby);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate void lobbyEnteredCallbackPtr(ulong lobby, uint permissions, int locked, uint response);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int lobbyGameCreatedCallback(ulong lobby, ulong server, uint ip, ushort port);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int beginAuthResponseCallback(ulong user, ushort response);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int P2PSessionRequestCallback(ulong user);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int P2PSessionConnectFailCallback(ulong user, byte error);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int avatarImageLoadedCallback(ulong user, int image, int width, int height);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int kilnServersConnected();
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate void kilnServersDisconnected();
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int kilnServerConnectFailureCallback(ushort result);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate void serverListRefreshCompleteCallback();
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int IPCFailureCallback(byte kind);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int kilnShutdownCallback();
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int userStatsReceivedCallback(int received);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int userStatsStoredCallback(ulong game, ushort result);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int findLeaderboardCallback(IntPtr name, int found);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int findOrCreateLeaderboardCallback(IntPtr name, int found);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int setLeaderboardScoreCallback(IntPtr name, int stored);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int downloadLeaderboardEntriesCallback(IntPtr first, IntPtr entries);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int achievementStoredCallback(ulong game, int group, IntPtr name, uint current, uint max);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int gameOverlayCallback(int active);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int serversDisconnectedCallback(ushort result);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int policyResponseCallback(byte secure);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int GSClientApproveCallback(ulong user);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int GSClientDenyCallback(ulong user, ushort reason, IntPtr text);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] public delegate int GSClientKickCallback(ulong user, ushort reason);

    public static ulong CurrentLobby;

    static KilnLinkHook instance;

    public List<byte[]> ReceivedPackets = new List<byte[]>();
    public LobbyMemberSlot[] LobbyMembers = NewSlots();
    public bool Initialised;

    public event LeaderboardFoundHandler LeaderboardFound;
    public event EntriesDownloadedHandler EntriesDownloaded;
    public event MessageHandler MessageEvent;

    // The holders: the bridge keeps only the native pointers, so each delegate stays referenced
    // here for the component's whole life, or a collection would leave the bridge a dangling pointer.
#pragma warning disable 0414 // held, never read: the holding is the point
    KilnMessageDelegate messageHolder;
    NetPacketReceivedDelegate packetHolder;
    personaStateChangeCallback personaStateHolder;
    lobbyChatUpdateCallback lobbyChatHolder;
    lobbyDataUpdatedCallback lobbyDataHolder;
    lobbyCreatedCallbackPtr lobbyCreatedHolder;
    lobbyEnteredCallbackPtr lobbyEnteredHolder;
    lobbyGameCreatedCallback lobbyGameCreatedHolder;
    beginAuthResponseCallback beginAuthHolder;
    P2PSessionRequestCallback p2pRequestHolder;
    P2PSessionConnectFailCallback p2pFailHolder;
    avatarImageLoadedCallback avatarHolder;
    kilnServersConnected serversConnectedHolder;
    kilnServersDisconnected serversDisconnectedHolder;
    kilnServerConnectFailureCallback serverConnectFailureHolder;
    serverListRefreshCompleteCallback serverListHolder;
    IPCFailureCallback ipcFailureHolder;
    kilnShutdownCallback shutdownHolder;
    userStatsReceivedCallback statsReceivedHolder;
    userStatsStoredCallback statsStoredHolder;
    findLeaderboardCallback findHolder;
    findOrCreateLeaderboardCallback findOrCreateHolder;
    setLeaderboardScoreCallback scoreHolder;
    downloadLeaderboardEntriesCallback entriesHolder;
    achievementStoredCallback achievementHolder;
    gameOverlayCallback overlayHolder;
    serversDisconnectedCallback serversDisconnectedResultHolder;
    policyResponseCallback policyHolder;
    GSClientApproveCallback approveHolder;
    GSClientDenyCallback denyHolder;
    GSClientKickCallback kickHolder;
#pragma warning restore 0414

    // The live component, found in the scene or made from the bridge prefab on first use.
    public static KilnLinkHook Instance
    {
        get
        {
            if (instance == null)
                instance = (KilnLinkHook)FindObjectOfType(typeof(KilnLinkHook));
            if (instance == null)
            {
                GameObject prefab = Resources.Load(GameNames.Resources.KilnBridge, typeof(GameObject)) as GameObject;
                GameObject made;
                if (prefab != null)
                    made = (GameObject)Instantiate(prefab);
                else
                {
                    // The component needs nothing from its prefab: the bridge still works without it.
                    Debug.LogError("KilnLinkHook: the prefab \"" + GameNames.Resources.KilnBridge +
                                   "\" is missing from the resources; the bridge gets an object of its own");
                    made = new GameObject(GameNames.Resources.KilnBridge);
                    made.AddComponent(typeof(KilnLinkHook));
                }
                instance = (KilnLinkHook)made.GetComponent(typeof(KilnLinkHook));
            }
            return instance;
        }
    }

    // The live component without making one.
    public static KilnLinkHook Current { get { return instance; } }

    static LobbyMemberSlot[] NewSlots()
    {
        var slots = new LobbyMemberSlot[LobbySlotCount];
        for (int i = 0; i < slots.Length; ++i)
            slots[i] = new LobbyMemberSlot();
        return slots;
    }

    void Awake()
    {
        if (DeviceInfo.IsIOSDevice())
        {
            Destroy(gameObject);
            return;
        }
        if (instance == null)
        {
            instance = this;
            DontDestroyOnLoad(gameObject);
        }
        else if (instance != this)
        {
            Destroy(gameObject);
            return;
        }

        Initialised = Flag(KilnLink_Init());
        if (!Initialised)
        {
            Debug.LogError(InitFailedText);
            return;
        }
        Debug.Log(InitDoneText);
        Debug.Log(PersonaPrefix + GetPersonaName());
        RegisterCallbacks();
    }

    void RegisterCallbacks()
    {
        KilnLink_SetMessageCallbackPtr(messageHolder = OnMessage);
        KilnLink_SetDataReceivedCallbackPtr(packetHolder = OnPacket);
        KilnLink_SetPersonaStateChangeCallbackPtr(personaStateHolder = (user, flags) => 0);
        KilnLink_SetLobbyChatUpdateCallbackPtr(lobbyChatHolder = (lobby, changed, by, state) => 0);
        KilnLink_SetLobbyDataUpdatedCallbackPtr(lobbyDataHolder = (lobby, member, success) => 0);
        KilnLink_SetLobbyCreatedCallbackPtr(lobbyCreatedHolder = (result, lobby) => { });
        KilnLink_SetLobbyEnteredCallbackPtr(lobbyEnteredHolder = (lobby, permissions, locked, response) => { });
        KilnLink_SetLobbyGameCreatedCallbackPtr(lobbyGameCreatedHolder = (lobby, server, ip, port) => 0);
        KilnLink_SetBeginAuthResponseCallbackPtr(beginAuthHolder = (user, response) => 0);
        KilnLink_SetP2PSessionRequestCallbackPtr(p2pRequestHolder = user => 0);
        KilnLink_SetP2PSessionConnectFailCallbackPtr(p2pFailHolder = (user, error) => 0);
        KilnLink_SetAvatarImageLoadedCallbackPtr(avatarHolder = (user, image, width, height) => 0);
        KilnLink_SetKilnServersConnectedCallbackPtr(serversConnectedHolder = () => 0);
        KilnLink_SetKilnServersDisconnectedCallbackPtr(serversDisconnectedHolder = () => { });
        KilnLink_SetKilnServerConnectFailureCallbackPtr(serverConnectFailureHolder = result => 0);
        KilnLink_SetServerListRefreshCompleteCallbackPtr(serverListHolder = () => { });
        KilnLink_SetIPCFailureCallbackPtr(ipcFailureHolder = kind => 0);
        KilnLink_SetKilnShutdownCallbackPtr(shutdownHolder = OnStoreShutdown);
        KilnLink_SetUserStatsReceivedCallbackPtr(statsReceivedHolder = OnStatsReceived);
        KilnLink_SetUserStatsStoredCallbackPtr(statsStoredHolder = (game, result) => 0);
        KilnLink_SetFindLeaderboardCallbackPtr(findHolder = OnFind);
        KilnLink_SetFindOrCreateLeaderboardCallbackPtr(findOrCreateHolder = OnFindOrCreate);
        KilnLink_SetSetLeaderboardScoreCallbackPtr(scoreHolder = OnScoreStored);
        KilnLink_SetDownloadLeaderboardEntriesCallbackPtr(entriesHolder = OnEntries);
        KilnLink_SetAchievementStoredCallbackPtr(achievementHolder = OnAchievementStored);
        KilnLink_SetGameOverlayCallbackPtr(overlayHolder = OnOverlay);
        KilnLink_SetKilnServersDisconnectedCallbackPtr(serversDisconnectedResultHolder = result => 0);
        KilnLink_SetPolicyResponseCallbackPtr(policyHolder = secure => 0);
        KilnLink_SetGSClientApproveCallbackPtr(approveHolder = user => 0);
        KilnLink_SetGSClientDenyCallbackPtr(denyHolder = (user, reason, text) => 0);
        KilnLink_SetGSClientKickCallbackPtr(kickHolder = (user, reason) => 0);
    }

    void Start()
    {
        if (Initialised)
            RequestCurrentStats();
    }

    void Update()
    {
        if (!Initialised)
            return;
        try
        {
            KilnLink_Update();
        }
        catch (Exception e)
        {
            Debug.LogError(UpdateFailedPrefix + e.Message);
        }
    }

    void OnDestroy()
    {
        if (instance != this)
            return;
        instance = null;
        if (Initialised)
        {
            KilnLink_Shutdown();
            Debug.Log(ShutdownText);
        }
    }

    public void LogNotInitialised(string text)
    {
        if (!Application.isEditor)
            Debug.Log(text);
    }

    // Guarded forwards: only an initialised bridge is asked.
    public void FindLeaderboard(string name) { if (Ready()) KilnLink_FindLeaderboard(name); }
    public void FindOrCreateLeaderboard(string name) { if (Ready()) KilnLink_FindOrCreateLeaderboard(name); }
    public void FindOrCreateLeaderboardSpecific(string name, int sortOrder, int displayType)
    {
        if (Ready())
            KilnLink_FindOrCreateLeaderboard_Specific(name, sortOrder, displayType);
    }
    public void SetLeaderboardScore(string name, int score) { if (Ready()) KilnLink_SetLeaderboardScore(name, score); }
    public void DownloadLeaderboardEntries(string name, int start, int end)
    {
        if (Ready())
            KilnLink_DownloadLeaderboardEntries(name, start, end);
    }
    public ulong GetLeaderboardID(string name) { return Ready() ? KilnLink_GetLeaderboardID(name) : 0; }
    public void StoreAchievement(string name) { if (Ready()) KilnLink_StoreAchievement(name); }
    public void ClearAchievement(string name) { if (Ready()) KilnLink_ClearAchievement(name); }
    public bool GetAchievement(string name) { return Ready() && Flag(KilnLink_GetAchievement(name)); }
    public void RequestCurrentStats() { if (Ready()) KilnLink_RequestCurrentStats(); }
    public void ActivateOverlayToWebPage(string url) { if (Ready()) KilnLink_ActivateGameOverlayToWebPage(url); }

    bool Ready()
    {
        if (Initialised)
            return true;
        LogNotInitialised(NotInitialisedText);
        return false;
    }

    // Plain forwards.
    public string GetPersonaName() { return ReadText(KilnLink_User_GetPersonaName()); }
    public ulong GetLocalUserKilnID() { return KilnLink_User_GetLocalUserKilnID(); }
    public bool IsLocalServerStarted() { return Flag(KilnLink_IsLocalServerStarted()); }
    public void SetupGameServer() { KilnLink_SetupGameServer(); }
    public void CreateLobby() { KilnLink_Matchmaking_CreateLobby(); }
    public void JoinLobby(ulong lobby) { KilnLink_Matchmaking_JoinLobby(lobby); }
    public void LeaveLobby() { KilnLink_Matchmaking_LeaveLobby(CurrentLobby); }
    public void EndLobby() { KilnLink_Matchmaking_EndLobby(); }
    public bool IsInLobby() { return Flag(KilnLink_Matchmaking_IsInLobby()); }
    public void SetLobbyData(ulong lobby, string key, string value) { KilnLink_Matchmaking_SetLobbyData(lobby, key, value); }
    public string GetLobbyData(ulong lobby, string key) { return ReadText(KilnLink_Matchmaking_GetLobbyData(lobby, key)); }
    public int GetLobbyDataCount(ulong lobby) { return KilnLink_Matchmaking_GetLobbyDataCount(lobby); }
    public string GetLobbyKeyByIdx(ulong lobby, int index) { return ReadText(KilnLink_Matchmaking_GetLobbyKeyByIdx(lobby, index)); }

    // A new list each time; the slots themselves are shared.
    public List<LobbyMemberSlot> GetLobbyMembers()
    {
        return new List<LobbyMemberSlot>(LobbyMembers);
    }

    public void AddLobbyMember(ulong id)
    {
        foreach (LobbyMemberSlot slot in LobbyMembers)
            if (slot.KilnId == id)
                return;
        foreach (LobbyMemberSlot slot in LobbyMembers)
            if (slot.KilnId == 0)
            {
                slot.KilnId = id;
                return;
            }
    }

    // Appends a copy of the first `length` bytes, as a packet from the bridge is kept; a length
    // the array does not hold is refused rather than read past its end.
    public static void QueuePacket(int length, byte[] bytes)
    {
        if (bytes == null || length < 0 || length > bytes.Length)
        {
            Debug.LogError(PacketRefusedPrefix + "length " + length + " of an array of " + (bytes == null ? 0 : bytes.Length));
            return;
        }
        var copy = new byte[length];
        Array.Copy(bytes, copy, length);
        KilnLinkHook hook = Instance;
        if (hook != null)
            hook.KeepPacket(copy);
    }

    void KeepPacket(byte[] packet)
    {
        if (ReceivedPackets.Count >= MaxReceivedPackets)
            ReceivedPackets.RemoveRange(0, ReceivedPackets.Count - MaxReceivedPackets + 1);
        ReceivedPackets.Add(packet);
    }

    // The low byte of a bool the bridge passes.
    static bool Flag(int value) { return (value & 0xFF) != 0; }

    // A NUL-terminated 8-bit text the bridge keeps, read no further than MaxTextBytes.
    public static string ReadText(IntPtr text)
    {
        if (text == IntPtr.Zero)
            return "";
        int length = 0;
        while (length < MaxTextBytes && Marshal.ReadByte(text, length) != 0)
            ++length;
        var bytes = new byte[length];
        Marshal.Copy(text, bytes, 0, length);
        return Encoding.UTF8.GetString(bytes);
    }

    // The handlers. An exception must not unwind through the bridge's own frames: each handler
    // logs what its subscribers throw, and the bridge's pump goes on.
    static void Guarded(Action body)
    {
        try
        {
            body();
        }
        catch (Exception e)
        {
            Debug.LogError(CallbackFailedPrefix + e);
        }
    }

    static void OnMessage(int kind, int code, IntPtr text)
    {
        Guarded(() => Debug.Log(MessagePrefix + ReadText(text)));
    }

    static void OnPacket(int length, IntPtr bytes)
    {
        Guarded(() =>
        {
            if (length < 0 || (length > 0 && bytes == IntPtr.Zero))
            {
                Debug.LogError(PacketRefusedPrefix + "length " + length + " from the bridge");
                return;
            }
            if (instance == null)
                return;
            var copy = new byte[length];
            if (length > 0)
                Marshal.Copy(bytes, copy, 0, length);
            instance.KeepPacket(copy);
        });
    }

    static int OnStoreShutdown()
    {
        Guarded(() => Debug.Log(StoreShutdownText));
        return 0;
    }

    static int OnStatsReceived(int received)
    {
        Guarded(() =>
        {
            if (Flag(received) && instance != null)
                Debug.Log(StatsReceivedText);
        });
        return 0;
    }

    static int OnFind(IntPtr name, int found)
    {
        Guarded(() => Debug.Log(FindPrefix + Flag(found)));
        return 0;
    }

    static int OnFindOrCreate(IntPtr name, int found)
    {
        Guarded(() =>
        {
            bool isFound = Flag(found);
            Debug.Log(FindOrCreatePrefix + isFound);
            if (instance != null && instance.LeaderboardFound != null)
                instance.LeaderboardFound(ReadText(name), isFound);
        });
        return 0;
    }

    static int OnScoreStored(IntPtr name, int stored)
    {
        Guarded(() =>
        {
            Debug.Log(ScorePrefix + Flag(stored) + ScoreSeparator + ReadText(name));
            if (!Flag(stored))
                Debug.Log(ScoreRefusedText);
        });
        return 0;
    }

    static int OnEntries(IntPtr first, IntPtr entries)
    {
        Guarded(() =>
        {
            string text = ReadText(entries);
            Debug.Log(EntriesPrefix + text);
            if (instance != null && instance.EntriesDownloaded != null)
                instance.EntriesDownloaded(ReadText(first), text);
        });
        return 0;
    }

    static int OnAchievementStored(ulong game, int group, IntPtr name, uint current, uint max)
    {
        Guarded(() => Debug.Log(AchievementPrefix + game.ToString(System.Globalization.CultureInfo.InvariantCulture)));
        return 0;
    }

    static int OnOverlay(int active)
    {
        Guarded(() =>
        {
            bool open = Flag(active);
            Debug.Log(OverlayPrefix + open);
            if (instance != null && instance.MessageEvent != null)
                instance.MessageEvent(open);
        });
        return 0;
    }

    // The bridge's entry points, found among the program's own symbols.
    const string Bridge = "__Internal";

    [DllImport(Bridge)] static extern int TestMe();
    [DllImport(Bridge)] static extern int KilnLink_Init();
    [DllImport(Bridge)] static extern int KilnLink_IsValidID(ulong id);
    [DllImport(Bridge)] static extern void KilnLink_Shutdown();
    [DllImport(Bridge)] static extern void KilnLink_Update();
    [DllImport(Bridge)] static extern void KilnLink_FindLeaderboard([MarshalAs(UnmanagedType.LPStr)] string name);
    [DllImport(Bridge)] static extern void KilnLink_FindOrCreateLeaderboard([MarshalAs(UnmanagedType.LPStr)] string name);
    [DllImport(Bridge)] static extern void KilnLink_FindOrCreateLeaderboard_Specific([MarshalAs(UnmanagedType.LPStr)] string name, int sortOrder, int displayType);
    [DllImport(Bridge)] static extern void KilnLink_SetLeaderboardScore([MarshalAs(UnmanagedType.LPStr)] string name, int score);
    [DllImport(Bridge)] static extern void KilnLink_DownloadLeaderboardEntries([MarshalAs(UnmanagedType.LPStr)] string name, int start, int end);
    [DllImport(Bridge)] static extern ulong KilnLink_GetLeaderboardID([MarshalAs(UnmanagedType.LPStr)] string name);
    [DllImport(Bridge)] static extern void KilnLink_StoreAchievement([MarshalAs(UnmanagedType.LPStr)] string name);
    [DllImport(Bridge)] static extern void KilnLink_ClearAchievement([MarshalAs(UnmanagedType.LPStr)] string name);
    [DllImport(Bridge)] static extern int KilnLink_GetAchievement([MarshalAs(UnmanagedType.LPStr)] string name);
    [DllImport(Bridge)] static extern void KilnLink_RequestCurrentStats();
    [DllImport(Bridge)] static extern void KilnLink_ActivateGameOverlayToWebPage([MarshalAs(UnmanagedType.LPStr)] string url);
    [DllImport(Bridge)] static extern IntPtr KilnLink_User_GetPersonaName();
    [DllImport(Bridge)] static extern ulong KilnLink_User_GetLocalUserKilnID();
    [DllImport(Bridge)] static extern int KilnLink_User_InitiateGameConnection(ulong server, uint ip, ushort port);
    [DllImport(Bridge)] static extern void KilnLink_User_TerminateGameConnection(uint ip, ushort port);
    [DllImport(Bridge)] static extern int KilnLink_Networking_SendDataToClient(ulong user, int channel, IntPtr data, int length);
    [DllImport(Bridge)] static extern int KilnLink_Networking_CloseP2PSessionWithUser(ulong user);
    [DllImport(Bridge)] static extern int KilnLink_Networking_AcceptP2PSessionWithUser(ulong user);
    [DllImport(Bridge)] static extern uint KilnLink_Networking_GetP2P_IP(ulong user);
    [DllImport(Bridge)] static extern ushort KilnLink_Networking_GetP2P_Port(ulong user);
    [DllImport(Bridge)] static extern void KilnLink_Matchmaking_JoinLobby(ulong lobby);
    [DllImport(Bridge)] static extern void KilnLink_Matchmaking_CreateLobby();
    [DllImport(Bridge)] static extern void KilnLink_Matchmaking_LeaveLobby(ulong lobby);
    [DllImport(Bridge)] static extern void KilnLink_Matchmaking_KickFromLobby(ulong user);
    [DllImport(Bridge)] static extern void KilnLink_Matchmaking_EndLobby();
    [DllImport(Bridge)] static extern int KilnLink_Matchmaking_IsInLobby();
    [DllImport(Bridge)] static extern int KilnLink_Matchmaking_GetNumLobbyMembers(ulong lobby);
    [DllImport(Bridge)] static extern ulong KilnLink_Matchmaking_GetLobbyMemberByIdx(ulong lobby, int index);
    [DllImport(Bridge)] static extern int KilnLink_Matchmaking_SetLobbyData(ulong lobby, [MarshalAs(UnmanagedType.LPStr)] string key, [MarshalAs(UnmanagedType.LPStr)] string value);
    [DllImport(Bridge)] static extern IntPtr KilnLink_Matchmaking_GetLobbyData(ulong lobby, [MarshalAs(UnmanagedType.LPStr)] string key);
    [DllImport(Bridge)] static extern void KilnLink_Matchmaking_SetLobbyMemberData(ulong lobby, [MarshalAs(UnmanagedType.LPStr)] string key, [MarshalAs(UnmanagedType.LPStr)] string value);
    [DllImport(Bridge)] static extern IntPtr KilnLink_Matchmaking_GetLobbyMemberData(ulong lobby, ulong user, [MarshalAs(UnmanagedType.LPStr)] string key);
    [DllImport(Bridge)] static extern int KilnLink_Matchmaking_GetLobbyDataCount(ulong lobby);
    [DllImport(Bridge)] static extern IntPtr KilnLink_Matchmaking_GetLobbyKeyByIdx(ulong lobby, int index);
    [DllImport(Bridge)] static extern ulong KilnLink_Matchmaking_GetLobbyOwner(ulong lobby);
    [DllImport(Bridge)] static extern void KilnLink_Matchmaking_RequestLobbyList(int maximum);
    [DllImport(Bridge)] static extern int KilnLink_Matchmaking_GetLobbyListCount();
    [DllImport(Bridge)] static extern ulong KilnLink_Matchmaking_GetLobbyIDByIndex(int index);
    [DllImport(Bridge)] static extern IntPtr KilnLink_Friends_GetFriendPersonaName(ulong user);
    [DllImport(Bridge)] static extern IntPtr KilnLink_Friends_GetPersonaName();
    [DllImport(Bridge)] static extern int KilnLink_Friends_IsUserInSource(ulong user, ulong source);
    [DllImport(Bridge)] static extern void KilnLink_Friends_ActivateGameOverlayInviteDialog(ulong lobby);
    [DllImport(Bridge)] static extern int KilnLink_Friends_GetMediumFriendAvatar(ulong user);
    [DllImport(Bridge)] static extern void KilnLink_KilnMatchmakingServers_PingServer(uint ip, ushort port);
    [DllImport(Bridge)] static extern int KilnLink_KilnMatchmakingServers_GetPingStatus();
    [DllImport(Bridge)] static extern void KilnLink_KilnMatchmakingServers_ReleaseRequest(uint request);
    [DllImport(Bridge)] static extern void KilnLink_KilnMatchmakingServers_RequestInternetServerList(uint app);
    [DllImport(Bridge)] static extern void KilnLink_KilnMatchmakingServers_RequestLANServerList(uint app);
    [DllImport(Bridge)] static extern int KilnLink_KilnMatchmakingServers_GetServerListCount();
    [DllImport(Bridge)] static extern uint KilnLink_KilnMatchmakingServers_GetServerIP(int index);
    [DllImport(Bridge)] static extern ushort KilnLink_KilnMatchmakingServers_GetServerPort(int index);
    [DllImport(Bridge)] static extern IntPtr KilnLink_KilnMatchmakingServers_GetServerName(int index);
    [DllImport(Bridge)] static extern IntPtr KilnLink_KilnMatchmakingServers_GetServerDescription(int index);
    [DllImport(Bridge)] static extern int KilnLink_KilnMatchmakingServers_GetServerPing(int index);
    [DllImport(Bridge)] static extern int KilnLink_KilnMatchmakingServers_GetServerDoNotRefresh(int index);
    [DllImport(Bridge)] static extern uint KilnLink_Utils_GetApId();
    [DllImport(Bridge)] static extern int KilnLink_Utils_GetImageSize(int image);
    [DllImport(Bridge)] static extern int KilnLink_Utils_GetImageRGBA(int image, byte[] buffer, int size);
    [DllImport(Bridge)] static extern void KilnLink_SetupGameServer();
    [DllImport(Bridge)] static extern int KilnLink_IsLocalServerStarted();

    [DllImport(Bridge)] static extern void KilnLink_SetMessageCallbackPtr(KilnMessageDelegate callback);
    [DllImport(Bridge)] static extern void KilnLink_SetDataReceivedCallbackPtr(NetPacketReceivedDelegate callback);
    [DllImport(Bridge)] static extern void KilnLink_SetPersonaStateChangeCallbackPtr(personaStateChangeCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetLobbyChatUpdateCallbackPtr(lobbyChatUpdateCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetLobbyDataUpdatedCallbackPtr(lobbyDataUpdatedCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetLobbyCreatedCallbackPtr(lobbyCreatedCallbackPtr callback);
    [DllImport(Bridge)] static extern void KilnLink_SetLobbyEnteredCallbackPtr(lobbyEnteredCallbackPtr callback);
    [DllImport(Bridge)] static extern void KilnLink_SetLobbyGameCreatedCallbackPtr(lobbyGameCreatedCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetBeginAuthResponseCallbackPtr(beginAuthResponseCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetP2PSessionRequestCallbackPtr(P2PSessionRequestCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetP2PSessionConnectFailCallbackPtr(P2PSessionConnectFailCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetAvatarImageLoadedCallbackPtr(avatarImageLoadedCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetKilnServersConnectedCallbackPtr(kilnServersConnected callback);
    [DllImport(Bridge)] static extern void KilnLink_SetKilnServersDisconnectedCallbackPtr(kilnServersDisconnected callback);
    [DllImport(Bridge)] static extern void KilnLink_SetKilnServerConnectFailureCallbackPtr(kilnServerConnectFailureCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetServerListRefreshCompleteCallbackPtr(serverListRefreshCompleteCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetIPCFailureCallbackPtr(IPCFailureCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetKilnShutdownCallbackPtr(kilnShutdownCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetUserStatsReceivedCallbackPtr(userStatsReceivedCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetUserStatsStoredCallbackPtr(userStatsStoredCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetFindLeaderboardCallbackPtr(findLeaderboardCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetFindOrCreateLeaderboardCallbackPtr(findOrCreateLeaderboardCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetSetLeaderboardScoreCallbackPtr(setLeaderboardScoreCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetDownloadLeaderboardEntriesCallbackPtr(downloadLeaderboardEntriesCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetAchievementStoredCallbackPtr(achievementStoredCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetGameOverlayCallbackPtr(gameOverlayCallback callback);
    // The same entry point as the first disconnect setter, for the other disconnect shape.
    [DllImport(Bridge)] static extern void KilnLink_SetKilnServersDisconnectedCallbackPtr(serversDisconnectedCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetPolicyResponseCallbackPtr(policyResponseCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetGSClientApproveCallbackPtr(GSClientApproveCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetGSClientDenyCallbackPtr(GSClientDenyCallback callback);
    [DllImport(Bridge)] static extern void KilnLink_SetGSClientKickCallbackPtr(GSClientKickCallback callback);
}
