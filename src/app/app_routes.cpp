/*
 * Builds the table that ties each path to two callbacks: one in the route definition, which gets a
 * scope name and registers the screen's controller under it, and one that makes the widget from
 * the controller found in the service registry. The first has to run before the second, or the
 * lookup finds nothing to hand to the widget. Building the table also installs the dialog openers
 * that the products, purchases and selling code call later, so those screens can open dialogs
 * without this wiring in their own code. The guard at the end decides from the session alone
 * whether a navigation may proceed.
 */
#include "app/app_routes.h"

#include "backup/backup_controller.h"
#include "backup/ui/backup_page.h"
#include "cafe/orders_binding.h"
#include "cafe/orders_board_controller.h"
#include "cafe/tables_binding.h"
#include "cafe/tables_controller.h"
#include "cafe/ui/orders_view.h"
#include "cafe/ui/tables_view.h"
#include "cafe/ui/waiters_view.h"
#include "cafe/waiters_binding.h"
#include "cafe/waiters_controller.h"
#include "core/async.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "customers/customers_controller.h"
#include "customers/ui/customers_view.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/ui/dashboard_view.h"
#include "expenses/expenses_controller.h"
#include "expenses/ui/expenses_view.h"
#include "inventory/inventory_binding.h"
#include "inventory/inventory_controller.h"
#include "inventory/ui/inventory_page.h"
#include "navigation/ui/main_layout.h"
#include "pos/pos_binding.h"
#include "pos/ui/calculator_panel.h"
#include "pos/ui/cart_line_edit_dialog.h"
#include "pos/ui/delivery_details_dialog.h"
#include "pos/ui/held_orders_dialog.h"
#include "pos/ui/hold_order_dialog.h"
#include "pos/ui/open_orders_dialog.h"
#include "pos/ui/open_shift_dialog.h"
#include "pos/ui/payment_dialog.h"
#include "pos/ui/pos_cancel_order_dialog.h"
#include "pos/ui/pos_view.h"
#include "pos/ui/product_options_dialog.h"
#include "pos/ui/sale_customer_picker_dialog.h"
#include "pos/ui/sale_discount_dialog.h"
#include "pos/ui/table_picker_dialog.h"
#include "products/products_controller.h"
#include "products/ui/product_form_dialog.h"
#include "products/ui/products_page.h"
#include "purchases/purchases_binding.h"
#include "purchases/purchases_controller.h"
#include "purchases/suppliers_controller.h"
#include "purchases/ui/purchase_form_dialog.h"
#include "purchases/ui/purchases_view.h"
#include "purchases/ui/suppliers_view.h"
#include "reports/ui/reports_view.h"
#include "reports_screen/reports_controller.h"
#include "sales/sales_history_controller.h"
#include "sales/ui/sales_history_view.h"
#include "settings/settings_controller.h"
#include "settings/ui/settings_page.h"
#include "shifts/shifts_binding.h"
#include "shifts/shifts_controller.h"
#include "shifts/ui/shifts_view.h"
#include "users/audit_log_controller.h"
#include "users/login_controller.h"
#include "users/session_service.h"
#include "users/ui/audit_logs_view.h"
#include "users/ui/login_view.h"
#include "users/ui/users_page.h"
#include "users/users_controller.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The one non-zero duration in the table. RootApplication fades a screen in only when its entry's
// duration is above 0, so the other routes, which pass 0, appear at once.
constexpr int kLoginTransitionMs = 300;

// The view may be built while `init` is still waiting on something, because the controller is
// registered first and its initialisation is then left to run by itself.
AppRoute loginRoute()
{
    // The `false` sets this route apart from all the others, which pass `true`: the guard must not
    // apply here, since "/login" is where it sends people who are not signed in.
    RouteDefinition definition{u"/login"_s, false, kLoginTransitionMs, [](const QString& scope) {
                                   auto controller = std::make_shared<LoginController>();
                                   services().registerScoped(scope, controller);
                                   // The callback returns nothing and so cannot await the task.
                                   // The local pointer ends with the callback, and from then on it
                                   // is the registration under the scope that keeps the controller
                                   // alive.
                                   runDetached(u"LoginController.init"_s, controller->init());
                               }};
    return AppRoute{std::move(definition),
        [](const RouteEntry&) -> QWidget* { return new LoginView(&services().get<LoginController>()); }};
}

// A signed-in screen whose controller `Controller` lives as long as the route: made and opened
// when the route opens, closed and destroyed when it leaves.
template <typename Controller, typename Page> AppRoute screenWithController(const QString& path)
{
    RouteDefinition definition{path, true, 0, [](const QString& scope) {
                                   // Registration comes before `open`, so whatever `open` sets off
                                   // can already look the controller up. `open` is called on the
                                   // reference that `registerScoped` returns, which is the same
                                   // object the page gets later.
                                   services().registerScoped(scope, std::make_shared<Controller>()).open();
                               }};
    // The controller is looked up on each call instead of being captured. When RootApplication
    // rebuilds the open screen after a language change, the new page therefore gets the same
    // controller with its state. The page is made without a parent; the widget stack adopts it.
    return AppRoute{
        definition, [](const RouteEntry&) -> QWidget* { return new Page(services().get<Controller>()); }};
}

