/*
 * Checks the dialog that reports a product import, first on its own with given results and then at
 * the end of a real import from the page. The second test starts as a cashier, switches to the
 * owner while the page is open, queues a workbook as the answer to the file dialog and clicks the
 * import button. It then waits for the result dialog to appear and, once closed, to be gone.
 */
#include "../excel_fixture.h"
#include "core/ui/app_button.h"
#include "products/products_controller.h"
#include "products/ui/product_import_result_dialog.h"
#include "products/ui/products_page.h"
#include "products_ui_fixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ProductImportResultDialogTest : public test::ProductsUiTest { };

// Collects the texts of the labels at any depth below the widget, not just of its direct children.
QStringList labelTexts(const QWidget* widget)
{
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

TEST_F(ProductImportResultDialogTest, ShowsTheCountsTheVariantNoteAndTheInvalidRows)
{
    ProductImportRow bad;
    bad.rowNumber = 7;
    bad.errors = {u"Name is required"_s, u"Sale Price is required"_s};
    // The first three numbers appear as counts; the fourth, 1, is the number of skipped variant
    // rows and shows up in the note instead.
    ProductImportResultDialog dialog(ProductImportResult{3, 2, 4, 1}, {bad}, window());
    QStringList counts;
    for (const QLabel* label : dialog.countLabels()) {
        counts << label->text();
    }
    EXPECT_EQ(counts, (QStringList{u"3"_s, u"2"_s, u"4"_s}));
    ASSERT_NE(dialog.variantsNote(), nullptr);
    EXPECT_TRUE(dialog.variantsNote()->text().startsWith(u"1 variant row(s) skipped"_s));
    ASSERT_NE(dialog.invalidList(), nullptr);
    EXPECT_LE(dialog.invalidList()->maximumHeight(), ProductImportResultDialog::kListMaximumHeight);
    const QStringList texts = labelTexts(dialog.invalidList()->widget());
    // A bad row takes two labels: its row number, and its errors joined by line breaks.
    EXPECT_EQ(texts, (QStringList{u"Row 7"_s, u"Name is required\nSale Price is required"_s}));
    EXPECT_TRUE(labelTexts(&dialog).contains(u"Import complete"_s));

    // With no skipped variants and no bad rows, the note and the list are not created at all, so
    // their accessors return nullptr.
    ProductImportResultDialog empty(ProductImportResult{}, {}, window());
    EXPECT_EQ(empty.variantsNote(), nullptr);
    EXPECT_EQ(empty.invalidList(), nullptr);
}

TEST_F(ProductImportResultDialogTest, HeaderButtonsFollowThePermissionAndImportOpensTheResult)
{
    signInAsCashier();
    openAndLoad();
    auto* page = new ProductsPage(controller());
    show(page);
    EXPECT_FALSE(page->exportButton()->isEnabled());
    EXPECT_FALSE(page->importButton()->isEnabled());
    EXPECT_EQ(page->importButton()->toolTip(), u"You do not have permission to manage products"_s);

    signInAsOwner();
    // The page built for the cashier must follow the new sign-in without being rebuilt.
    ASSERT_TRUE(test::waitFor([&] { return page->importButton()->isEnabled(); }));
    QTemporaryDir folder;
    const QString path = folder.filePath(u"in.xlsx"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::workbookOf({{u"Name"_s, u"Sale Price"_s}, {u"Jam"_s, 2.0}}));
    file.close();
    // The answer has to be queued before the click, because the import asks for its file as soon
    // as it starts.
    dialogs().fileAnswers.enqueue(path);
    page->importButton()->click();
    ProductImportResultDialog* shown = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        shown = window()->findChild<ProductImportResultDialog*>();
        // The wait may run before the dialog exists, so the pointer is tested before its
        // visibility.
        return shown && shown->isVisible();
    }));
    EXPECT_EQ(shown->countLabels().first()->text(), u"1"_s);
    shown->closeButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return window()->findChild<ProductImportResultDialog*>() == nullptr; }));
}

} // namespace
} // namespace zavod
