#include "core/async.h"
#include "core/ui/labeled_field.h"
#include "dashboard/ui/dashboard_expiry_card.h"
#include "dashboard/ui/expiry_alert_dialog.h"
#include "dashboard/ui/expiry_days_dialog.h"
#include "dashboard/ui/expiry_window_selector.h"
#include "dashboard_ui_fixture.h"

#include <QDir>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <tuple>

// Pictures of the dashboard's expiry card, its window menu, the custom days dialog and the
// expiry alert for a person to look at, written to /tmp/zavod_dashboard/. A program of its own,
// built with the suites but not run by CTest: build/dev/tests/dashboard/ui/dashboard_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_dashboard"_s;

class DashboardGallery : public test::DashboardUiTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, ThemeBrightness>> {
public:
    void SetUp() override
    {
        DashboardUiTest::SetUp();
        QDir().mkpath(kFolder);
        test::useLook(brightness(), language());
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }
    ThemeBrightness brightness() const { return std::get<1>(GetParam()); }

    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language()
            + (brightness() == ThemeBrightness::dark ? u"_dark"_s : u"_light"_s) + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // A page of the window's width holding the card at `width` pixels, at the top.
    QWidget* page(DashboardExpiryCard* card, int width)
    {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(24, 24, 24, 24);
        card->setFixedWidth(width);
        column->addWidget(card, 0, Qt::AlignLeading);
        column->addStretch(1);
        return holder;
    }

    void addStock()
    {
        const QStringList names{u"Fresh milk 1 l"_s, u"\u0644\u0628\u0646 \u0632\u0628\u0627\u062F\u064A"_s,
            u"Greek yoghurt"_s, u"\u062C\u0628\u0646\u0629 \u0628\u064A\u0636\u0627\u0621"_s,
            u"Orange juice"_s, u"Hummus tub"_s};
        for (int i = 0; i < names.size(); ++i) {
            addProduct(names[i], -1 - i * 3, 3 + i);
        }
        addProduct(u"Sliced bread"_s, 0, 12);
        addProduct(u"\u062E\u0628\u0632 \u0639\u0631\u0628\u064A"_s, 2, 8.5);
        addProduct(u"Eggs, dozen"_s, 9, 40);
    }
};

TEST_P(DashboardGallery, Card)
{
    addStock();
    DashboardExpiry& expiry = openDashboard();
    auto* wide = new DashboardExpiryCard(expiry);
    QWidget* widePage = page(wide, 1100);
    show(widePage);
    save(u"01_card_wide"_s);

    QTest::mouseClick(wide->windowSelector(), Qt::LeftButton);
    save(u"04_window_menu"_s);
    for (QMenu* menu : window()->findChildren<QMenu*>()) {
        menu->close();
    }
    delete widePage;

    auto* narrow = new DashboardExpiryCard(expiry);
    QWidget* narrowPage = page(narrow, 600);
    show(narrowPage);
    save(u"02_card_narrow"_s);
    delete narrowPage;
}

TEST_P(DashboardGallery, EmptyCard)
{
    DashboardExpiry& expiry = openDashboard();
    auto* card = new DashboardExpiryCard(expiry);
    show(page(card, 900));
    save(u"03_card_empty"_s);
}

TEST_P(DashboardGallery, CustomDaysDialog)
{
    show(new QWidget);
    runDetached(u"gallery"_s, [](QPointer<QWidget> parent) -> QCoro::Task<> {
        co_await ExpiryDaysDialog::ask(30, parent);
    }(window()));
    ExpiryDaysDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog<ExpiryDaysDialog>()) != nullptr; }));
    dialog->daysField()->setText(u"366"_s);
    dialog->submit();
    save(u"05_custom_days_error"_s);
    dialog->reject();
}

TEST_P(DashboardGallery, Alerts)
{
    show(new QWidget);
    const auto none = [] {};
    auto* soonOnly = new ExpiryAlertDialog({0, 4, 30, none, none}, window());
    soonOnly->open();
    save(u"06_alert_soon_only"_s);
    delete soonOnly;
    auto* both = new ExpiryAlertDialog({6, 3, 30, none, none}, window());
    both->open();
    save(u"07_alert_both"_s);
    delete both;
}

INSTANTIATE_TEST_SUITE_P(Looks, DashboardGallery,
    ::testing::Combine(
        ::testing::Values("en", "ar"), ::testing::Values(ThemeBrightness::light, ThemeBrightness::dark)));

} // namespace
} // namespace zavod
