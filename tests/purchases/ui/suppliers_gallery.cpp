/*
 * Fills the database with suppliers, purchases and a payment, then walks through the list, the
 * side panel and two dialogs and saves a picture of each state. The steps build on each other: the
 * panel and the payment dialog need the supplier selected earlier, and each dialog is closed
 * before the next one opens. The whole walk is repeated for each pairing of language and theme,
 * and both are part of the file names.
 */
#include "core/dialog_service.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "purchases/ui/supplier_dialogs.h"
#include "purchases/ui/supplier_form_dialog.h"
#include "purchases/ui/supplier_payment_dialog.h"
#include "purchases/ui/suppliers_view.h"
#include "suppliers_ui_fixture.h"

#include <QDialog>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <tuple>

// Pictures of the suppliers screen and its dialogs for a person to look at, written to
// /tmp/zavod_suppliers/. A program of its own, built with the suites but not run by CTest:
// build/<preset>/tests/purchases/ui/suppliers_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_suppliers"_s;

class SuppliersGallery : public test::SuppliersUiTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, ThemeBrightness>> {
public:
    void SetUp() override
    {
        SuppliersUiTest::SetUp();
        QDir().mkpath(kFolder);
        // Comes after the base SetUp, so that the look of this run is the one that stays.
        test::useLook(std::get<1>(GetParam()), language());
        test::drainEvents();
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }

    void save(const QString& name)
    {
        test::drainEvents();
        const QString look = std::get<1>(GetParam()) == ThemeBrightness::dark ? u"dark"_s : u"light"_s;
        // The list in Arabic and dark, for example, becomes 01_list_ar_dark.png.
        const QString path = kFolder + u'/' + name + u'_' + language() + u'_' + look + u".png"_s;
        // A failed ASSERT leaves this helper alone, so the later pictures are still tried.
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // Rejecting the dialogs lets the task that opened them finish, so this has to come before that
    // task is awaited.
    template <typename D> void closeAll()
    {
        for (D* dialog : window()->findChildren<D*>()) {
            dialog->reject();
        }
        test::drainEvents();
    }
};

TEST_P(SuppliersGallery, Screens)
{
    const Supplier busiest = addSupplier(u"Nile Mills"_s, u"0100 123 4567"_s, 25000);
    // The calls to addSupplier here give a name, a phone and a balance, so the other details are
    // written straight into the row.
    execute(u"UPDATE suppliers SET email = 'orders@nilemills.example', address = '12 Corniche St, Cairo',"
            " notes = 'Deliveries on Sundays' WHERE id = '%1'"_s.arg(busiest.id));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    addPurchase(busiest.id, 120000, 0, now.addDays(-9), false, u"INV-4410"_s);
    addPurchase(busiest.id, 80000, 50000, now.addDays(-6));
    addPurchase(busiest.id, 30000, 0, now.addDays(-4), true);
    addPurchase(busiest.id, 45000, 45000, now.addDays(-2));
    test::await(suppliers.applyPayment(busiest.id, 60000, u"Bank transfer"_s));
    addSupplier(
        u"\u0645\u0637\u0627\u062D\u0646 \u0627\u0644\u062F\u0644\u062A\u0627"_s, u"0122 765 4321"_s, 0);
    addSupplier(u"Fresh Farm"_s, std::nullopt, 9900);
    addSupplier(u"Zero Paper Co"_s, u"0111 000 2222"_s, 0);
    // Mixes rows with and without a phone or a balance. For i = 1 there is a phone and 1 * 1250 *
    // 2 = 2500, and for i = 3 no phone and 5000.
    for (int i = 0; i < 8; ++i) {
        addSupplier(u"Supplier %1"_s.arg(i + 1),
            i % 3 == 0 ? std::nullopt : std::optional(u"0155 000 %1"_s.arg(1000 + i)),
            (i % 2) * 1250 * (i + 1));
    }

    showView();
    save(u"01_list"_s);
    // `busiest` was taken before the update, the purchases and the payment, so the supplier is
    // read again.
    test::await(controller().selectSupplier(stored(busiest.id)));
    save(u"02_panel_activity"_s);
    auto* tabs = window()->findChild<QTabWidget*>();
    tabs->setCurrentIndex(1);
    save(u"03_panel_purchases"_s);
    tabs->setCurrentIndex(0);

    QCoro::Task<> form = openSupplierForm(&controller(), std::nullopt, window());
    test::drainEvents();
    QPointer<SupplierFormDialog> formDialog = openDialog<SupplierFormDialog>();
    formDialog->nameField()->setText(QString());
    formDialog->phoneField()->setText(u"12"_s);
    formDialog->emailField()->setText(u"a@b"_s);
    // The refused save leaves the form open with its errors showing.
    formDialog->primaryButton()->click();
    save(u"04_form_errors"_s);
    closeAll<SupplierFormDialog>();
    test::await(std::move(form));

    // Selecting the supplier above is what gives `selected` a value to dereference.
    QCoro::Task<> pay = openSupplierPayment(&controller(), *controller().selected.value(), window());
    test::drainEvents();
    QPointer<SupplierPaymentDialog> payment = openDialog<SupplierPaymentDialog>();
    payment->notesEdit()->setPlainText(u"Cash at the door"_s);
    save(u"05_payment"_s);
    // This text passes the field checks and brings up the snack bar, which is shown for four
    // seconds, so the picture follows at once.
    payment->amountField()->setText(u"12a5"_s);
    payment->primaryButton()->click();
    test::drainEvents();
    save(u"06_payment_invalid"_s);
    closeAll<SupplierPaymentDialog>();
    test::await(std::move(pay));
}

// Two languages and two themes make four runs of six pictures, 24 files in total.
INSTANTIATE_TEST_SUITE_P(Looks, SuppliersGallery,
    ::testing::Combine(
        ::testing::Values("en", "ar"), ::testing::Values(ThemeBrightness::light, ThemeBrightness::dark)));

} // namespace
} // namespace zavod
