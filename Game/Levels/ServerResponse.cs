using System.Collections.Generic;

// Parses the online level service's replies into level records and values.
public static class ServerResponse
{
    public static List<LevelInfo> ParseA(string reply, string source) { throw Unbuilt.Member("ServerResponse", "ParseA"); }
    public static LevelInfo ParseSingleLevel(string reply, string source) { throw Unbuilt.Member("ServerResponse", "ParseSingleLevel"); }
    public static bool IsSuccess(string reply) { throw Unbuilt.Member("ServerResponse", "IsSuccess"); }
    public static string ParseB(string reply) { throw Unbuilt.Member("ServerResponse", "ParseB"); }
    public static string ParseD(string reply) { throw Unbuilt.Member("ServerResponse", "ParseD"); }
    public static string ParseC(string reply) { throw Unbuilt.Member("ServerResponse", "ParseC"); }
    public static LevelInfo ParseLevel(TagReader reader, string source) { throw Unbuilt.Member("ServerResponse", "ParseLevel"); }
}
