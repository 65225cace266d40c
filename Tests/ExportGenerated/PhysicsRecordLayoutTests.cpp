// The managed physics records keep their fields in the documented order on this 64-bit runtime,
// each after the one before, with references pointer-aligned; native code reads the offsets from
// the runtime, so only the order is a contract.
#include "Tests/ExportGenerated/BindingsTestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Field
{
    std::string name;
    uint32_t offset;
};

std::vector<Field> InstanceFields(MonoClass* klass)
{
    std::vector<Field> fields;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        if (!(mono_field_get_flags(field) & 0x10))  // not static
            fields.push_back(Field{mono_field_get_name(field), mono_field_get_offset(field)});
    return fields;
}
} // namespace

TEST(PhysicsRecordLayout, RecordsKeepTheirFieldOrderWithNaturallyAlignedReferences)
{
    const struct
    {
        const char* className;
        std::vector<std::string> fields;
    } records[] = {
        {"RaycastHit", {"m_Point", "m_Normal", "m_FaceID", "m_Distance", "m_U", "m_V", "m_Collider"}},
        {"ContactPoint", {"m_Point", "m_Normal", "m_ThisCollider", "m_OtherCollider"}},
        {"Collision", {"m_RelativeVelocity", "m_Rigidbody", "m_Collider", "m_Contacts"}},
        {"WheelHit", {"m_Point", "m_Normal", "m_ForwardDir", "m_SidewaysDir", "m_Force", "m_ForwardSlip", "m_SidewaysSlip",
                      "m_Collider"}},
    };
    for (const auto& record : records)
    {
        SCOPED_TRACE(record.className);
        MonoClass* klass = mono_class_from_name(EngineImage(), "MirelEngine", record.className);
        ASSERT_NE(nullptr, klass);
        const std::vector<Field> fields = InstanceFields(klass);
        ASSERT_EQ(record.fields.size(), fields.size());
        for (size_t i = 0; i < fields.size(); ++i)
        {
            EXPECT_EQ(record.fields[i], fields[i].name);
            if (i > 0)
            {
                EXPECT_GT(fields[i].offset, fields[i - 1].offset) << fields[i].name;
            }
        }
        // The last field of each is a reference: 8 bytes, 8-aligned.
        EXPECT_EQ(0u, fields.back().offset % 8u);
    }
    // The 32-bit sizes grow only by pointer width and alignment: RaycastHit 40 + 8, ContactPoint
    // 24 + 2 x 8, WheelHit 60 + 4 padding + 8.
    uint32_t alignment = 0;
    EXPECT_EQ(48, mono_class_value_size(mono_class_from_name(EngineImage(), "MirelEngine", "RaycastHit"), &alignment));
    EXPECT_EQ(40, mono_class_value_size(mono_class_from_name(EngineImage(), "MirelEngine", "ContactPoint"), &alignment));
    EXPECT_EQ(72, mono_class_value_size(mono_class_from_name(EngineImage(), "MirelEngine", "WheelHit"), &alignment));
}
