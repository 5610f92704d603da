#include "app/root_application.h"
#include "app/startup.h"
#include "core/change_event_bus.h"
#include "core/service_registry.h"
#include "core/ui/app_data_table.h"
#include "customer_accounts/customer_repository.h"
#include "data/business_mode_service.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "data/settings_repository.h"
#include "pos/payment_draft.h"
#include "pos/pos_controller.h"
#include "settings/sample_data_service.h"
#include "shifts/shift_repository.h"
#include "support/test_accounts.h"
#include "support/ui/ui_fixture.h"
#include "users/session_service.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

// Pictures of the screens a shop meets first, in the whole window with its navigation, on the
// built-in sample catalogue with a few customers and sales: the till, products, sales history
// with a sale's panel open, customers with a customer's panel open, the add-on group dialog and
// the café till, at 1024 × 768 and 1920 × 1080, in English and Arabic, light and dark. A program
// of its own, built with the suites but not run by CTest. Under a real X server the pictures are
// taken from the screen, so that dialogs and toasts are in them:
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//       build/dev/tests/navigation/ui/screens_tour
// writing into ZAVOD_GALLERY_DIR (default /tmp/zavod_screens).
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QString folder()
{
    const QString given = qEnvironmentVariable("ZAVOD_GALLERY_DIR");
    return given.isEmpty() ? u"/tmp/zavod_screens"_s : given;
}

const QSize kSizes[] = {{1024, 768}, {1920, 1080}};

struct CustomerSeed {
    QString en;
    QString ar;
    QString phone;
    qint64 debt;
};

const CustomerSeed kCustomers[] = {
    {u"Mona Adel"_s, u"منى عادل"_s, u"0100 123 4567"_s, 0},
    {u"Omar Nabil"_s, u"عمر نبيل"_s, u"0111 222 3333"_s, 4250},
    {u"Salma Hassan"_s, u"سلمى حسن"_s, u"0122 987 6543"_s, 0},
    {u"Youssef Kamal"_s, u"يوسف كمال"_s, u"0109 555 0101"_s, 12000},
    {u"Nour El-Din Farouk"_s, u"نور الدين فاروق"_s, u"0155 404 0404"_s, 0},
};

using Look = std::tuple<const char*, bool>; // language, dark

class ScreensTour : public test::UiTest, public ::testing::WithParamInterface<Look> {
public:
    void SetUp() override
    {
        UiTest::SetUp();
        QDir().mkpath(folder());
        test::await(startServices());
        services().get<ChangeEventBus>().setDebounceInterval(std::chrono::milliseconds(0));
        m_window = std::make_unique<QMainWindow>();
        m_window->setMinimumSize(1024, 700);
        m_root = std::make_unique<RootApplication>(
            *m_window, dark() ? ThemeBrightness::dark : ThemeBrightness::light, language());
        m_root->start();
        m_window->move(0, 0);
        m_window->resize(kSizes[0]);
        m_window->show();
        test::drainEvents();
        m_owner = test::await(test::signInKnown(
            services().get<SessionService>(), initialOwnerUsername(), initialOwnerPassword()));
        seed();
    }

    void TearDown() override
    {
        m_root.reset();
        m_window.reset();
        UiTest::TearDown();
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }
    bool dark() const { return std::get<1>(GetParam()); }
    QString name(const QString& en, const QString& ar) const { return language() == u"ar"_s ? ar : en; }

    // The catalogue, in the interface language; customers, two of them owing; an open shift.
    void seed()
    {
        const SampleDataService samples;
        test::await(samples.importActivity(u"bakery"_s));
        test::await(samples.importActivity(u"cafe"_s));
        for (const CustomerSeed& seed : kCustomers) {
            Customer customer;
            customer.id = newId();
            customer.name = name(seed.en, seed.ar);
            customer.phone = seed.phone;
            test::await(CustomerRepository().create(customer));
            test::await(DatabaseService::instance().run([id = customer.id, debt = seed.debt](Connection& c) {
                c.rawQuery(u"UPDATE customers SET credit_balance = ? WHERE id = ?"_s, {debt, id});
            }));
            m_customers.append(customer);
        }
        test::await(ShiftRepository().openShift(20000, m_owner.id));
    }

    // Stored as the settings screen stores it; the till reads the setting when it opens.
    static void setBusinessMode(const QString& mode)
    {
        test::await(SettingsRepository().setMany({{u"business_mode"_s, mode}}));
        test::await(services().get<BusinessModeService>().reload());
        settle();
    }

    void open(const QString& path)
    {
        m_root->router().clearAndGo(path);
        settle();
    }

