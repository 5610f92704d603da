/*
 * Checks that FieldErrors keeps fields in the order they were first added while a later outcome
 * replaces the earlier one.
 */
#include "core/field_errors.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(FieldErrors, KeepTheOrderCheckedAndTheLastOutcomeOfEachField)
{
    FieldErrors errors{{u"name"_s, std::nullopt}, {u"phone"_s, u"Invalid phone"_s}};
    EXPECT_FALSE(errors.isValid());
    EXPECT_EQ(errors.firstInvalid(), u"phone"_s);
    EXPECT_EQ(errors.error(u"phone"_s), u"Invalid phone"_s);
    EXPECT_EQ(errors.error(u"unchecked"_s), std::nullopt);

    // The name field already holds the first place, so its new error comes before that of the
    // phone.
    errors.set(u"name"_s, u"Name is required"_s);
    EXPECT_EQ(errors.firstInvalid(), u"name"_s);
    // Clears both errors in place and appends pin, giving three checks.
    errors.merge(
        FieldErrors{{u"name"_s, std::nullopt}, {u"phone"_s, std::nullopt}, {u"pin"_s, std::nullopt}});
    EXPECT_TRUE(errors.isValid());
    ASSERT_EQ(errors.checks().size(), 3);
    EXPECT_EQ(errors.checks()[2].first, u"pin"_s);
    EXPECT_TRUE(FieldErrors().isValid());
}

} // namespace
} // namespace zavod
