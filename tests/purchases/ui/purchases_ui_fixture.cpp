/*
 * Gives each purchases UI test a scanner service and a window of known size and look, built on top
 * of the base fixture and taken down before it.
 */
#include "purchases_ui_fixture.h"

#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/app_data_table.h"

#include <QAbstractItemModel>
#include <QTableView>

namespace zavod::test {

void PurchasesUiTest::SetUp()
{
    PurchasesScreenTest::SetUp();
    // A service that is already registered is kept.
    if (!services().find<ScannerInputService>()) {
        services().registerPermanent(std::make_shared<ScannerInputService>());
    }
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window.emplace(QSize(1280, 800));
}

void PurchasesUiTest::TearDown()
{
    // Dialogs and pages go before the database does.
    m_window.reset();
    // Undoes a theme or language the test switched to.
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    PurchasesScreenTest::TearDown();
}

QWidget* PurchasesUiTest::cellWidget(AppDataTable* table, int row, int column)
{
    return table->tableView()->indexWidget(table->tableView()->model()->index(row, column));
}

} // namespace zavod::test