    static void settle()
    {
        test::drainEvents();
        QTest::qWait(400);
        test::drainEvents();
    }

    PosController& till()
    {
        PosController* pos = services().find<PosController>();
        EXPECT_NE(pos, nullptr);
        EXPECT_TRUE(
            test::waitFor([pos] { return !pos->loading.value() && !pos->products.value().isEmpty(); }));
        return *pos;
    }

    // Products of the till's first page that go into the cart without a dialog, with stock for
    // every sale below.
    QList<Product> plainProducts(PosController& pos) const
    {
        QList<Product> plain;
        for (const Product& product : pos.products.value()) {
            if (pos.productNeedsOptions(product) == false && product.stockQty >= 10) {
                plain.append(product);
            }
        }
        return plain;
    }

    // A few cash sales, some of them to a customer, so that the history has rows.
    void sellSome()
    {
        open(u"/pos"_s);
        PosController& pos = till();
        const QList<Product> plain = plainProducts(pos);
        ASSERT_GE(plain.size(), 4);
        for (int sale = 0; sale < 7; ++sale) {
            for (int line = 0; line <= sale % 3; ++line) {
                pos.addProductQty1(plain.at((sale + line * 2) % plain.size()));
            }
            if (sale % 2 == 1) {
                pos.customer = m_customers.at(sale % m_customers.size());
            }
            const qint64 due = pos.amountDue();
            test::await(pos.completeSale({PaymentDraft{u"cash"_s, due + (sale % 3 == 0 ? 0 : 250), {}}}));
            test::drainEvents();
        }
    }

    void fillCart()
    {
        PosController& pos = till();
        const QList<Product> plain = plainProducts(pos);
        ASSERT_GE(plain.size(), 3);
        pos.resetSale();
        pos.addProductQty1(plain.at(0));
        pos.addProductQty1(plain.at(0));
        pos.addProductQty1(plain.at(1));
        pos.addProductQty1(plain.at(2));
        pos.customer = m_customers.at(1);
        settle();
    }

    // The first visible table of the screen.
    AppDataTable* table() const
    {
        for (AppDataTable* found : m_root->currentScreen()->findChildren<AppDataTable*>()) {
            if (found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }

    void clickFirstRow()
    {
        AppDataTable* shown = table();
        ASSERT_NE(shown, nullptr);
        Q_EMIT shown->rowClicked(0);
        settle();
    }

    // At each size: the window as the screen shows it, with its dialogs. `before` runs once the
    // window has its size (a dialog opens centred over the window as it is then), `after` once
    // the picture is taken.
    void shoot(const QString& screen, const std::function<void()>& before = {},
        const std::function<void()>& after = {})
    {
        for (const QSize& size : kSizes) {
            m_window->resize(size);
            settle();
            if (before) {
                before();
            }
            QPixmap picture;
            if (QGuiApplication::platformName() == u"xcb"_s) {
                picture = m_window->screen()->grabWindow(0, 0, 0, size.width(), size.height());
            } else {
                picture = m_window->grab();
            }
            const QString file = u"%1/%2_%3x%4_%5_%6.png"_s.arg(folder(), screen)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(language(), dark() ? u"dark"_s : u"light"_s);
            EXPECT_TRUE(picture.save(file)) << file.toStdString();
            if (after) {
                after();
            }
        }
    }

    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<RootApplication> m_root;
    User m_owner;
    QList<Customer> m_customers;
};

TEST_P(ScreensTour, Screens)
{
    setBusinessMode(u"retail"_s);
    sellSome();

    open(u"/pos"_s);
    fillCart();
    shoot(u"till"_s);

    open(u"/products"_s);
    shoot(u"products"_s);

    open(u"/sales-history"_s);
    clickFirstRow();
    shoot(u"sales_history"_s);

    open(u"/customers"_s);
    clickFirstRow();
    shoot(u"customers"_s);

    open(u"/products"_s);
    auto* tabs = m_root->currentScreen()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(tabs->count() - 1);
    settle();
    shoot(
        u"addon_group_dialog"_s,
        [this] {
            clickFirstRow();
            EXPECT_TRUE(test::waitFor([] { return QApplication::activeModalWidget() != nullptr; }));
            settle();
        },
        [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
            settle();
        });

    setBusinessMode(u"cafe"_s);
    open(u"/pos"_s);
    fillCart();
    shoot(u"cafe_till"_s);
}

INSTANTIATE_TEST_SUITE_P(Looks, ScreensTour,
    ::testing::Combine(::testing::Values("en", "ar"), ::testing::Values(false, true)),
    [](const ::testing::TestParamInfo<Look>& info) {
        return std::string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_dark" : "_light");
    });

} // namespace
} // namespace zavod
