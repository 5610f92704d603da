/*
 * Saves PNG pictures of the reports view and the dashboard, once per pairing of language and
 * brightness, and asserts little beyond each file being written. SetUp registers the router and
 * the scanner service, then fills the database from a fixed seed; each test drives its controller
 * and calls save(). One controller serves both window sizes in EveryTab, so tab, range and
 * segments carry over from one picture to the next and must be put back before the second size.
 */
#include "core/router.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/ui/dashboard_view.h"
#include "reports/ui/reports_view.h"
#include "reports_screen/reports_controller.h"
#include "reports_screen/reports_screen_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <tuple>

// Pictures of the reports screen over a generated shop, every tab at two window sizes, and of
// the dashboard beside it, for a person to look at; written to /tmp/zavod_reports/. A program of
// its own, built with the suites but not run by CTest.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_reports"_s;

class ReportsGallery : public test::ReportsScreenTest,
                       public ::testing::WithParamInterface<std::tuple<const char*, ThemeBrightness>> {
public:
    void SetUp() override
    {
        ReportsScreenTest::SetUp();
        if (!services().find<ScannerInputService>()) {
            services().registerPermanent(std::make_shared<ScannerInputService>());
        }
        m_router = std::make_shared<Router>(QList<RouteDefinition>{
            RouteDefinition{u"/reports"_s, true, 0, {}}, RouteDefinition{u"/dashboard"_s, true, 0, {}}});
        services().registerPermanent(m_router);
        m_router->clearAndGo(u"/reports"_s);
        // Saving an image does not create its folder, so the folder must be there before the first
        // save().
        QDir().mkpath(kFolder);
        // The look is set before a view is built, so each view starts out in the language and
        // brightness under test.
        test::useLook(brightness(), language());
        writeShop(generateShop(kToday, 7));
    }
    void TearDown() override
    {
        // The window goes first: its DashboardView was built on a reference to *m_dashboard, which
        // must outlive it.
        m_window.reset();
        // Only TheDashboardBeside fills this pointer; in EveryTab it stays null.
        if (m_dashboard) {
            m_dashboard->close();
            m_dashboard.reset();
        }
        test::useLook(ThemeBrightness::light, u"en"_s);
        m_router.reset();
        ReportsScreenTest::TearDown();
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }
    ThemeBrightness brightness() const { return std::get<1>(GetParam()); }

    // The name carries the look, so the runs do not overwrite each other: "sales_1024" in light
    // English becomes sales_1024_en_light.png. The ASSERT leaves only this function, so after a
    // failed write the test goes on to its next picture.
    void save(const QString& name)
    {
        settle();
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language()
            + (brightness() == ThemeBrightness::dark ? u"_dark"_s : u"_light"_s) + u".png"_s;
        ASSERT_TRUE(m_window->grabWithDialogs().save(path)) << path.toStdString();
    }

    // Replaces the window and its view but keeps the controller, so the new view opens on whatever
    // tab and range were chosen last.
    ReportsView* open(QSize size)
    {
        m_window.reset();
        m_window.emplace(size);
        auto* view = new ReportsView(controller());
        m_window->show(view);
        settle();
        return view;
    }

    std::optional<test::TestWindow> m_window;
    std::shared_ptr<Router> m_router;
    std::unique_ptr<DashboardController> m_dashboard;
};

TEST_P(ReportsGallery, EveryTab)
{
    openController();
    run(controller().setPreset(ReportRangePreset::last30Days));
    // The order matters to the second loop below, where mid(2) drops the first two entries, sales
    // and profit.
    const QList<std::pair<ReportTab, QString>> tabs{{ReportTab::sales, u"sales"_s},
        {ReportTab::profit, u"profit"_s}, {ReportTab::inventory, u"inventory"_s},
        {ReportTab::expenses, u"expenses"_s}, {ReportTab::customers, u"customers"_s},
        {ReportTab::suppliers, u"suppliers"_s}};
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        const QString suffix = u"_%1"_s.arg(size.width());
        open(size);
        for (const auto& [tab, name] : tabs) {
            run(controller().selectTab(tab));
            save(name + suffix);
        }
        run(controller().setCustomersSegment(true));
        run(controller().setSuppliersSegment(true));
        run(controller().setInventorySegment(true));
        // Takes the second segment of inventory, customers and suppliers; expenses has none to
        // switch. With six plain and three special pictures, that makes twelve files per window
        // size.
        for (const auto& [tab, name] : tabs.mid(2)) {
            if (tab != ReportTab::expenses) {
                run(controller().selectTab(tab));
                save(name + u"_other"_s + suffix);
            }
        }
        run(controller().setCustomersSegment(false));
        run(controller().setSuppliersSegment(false));
        run(controller().setInventorySegment(false));
        run(controller().selectTab(ReportTab::sales));
        run(controller().setCustomRange(DateRange{QDate(2020, 1, 1), QDate(2020, 1, 5)}));
        save(u"sales_empty"_s + suffix);
        run(controller().setPreset(ReportRangePreset::thisYear));
        save(u"sales_year"_s + suffix);
        run(controller().setPreset(ReportRangePreset::today));
        run(controller().selectTab(ReportTab::profit));
        save(u"profit_today"_s + suffix);
        // Back to the state the loop started from, since the next size reuses this controller.
        run(controller().selectTab(ReportTab::sales));
        run(controller().setPreset(ReportRangePreset::last30Days));
    }
}

TEST_P(ReportsGallery, TheDashboardBeside)
{
    // Held as a member rather than a local, so that it is still alive when TearDown destroys the
    // view.
    m_dashboard = std::make_unique<DashboardController>();
    m_dashboard->open();
    m_window.emplace(QSize(1440, 1000));
    m_window->show(new DashboardView(*m_dashboard));
    settle();
    save(u"dashboard"_s);
}

// Three of the four pairings; Arabic is pictured in light only.
INSTANTIATE_TEST_SUITE_P(Looks, ReportsGallery,
    ::testing::Values(std::tuple{"en", ThemeBrightness::light}, std::tuple{"ar", ThemeBrightness::light},
        std::tuple{"en", ThemeBrightness::dark}));

} // namespace
} // namespace zavod