// As `screenWithController`, for a controller that reads the arguments the route was opened with.
template <typename Controller, typename Page> AppRoute screenWithArguments(const QString& path)
{
    // The callback is given only the scope, so the arguments have to come from the router's
    // current entry. This relies on that entry already being the route that is opening.
    RouteDefinition definition{path, true, 0, [](const QString& scope) {
                                   const Router* router = services().find<Router>();
                                   const std::optional<RouteEntry> entry
                                       = router ? router->current() : std::nullopt;
                                   // Without a router or a current entry the controller is still
                                   // opened, with an empty map, so `Controller::open` has to cope
                                   // with every argument being absent.
                                   services()
                                       .registerScoped(scope, std::make_shared<Controller>())
                                       .open(entry ? entry->arguments : QVariantMap());
                               }};
    return AppRoute{
        definition, [](const RouteEntry&) -> QWidget* { return new Page(services().get<Controller>()); }};
}

// The inventory screen, whose controller reads the arguments of the products screen's
// "adjust" action.
AppRoute inventoryRoute()
{
    // Reads the arguments the same way as `screenWithArguments`, but leaves making the controller
    // to the binding. The binding has to leave an InventoryController registered, because the
    // builder below fetches it by that type.
    RouteDefinition definition{u"/inventory"_s, true, 0, [](const QString& scope) {
                                   const Router* router = services().find<Router>();
                                   const std::optional<RouteEntry> entry
                                       = router ? router->current() : std::nullopt;
                                   InventoryBinding::bind(scope, entry ? entry->arguments : QVariantMap());
                               }};
    return AppRoute{definition, [](const RouteEntry&) -> QWidget* {
                        return new InventoryPage(services().get<InventoryController>());
                    }};
}

// The products screen, with the product form as what its new-product, edit and row actions open.
AppRoute productsRoute()
{
    // Runs when the route table is built, not when the screen opens, so the opener is in place
    // before the first ProductsPage can exist. The setting belongs to the class, so one call
    // serves every page made later.
    ProductsPage::setProductFormOpener(&openProductForm);
    return screenWithArguments<ProductsController, ProductsPage>(u"/products"_s);
}

// The shifts screen, whose binding makes and opens its controller.
AppRoute shiftsRoute()
{
    // Nothing here registers the controller directly: `bind` has to do so under the given scope,
    // or the builder's lookup of ShiftsController has nothing to return.
    RouteDefinition definition{
        u"/shifts"_s, true, 0, [](const QString& scope) { ShiftsBinding::bind(scope); }};
    return AppRoute{definition,
        [](const RouteEntry&) -> QWidget* { return new ShiftsView(services().get<ShiftsController>()); }};
}

// The purchases screen, whose binding makes and opens its controller, with the purchase form as
// what its new purchase button opens.
AppRoute purchasesRoute()
{
    // The lambda adapts the call: the view hands over a reference, while the dialog function takes
    // a pointer, which is thus never null. Like the products opener, it is installed once while
    // the table is built.
    PurchasesView::setPurchaseFormOpener([](PurchasesController& controller, QWidget* parent) {
        return showPurchaseFormDialog(&controller, parent);
    });
    RouteDefinition definition{
        u"/purchases"_s, true, 0, [](const QString& scope) { PurchasesBinding::bind(scope); }};
    return AppRoute{definition, [](const RouteEntry&) -> QWidget* {
                        return new PurchasesView(services().get<PurchasesController>());
                    }};
}

// The dialogs and the calculator the selling page opens from its controls.
PosPageActions tillPageActions()
{
    // None of these lambdas captures anything; the controller arrives with each call. A new set
    // can therefore be made for every PosView, and none can hold on to a controller from an
    // earlier opening of the route.
    PosPageActions actions;
    actions.openHoldOrderDialog
        = [](PosController& controller, QWidget* parent) { return openHoldOrderDialog(controller, parent); };
    actions.openHeldOrdersDialog
        = [](PosController& controller, QWidget* parent) { return openHeldOrdersDialog(controller, parent); };
    actions.pickCustomerForSale
        = [](PosController& controller, QWidget* parent) { return pickCustomerForSale(controller, parent); };
    actions.openCartLineEditor = [](PosController& controller, int index, QWidget* parent) {
        return openCartLineEditor(controller, index, parent);
    };
    actions.openSaleDiscountDialog = [](PosController& controller, QWidget* parent) {
        return openSaleDiscountDialog(controller, parent);
    };
    // The one action that gets no controller: the panel works only with its parent and the
    // callback to run on closing, which is moved on because the lambda owns its copy.
    actions.makeCalculatorPanel = [](std::function<void()> onClose, QWidget* parent) {
        return makeCalculatorPanel(std::move(onClose), parent);
    };
    // Needs no dialog and no parent: selecting an empty customer is how the sale loses the one it
    // had.
    actions.detachCustomer = [](PosController& controller) { controller.selectCustomer(std::nullopt); };
    actions.openOpenOrdersDialog
        = [](PosController& controller, QWidget* parent) { return openOpenOrdersDialog(controller, parent); };
    return actions;
}

