/*
 * Fills an Animation from JSON after bringing older field names up to date in a working copy.
 * Declared renames are applied first, then the old visibility flag becomes a culling type, and
 * only then does the class's own Transfer read the result. In that order, a field that a rename
 * turns into the flag is converted as well.
 */
#include "Tools/DataBuilder/AnimationImporter.h"

#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"

using nlohmann::json;

void ImportAnimation(Object& object, const json& fields, const JsonReadTransfer::ReferenceResolver& resolve)
{
    Animation& animation = static_cast<Animation&>(object);
    json renamed = fields;
    for (const TransferNameConversion& conversion : GetDeclaredTransferNameConversions())
    {
        // The registry holds the renames of other classes too, so entries are filtered by type
        // name.
        if (std::strcmp(conversion.typeName, "Animation") != 0 || !renamed.contains(conversion.oldName))
            continue;
        // Without this check the old field's value would silently overwrite the new one's.
        if (renamed.contains(conversion.newName))
            throw DescriptionError(std::string("field '") + conversion.oldName + "': given together with its new name '" + conversion.newName + "'");
        renamed[conversion.newName] = renamed[conversion.oldName];
        renamed.erase(conversion.oldName);
    }
    // The visibility flag of older files is the culling type now: true animates only while a
    // Renderer below is visible (type 1), false always (type 0).
    if (renamed.contains("m_AnimateOnlyIfVisible"))
    {
        const json flag = renamed["m_AnimateOnlyIfVisible"];
        if (!flag.is_boolean())
            throw DescriptionError("field 'm_AnimateOnlyIfVisible': expected true or false, got " + flag.dump());
        if (renamed.contains("m_CullingType"))
            throw DescriptionError("field 'm_AnimateOnlyIfVisible': given together with 'm_CullingType'");
        renamed["m_CullingType"] = flag.get<bool>() ? int(Animation::kCullingBasedOnRenderers) : int(Animation::kCullingAlwaysAnimate);
        renamed.erase("m_AnimateOnlyIfVisible");
    }
    JsonReadTransfer transfer(renamed, resolve);
    animation.Transfer(transfer);
    // Runs last, so a name that neither step converted and Transfer did not read is reported.
    transfer.CheckAllFieldsUsed();
}
