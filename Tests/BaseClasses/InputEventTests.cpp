/*
 * Checks that an input event record behaves as a plain value although it holds its command name
 * through a pointer. A new record starts as an ignore event with zero fields, and copies and
 * assignments must carry the fields over while getting their own name storage. The copy tests
 * build records from one filled-in sample and compare fields with a shared helper, checking the
 * name separately. The last test fixes the byte layout.
 */
#include "Runtime/BaseClasses/InputEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

TEST(InputEvent, NewRecordIsAnIgnoreEventWithEveryFieldZero)
{
    InputEvent event;
    EXPECT_EQ(InputEvent::kIgnore, event.type);
    // Fixes the number behind kIgnore as well, so renumbering the enum fails here.
    EXPECT_EQ(11, event.type);
    EXPECT_EQ(0.0f, event.mousePosition.x);
    EXPECT_EQ(0.0f, event.mousePosition.y);
    EXPECT_EQ(0.0f, event.delta.x);
    EXPECT_EQ(0.0f, event.delta.y);
    EXPECT_EQ(0, event.button);
    EXPECT_EQ(0, event.modifiers);
    EXPECT_EQ(0.0f, event.pressure);
    EXPECT_EQ(0, event.clickCount);
    EXPECT_EQ(0, event.character);
    EXPECT_EQ(0, event.keyCode);
    // A record without a name reads as an empty string, not as null.
    EXPECT_STREQ("", event.GetCommandName());
}

namespace
{
// Gives each field a value other than its default, so a field forgotten in a copy shows up as a
// mismatch.
InputEvent MakeKeyEvent(const char* command)
{
    InputEvent event;
    event.type = InputEvent::kKeyDown;
    event.mousePosition = Vector2f(10.5f, -3.0f);
    event.delta = Vector2f(1.0f, 2.0f);
    event.button = 2;
    event.modifiers = 5;
    event.pressure = 0.75f;
    event.clickCount = 3;
    event.character = 'q';
    event.keyCode = 113;
    event.SetCommandName(command);
    return event;
}

// Leaves the command name out, because the tests check its text and its address separately.
void ExpectSameFields(const InputEvent& expected, const InputEvent& actual)
{
    EXPECT_EQ(expected.type, actual.type);
    EXPECT_EQ(expected.mousePosition.x, actual.mousePosition.x);
    EXPECT_EQ(expected.mousePosition.y, actual.mousePosition.y);
    EXPECT_EQ(expected.delta.x, actual.delta.x);
    EXPECT_EQ(expected.delta.y, actual.delta.y);
    EXPECT_EQ(expected.button, actual.button);
    EXPECT_EQ(expected.modifiers, actual.modifiers);
    EXPECT_EQ(expected.pressure, actual.pressure);
    EXPECT_EQ(expected.clickCount, actual.clickCount);
    EXPECT_EQ(expected.character, actual.character);
    EXPECT_EQ(expected.keyCode, actual.keyCode);
}
} // namespace

TEST(InputEvent, CopyOwnsItsCommandNameAfterTheSourceIsGone)
{
    std::unique_ptr<InputEvent> source(new InputEvent(MakeKeyEvent("Copy")));
    InputEvent copy(*source);
    // Compared while the source still lives: two different addresses show that the name was
    // duplicated, not shared.
    EXPECT_NE(source->GetCommandName(), copy.GetCommandName());
    // Built independently, since the source is destroyed before the comparison.
    InputEvent reference = MakeKeyEvent("Copy");
    source.reset();
    ExpectSameFields(reference, copy);
    EXPECT_STREQ("Copy", copy.GetCommandName());
}

TEST(InputEvent, AssignmentReplacesTheCommandNameIncludingWithNone)
{
    InputEvent target = MakeKeyEvent("Paste");
    InputEvent withoutName;
    // The target already holds "Paste", so assigning a nameless record has to remove the old name.
    target = withoutName;
    ExpectSameFields(withoutName, target);
    EXPECT_STREQ("", target.GetCommandName());

    InputEvent named = MakeKeyEvent("SelectAll");
    target = named;
    ExpectSameFields(named, target);
    EXPECT_STREQ("SelectAll", target.GetCommandName());
    EXPECT_NE(named.GetCommandName(), target.GetCommandName());

    // Assigning a record to itself keeps its name.
    InputEvent& alias = target;
    // An assignment that freed the old name before copying would lose the text here.
    target = alias;
    EXPECT_STREQ("SelectAll", target.GetCommandName());
}

TEST(InputEvent, FieldsKeepTheRecordOrderWithTheNameAsANaturallyAlignedPointer)
{
    // The record is type, position, delta, button, modifiers, pressure, clicks, character, key
    // code, then the command name: each field after the one before, the 16-bit pair packed.
    // The record is not standard-layout (its name is private), so offsets are measured in an object.
    const InputEvent e;
    auto at = [&e](const void* field) {
        return size_t(static_cast<const char*>(field) - reinterpret_cast<const char*>(&e));
    };
    const size_t offsets[] = {at(&e.type),      at(&e.mousePosition), at(&e.delta),
                              at(&e.button),    at(&e.modifiers),     at(&e.pressure),
                              at(&e.clickCount), at(&e.character),    at(&e.keyCode),
                              InputEvent::CommandNameOffset()};
    // Each offset is the previous one plus that field's size: type takes 4 bytes, each vector 8,
    // so button lands at 20. The 16-bit pair sits at 36 and 38 and ends at 40, where a pointer
    // needs no padding.
    const size_t expected[] = {0, 4, 12, 20, 24, 28, 32, 36, 38, 40};
    for (size_t i = 0; i < sizeof(offsets) / sizeof(offsets[0]); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], offsets[i]);
    }
    EXPECT_EQ(0u, InputEvent::CommandNameOffset() % alignof(char*));
    // Nothing follows the pointer: 48 bytes in total with 8-byte pointers, 44 with 4-byte ones.
    EXPECT_EQ(40 + sizeof(char*), sizeof(InputEvent));
}