// The till's controller runs while "/pos" is open, with the dialogs it shows.
AppRoute posRoute()
{
    // These hooks sit on the binding, whereas `tillPageActions` goes to the page. They are set
    // while the table is built, so they are ready before `bind` runs for the first opening of
    // "/pos".
    PosBinding::setProductOptionsOpener(
        [](ProductOptionsRequest request) { return showProductOptions(std::move(request)); });
    PosBinding::setPaymentDialogOpener(
        [](PosController& controller) { return showPaymentDialog(controller); });
    PosBinding::setOpenShiftPrompt([](PosController& controller) { return askOpenShift(controller); });
    // `move` is passed through untouched, so one chooser serves both cases and the caller decides
    // which one it is.
    PosBinding::setTableChooserOpener(
        [](PosController& controller, bool move) { return openTableChooser(controller, move); });
    PosBinding::setCancelOrderAsker([] { return askPosCancelReason(); });
    RouteDefinition definition{u"/pos"_s, true, 0, [](const QString& scope) { PosBinding::bind(scope); }};
    return AppRoute{std::move(definition), [](const RouteEntry&) -> QWidget* {
                        PosController& controller = services().get<PosController>();
                        // Set on the controller itself, before the page exists, so it is in place
                        // for anything the page does in its constructor. A rebuilt page sets it
                        // again on the same controller, which merely replaces it with an equal
                        // function. The controller comes in as `till` rather than by capture, so
                        // the stored function holds no reference of its own.
                        controller.setShowDeliveryDetails([](PosController& till, bool requirePhone) {
                            return showDeliveryDetailsDialog(till, requirePhone);
                        });
                        return new PosView(controller, tillPageActions());
                    }};
}

// The tables screen, whose binding makes and opens its controller.
AppRoute tablesRoute()
{
    // Only the scope is passed on, so arguments given to the navigation do not reach TablesBinding
    // from here.
    RouteDefinition definition{
        u"/tables"_s, true, 0, [](const QString& scope) { TablesBinding::bind(scope); }};
    return AppRoute{definition,
        [](const RouteEntry&) -> QWidget* { return new TablesView(services().get<TablesController>()); }};
}

// The waiters screen, whose binding makes and opens its controller.
AppRoute waitersRoute()
{
    // The scope handed to `bind` ties the controller to this opening of the route; the builder
    // then only borrows it by reference.
    RouteDefinition definition{
        u"/waiters"_s, true, 0, [](const QString& scope) { WaitersBinding::bind(scope); }};
    return AppRoute{definition,
        [](const RouteEntry&) -> QWidget* { return new WaitersView(services().get<WaitersController>()); }};
}

// The orders board, whose binding makes and opens its controller.
AppRoute ordersRoute()
{
    // The binding and the controller differ in name: what `bind` has to register is an
    // OrdersBoardController, since that is the type the builder asks for.
    RouteDefinition definition{
        u"/orders"_s, true, 0, [](const QString& scope) { OrdersBinding::bind(scope); }};
    return AppRoute{definition, [](const RouteEntry&) -> QWidget* {
                        return new OrdersView(services().get<OrdersBoardController>());
                    }};
}

} // namespace

// An empty result lets the navigation go on, and a path sends it there instead. The requested path
// plays no part: signed out, both "/pos" and "/reports" give "/login". "/login" itself must
// therefore stay unguarded, or it would be redirected to itself.
std::optional<QString> authMiddleware(const QString&)
{
    // A session service that is not there counts as nobody signed in, so the answer is then
    // "/login" as well.
    const SessionService* session = findSessionService();
    if (session && session->isSignedIn()) {
        return std::nullopt;
    }
    return u"/login"_s;
}

// Each call builds a new list and installs the dialog openers again, with the same functions. A
// new screen needs an entry here, with a path of its own, because RootApplication finds the
// builder by comparing paths.
QList<AppRoute> appRoutes()
{
    return {
        loginRoute(),
        screenWithController<DashboardController, DashboardView>(u"/dashboard"_s),
        posRoute(),
        productsRoute(),
        inventoryRoute(),
        screenWithController<CustomersController, CustomersView>(u"/customers"_s),
        screenWithController<SuppliersController, SuppliersView>(u"/suppliers"_s),
        purchasesRoute(),
        screenWithController<SalesHistoryController, SalesHistoryView>(u"/sales-history"_s),
        screenWithController<ExpensesController, ExpensesView>(u"/expenses"_s),
        shiftsRoute(),
        screenWithController<ReportsController, ReportsView>(u"/reports"_s),
        screenWithController<AuditLogController, AuditLogsView>(u"/audit-logs"_s),
        screenWithController<BackupController, BackupPage>(u"/backup"_s),
        screenWithController<SettingsController, SettingsPage>(u"/settings"_s),
        screenWithController<UsersController, UsersPage>(u"/users"_s),
        tablesRoute(),
        ordersRoute(),
        waitersRoute(),
    };
}

} // namespace zavod
