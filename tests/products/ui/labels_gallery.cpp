/*
 * Fills a small catalogue, opens the barcode label dialog over the products page and saves two
 * pictures and one PDF sheet, once in English and once in Arabic. The fixture sets the look before
 * it creates the window, and the test then adds its products, loads the controller, shows the page
 * and waits for the dialog's variants before the first picture. The language is the test parameter
 * and becomes part of the file names, so the second run does not overwrite the first.
 */
#include "../products_screen_fixture.h"
#include "core/ui/app_button.h"
#include "core/ui/filter_chip.h"
#include "products/label_sheet.h"
#include "products/ui/barcode_labels_dialog.h"
#include "products/ui/products_page.h"
#include "support/ui/ui_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

// Pictures of the barcode label dialog for a person to look at, written to /tmp/zavod_labels/ at
// 1280 × 800. A program of its own, built with the suites but not run by CTest:
// build/dev/tests/products/ui/labels_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_labels"_s;

class LabelsGallery : public test::ProductsScreenTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        ProductsScreenTest::SetUp();
        QDir().mkpath(kFolder);
        test::useLook(ThemeBrightness::light, language());
        m_window.emplace(QSize(1280, 800));
    }

    void TearDown() override
    {
        // The window goes before the look changes back and before the base fixture is torn down,
        // the reverse of the order in SetUp.
        m_window.reset();
        test::useLook(ThemeBrightness::light, u"en"_s);
        ProductsScreenTest::TearDown();
    }

    QString language() const { return QString::fromLatin1(GetParam()); }

    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(m_window->grabWithDialogs().save(path)) << path.toStdString();
    }

    std::optional<test::TestWindow> m_window;
};

TEST_P(LabelsGallery, LabelDialog)
{
    signInAsOwner();
    const Product shirt = addProduct(u"Cotton shirt"_s, 0);
    addVariant(shirt.id, u"S"_s, 3, 900, u"2000000000022"_s, 0);
    addVariant(shirt.id, u"M"_s, 3, 950, u"2000000000039"_s, 1);
    // No barcode here, nor on the honey jar below, so the pictures cover rows with a code and rows
    // without one.
    addVariant(shirt.id, u"L"_s, 3, 1000, std::nullopt, 2);
    addProduct(u"Green tea"_s, 20, u"5901234123457"_s);
    addProduct(u"\u0634\u0627\u064A \u0623\u062E\u0636\u0631"_s, 20, u"6281000000113"_s);
    addProduct(u"Honey jar"_s, 6);
    openAndLoad();
    auto* page = new ProductsPage(controller());
    m_window->show(page);
    auto* dialog = new BarcodeLabelsDialog(
        &controller(), controller().catalogue().products.value(), u"Corner shop"_s, m_window->widget());
    dialog->show();
    // The variants load after the dialog is shown; a picture taken earlier could lack their rows.
    ASSERT_TRUE(test::waitFor([dialog] { return dialog->variantsLoaded(); }));
    save(u"labels_dialog"_s);

    dialog->selectAllButton()->click();
    const QList<QString> keys = dialog->rowKeys();
    for (int i = 0; i < 2; ++i) {
        dialog->rowControls(keys.last()).more->click();
    }
    dialog->priceChip()->click();
    save(u"labels_dialog_chosen"_s);

    // The sheet of what is chosen, with the price shown again.
    dialog->priceChip()->click();
    // The sheet is printed from the dialog's own state, so it holds the rows selected by the
    // clicks above.
    QFile sheet(kFolder + u"/labels_sheet_"_s + language() + u".pdf"_s);
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write(printLabelSheet(dialog->state().chosenLabelLines(), {u"Corner shop"_s, true, true}));
    dialog->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, LabelsGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
