using System.Collections.Generic;

// The list searches of the menu: small predicates that match a level record by identifier or by
// name, for List.Find, FindIndex and RemoveAll. Texts compare by ordinal rules, never the culture's.
public partial class MenuSystem
{
    // The record whose identifier equals the text held.
    public sealed class IdentifierIs
    {
        readonly string m_Identifier;
        public IdentifierIs(string identifier) { m_Identifier = identifier; }
        public bool Matches(LevelInfo level) { return level != null && string.Equals(level.id, m_Identifier, System.StringComparison.Ordinal); }
        public static implicit operator System.Predicate<LevelInfo>(IdentifierIs match) { return match.Matches; }
    }

    // The record whose identifier equals the level the menu is waiting to open, read when asked.
    public sealed class PendingIdentifierIs
    {
        readonly MenuSystem m_Owner;
        public PendingIdentifierIs(MenuSystem owner) { m_Owner = owner; }
        public bool Matches(LevelInfo level)
        {
            return level != null && m_Owner != null && string.Equals(level.id, m_Owner.pendingLevelName, System.StringComparison.Ordinal);
        }
        public static implicit operator System.Predicate<LevelInfo>(PendingIdentifierIs match) { return match.Matches; }
    }

    // The record whose identifier is the very text object at a place of a list of identifiers.
    public sealed class IdentifierIsEntry
    {
        readonly List<string> m_Identifiers;
        readonly int m_Index;
        public IdentifierIsEntry(List<string> identifiers, int index) { m_Identifiers = identifiers; m_Index = index; }
        public bool Matches(LevelInfo level)
        {
            if (level == null || m_Identifiers == null || m_Index < 0 || m_Index >= m_Identifiers.Count)
                return false;
            return (object)level.id == (object)m_Identifiers[m_Index];
        }
        public static implicit operator System.Predicate<LevelInfo>(IdentifierIsEntry match) { return match.Matches; }
    }

    // The record whose name equals the text held.
    public sealed class NameIs
    {
        readonly string m_Name;
        public NameIs(string name) { m_Name = name; }
        public bool Matches(LevelInfo level) { return level != null && string.Equals(level.name, m_Name, System.StringComparison.Ordinal); }
        public static implicit operator System.Predicate<LevelInfo>(NameIs match) { return match.Matches; }
    }
}
