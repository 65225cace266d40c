using System;
using System.Collections;
using System.Reflection;

// Marks a field of a plain data class as an entry of the table ObjectToHashtable makes: stored
// under `Key`; with `NestedType`, the value is itself an attributed object to convert; with
// `IsCollection`, the value is a sequence of attributed objects, converted one by one.
[AttributeUsage(AttributeTargets.Field, AllowMultiple = true, Inherited = true)]
public class HashtableFieldAttribute : Attribute
{
    public string Key;
    public Type NestedType;
    public bool IsCollection;

    public HashtableFieldAttribute(string key) : this(key, null, false) {}
    public HashtableFieldAttribute(string key, Type nestedType) : this(key, nestedType, false) {}
    public HashtableFieldAttribute(string key, Type nestedType, bool isCollection)
    {
        Key = key;
        NestedType = nestedType;
        IsCollection = isCollection;
    }

    // The table of an object's attributed fields, public or not; an object without any gives an
    // empty table (as does null).
    public static Hashtable ObjectToHashtable(object source)
    {
        var table = new Hashtable();
        if (source == null)
            return table;
        const BindingFlags flags = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;
        foreach (FieldInfo field in source.GetType().GetFields(flags))
        {
            foreach (object found in field.GetCustomAttributes(typeof(HashtableFieldAttribute), true))
            {
                var attribute = (HashtableFieldAttribute)found;
                object value = field.GetValue(source);
                if (attribute.IsCollection)
                {
                    var list = new ArrayList();
                    var sequence = value as IEnumerable;
                    if (sequence != null)
                        foreach (object element in sequence)
                            list.Add(ObjectToHashtable(element));
                    table[attribute.Key] = list;
                }
                else if (attribute.NestedType != null)
                    table[attribute.Key] = ObjectToHashtable(value);
                else
                    table[attribute.Key] = value;
            }
        }
        return table;
    }
}
