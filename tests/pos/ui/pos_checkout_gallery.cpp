/*
 * Sets up the two dialogs with sample data and saves them as PNG files, once per language. The
 * only check on a picture is that it could be written. The dialogs are created directly instead of
 * through their coroutines, so nothing has to be awaited at the end.
 */
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "pos/ui/open_shift_dialog.h"
#include "pos/ui/payment_dialog.h"
#include "till_dialog_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// Pictures of the payment dialog with a split payment and of the open-shift prompt, English and
// Arabic, for a person to look at. A program of its own, built with the suites but not run by
// CTest: build/dev/tests/pos/ui/pos_checkout_gallery, writing into ZAVOD_GALLERY_DIR (default
// /tmp/zavod_pos).
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QString folder()
{
    // A variable that is unset and one that is set but empty both lead to the default folder.
    const QString given = qEnvironmentVariable("ZAVOD_GALLERY_DIR");
    return given.isEmpty() ? u"/tmp/zavod_pos"_s : given;
}

class PosCheckoutGallery : public test::TillDialogTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        TillDialogTest::SetUp();
        // Theme and language are set before any dialog exists, so its texts and layout are built
        // in them.
        test::useLook(ThemeBrightness::light, language());
        services().registerPermanent(std::make_shared<ScannerInputService>());
        QDir().mkpath(folder());
    }
    QString language() const { return QString::fromLatin1(GetParam()); }
    bool arabic() const { return language() == u"ar"_s; }
    // Lets pending events run first so the picture shows the finished layout. The language ends
    // the name, as in payment_split_ar.png, which keeps the two runs from overwriting each other.
    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = folder() + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(window().grabWithDialogs().save(path)) << path.toStdString();
    }
};

TEST_P(PosCheckoutGallery, PaymentDialogWithASplitPayment)
{
    openOwnerShift();
    openPos();
    // The cart comes to 2 x 1850 + 4200 = 7900, or 79.00.
    pos().addProduct(addProduct(arabic() ? u"قهوة عربية"_s : u"Arabic coffee"_s, 1850), 2);
    pos().addProductQty1(addProduct(arabic() ? u"كعكة التمر"_s : u"Date cake"_s, 4200));
    Customer customer;
    customer.id = u"c1"_s;
    customer.name = arabic() ? u"منى السيد"_s : u"Mona Said"_s;
    customer.creditLimit = 50000;
    pos().customer = customer;
    auto* dialog = new PaymentDialog(pos(), window().widget());
    dialog->show();
    test::drainEvents();
    dialog->amountEdit(0)->setText(u"40"_s);
    dialog->addMethodButton(u"card"_s)->click();
    dialog->amountEdit(1)->setText(u"30"_s);
    dialog->referenceEdit(1)->setText(u"4471"_s);
    // Cash 40 and card 30 leave 9.00 for the credit row to pick up.
    dialog->addMethodButton(u"credit"_s)->click();
    save(u"payment_split"_s);
    // Cash and card now make 80.00, more than the 79.00 due.
    dialog->amountEdit(0)->setText(u"50"_s);
    save(u"payment_change"_s);
    dialog->deleteLater();
}

TEST_P(PosCheckoutGallery, OpenShiftPrompt)
{
    openPos();
    auto* dialog = new OpenShiftDialog(pos(), window().widget());
    dialog->show();
    save(u"open_shift"_s);
    // Submitting an empty field brings up the error for the second picture.
    dialog->cashField()->lineEdit()->clear();
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    save(u"open_shift_empty"_s);
    dialog->deleteLater();
}

// Four pictures in two languages make eight files.
INSTANTIATE_TEST_SUITE_P(Languages, PosCheckoutGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
