/*
 * Checks that a fixed list of message keys gives the exact English and Arabic wording. One table
 * of keys and expected texts is walked once, and each row is compared with the "en" and "ar"
 * tables of the AppTranslations singleton, so a missing, renamed or reworded key fails in the
 * language it concerns. Neither a server nor a database takes part.
 */
#include "core/translations.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The texts the phones show, as the phone API specifies them, in both tables.
TEST(LanApiTextsTest, PhoneErrorTextsAreInBothLanguages)
{
    struct Case {
        QString key;
        QString english;
        QString arabic;
    };
    // The placeholders @field and @name belong to the expected texts: the lookup gives the raw
    // template, before a field or waiter name is put in.
    const Case cases[] = {
        {u"lan.error.badField"_s, u"Invalid value for \"@field\"."_s, u"قيمة غير صالحة للحقل \"@field\"."_s},
        {u"lan.error.unauthorized"_s, u"Please sign in again."_s, u"يرجى تسجيل الدخول مرة أخرى."_s},
        {u"lan.error.invalidCredentials"_s, u"Wrong username or password."_s,
            u"اسم المستخدم أو كلمة المرور غير صحيحة."_s},
        {u"waiters.error.invalidPin"_s, u"Wrong PIN."_s, u"رمز PIN غير صحيح."_s},
        {u"lan.error.invalidPairingCode"_s,
            u"Wrong pairing code. Check it on the POS: Settings → Café & local network."_s,
            u"رمز الاقتران غير صحيح. تحقّق منه في نقطة البيع: الإعدادات ← المقهى والشبكة المحلية."_s},
        {u"lan.error.forbidden"_s, u"You are not allowed to do this."_s, u"لا تملك صلاحية القيام بهذا."_s},
        {u"lan.error.otherWaiter"_s, u"This table is handled by @name."_s, u"هذه الطاولة يخدمها @name."_s},
        {u"lan.error.accountDisabled"_s, u"This waiter account is disabled. Ask the manager."_s,
            u"حساب الكابتن هذا معطّل. راجع المدير."_s},
        {u"lan.error.notFound"_s, u"Not found — it may have been closed or removed."_s,
            u"غير موجود — ربما أُغلق أو حُذف."_s},
        {u"lan.error.tooMany"_s, u"Too many attempts. Wait a minute and try again."_s,
            u"محاولات كثيرة. انتظر دقيقة ثم حاول مرة أخرى."_s},
        {u"lan.error.server"_s, u"Something went wrong on the POS. Try again."_s,
            u"حدث خطأ في نقطة البيع. حاول مرة أخرى."_s},
    };
    const AppTranslations& tables = AppTranslations::instance();
    for (const Case& c : cases) {
        // EXPECT keeps the loop going after a mismatch, and the streamed key tells which row
        // failed.
        EXPECT_EQ(tables.table(u"en"_s).value(c.key), c.english) << c.key.toStdString();
        EXPECT_EQ(tables.table(u"ar"_s).value(c.key), c.arabic) << c.key.toStdString();
    }
}

} // namespace
} // namespace zavod
