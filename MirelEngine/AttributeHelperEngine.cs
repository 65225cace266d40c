using System;
using System.Collections.Generic;

namespace MirelEngine
{
    // Attribute scans of script classes that the engine calls by name.
    internal class AttributeHelperEngine
    {
        // The component types a script class requires, walking up to MonoBehaviour. A class that
        // derives directly from MonoBehaviour and carries exactly one attribute gives that
        // attribute's three slots as they stand, null entries included; otherwise the non-null
        // types of every attribute in order. Null when no class of the chain requires anything.
        public static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> result = null;
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                object[] attributes = klass.GetCustomAttributes(typeof(RequireComponent), false);
                Type baseType = klass.BaseType;
                foreach (RequireComponent attribute in attributes)
                {
                    if (result == null && attributes.Length == 1 && baseType == typeof(MonoBehaviour))
                        return new Type[] { attribute.m_Type0, attribute.m_Type1, attribute.m_Type2 };
                    if (result == null)
                        result = new List<Type>();
                    if (attribute.m_Type0 != null)
                        result.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null)
                        result.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null)
                        result.Add(attribute.m_Type2);
                }
                klass = baseType;
            }
            return result == null ? null : result.ToArray();
        }

        // True when a class of the chain up to MonoBehaviour carries ExecuteInEditMode itself.
        public static bool CheckIsEditorScript(Type klass)
        {
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                if (klass.GetCustomAttributes(typeof(ExecuteInEditMode), false).Length != 0)
                    return true;
                klass = klass.BaseType;
            }
            return false;
        }
    }
}
