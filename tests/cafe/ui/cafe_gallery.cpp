/*
 * Renders the café's chips, badges, dialogs and bill warning and saves them as PNG files, once for
 * each combination of theme and language. SetUp applies the look and opens a window, the single
 * test fills it step by step, and save() grabs the window together with its dialogs after each
 * step. The checks cover only that a file was written and that the toast came into place; how the
 * pictures look is left to the viewer.
 */
#include "cafe/ui/cancel_reason_dialog.h"
#include "cafe/ui/status_badges.h"
#include "cafe/ui/unsaved_cart_dialog.h"
#include "core/notification_sink.h"
#include "core/translations.h"
#include "core/ui/labeled_field.h"
#include "core/ui/order_status_badge.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/theme.h"
#include "core/ui/toast_host.h"
#include "support/ui/ui_fixture.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// Pictures of the café's shared status pieces and questions for a person to look at, written to
// /tmp/zavod_cafe/. A program of its own, built with the suites but not run by CTest:
// build/dev/tests/cafe/ui/cafe_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_cafe"_s;

struct Look {
    ThemeBrightness brightness;
    const char* language;
    const char* name;
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as Look.
// Without it, a failing parameter would be printed as raw bytes.
void PrintTo(const Look& look, std::ostream* os)
{
    *os << look.name;
}

class CafeGallery : public test::UiTest, public ::testing::WithParamInterface<Look> {
public:
    void SetUp() override
    {
        UiTest::SetUp();
        QDir().mkpath(kFolder);
        // The look is set before any widget exists, because caption() takes its font from the
        // active theme at the moment it is built.
        useLook(GetParam().brightness, QString::fromLatin1(GetParam().language));
        m_window = std::make_unique<test::TestWindow>(QSize(1280, 800));
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down.
        m_window->close();
        m_window.reset();
        UiTest::TearDown();
    }

    void save(const QString& name)
    {
        // Handles pending layout and paint events first, so the grab shows the finished state. The
        // name and the look form the file name: "01_chips_and_badges" with "dark_ar" gives
        // 01_chips_and_badges_dark_ar.png.
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + QString::fromLatin1(GetParam().name) + u".png"_s;
        // A failed write ends only save(); the test goes on to its next picture.
        ASSERT_TRUE(m_window->grabWithDialogs().save(path)) << path.toStdString();
    }

    static QLabel* caption(const QString& text)
    {
        auto* label = new QLabel(text);
        label->setFont(activeTheme().font(13, QFont::DemiBold));
        return label;
    }

    // Adds a captioned line to the column and returns it for the caller to fill. The column's
    // layout owns the line, and widgets put in it become children of the page.
    static QHBoxLayout* row(QVBoxLayout* column, const QString& title)
    {
        column->addWidget(caption(title));
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        column->addLayout(line);
        column->addSpacing(14);
        return line;
    }

    // Every chip and badge on one page.
    QWidget* gallery()
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(32, 28, 32, 28);
        column->setSpacing(8);
        QHBoxLayout* small = row(column, u"OrderTypeChip (small)"_s);
        QHBoxLayout* large = row(column, u"OrderTypeChip (large)"_s);
        const std::pair<QString, QString> chips[] = {
            {u"dine_in"_s, QString()},
            {u"dine_in"_s, u"T5"_s},
            {u"takeaway"_s, QString()},
            {u"takeaway"_s, u"#0012"_s},
            {u"delivery"_s, QString()},
            {u"delivery"_s, u"\u062D\u064A \u0627\u0644\u0646\u0631\u062C\u0633"_s},
        };
        for (const auto& [type, suffix] : chips) {
            small->addWidget(new OrderTypeChip(type, suffix, false));
            large->addWidget(new OrderTypeChip(type, suffix, true));
        }
        // The stretch takes up the spare width, so the chips keep their own size instead of
        // spreading over the row.
        small->addStretch(1);
        large->addStretch(1);

        QHBoxLayout* compact = row(column, u"OrderStatusBadge (compact)"_s);
        QHBoxLayout* full = row(column, u"OrderStatusBadge (full)"_s);
        for (const QString& status :
            {u"open"_s, u"bill_requested"_s, u"billed"_s, u"closed"_s, u"cancelled"_s}) {
            compact->addWidget(orderStatusBadge(status, true));
            full->addWidget(orderStatusBadge(status, false));
        }
        compact->addStretch(1);
        full->addStretch(1);

        QHBoxLayout* tables = row(column, u"tableStatusBadge"_s);
        for (const TableStatus status : {TableStatus::available, TableStatus::occupied,
                 TableStatus::billRequested, TableStatus::waitingBill}) {
            tables->addWidget(tableStatusBadge(status));
        }
        tables->addStretch(1);
        column->addStretch(1);
        return page;
    }

    std::unique_ptr<test::TestWindow> m_window;
};

TEST_P(CafeGallery, ChipsBadgesDialogsAndTheBillWarning)
{
    m_window->show(gallery());
    save(u"01_chips_and_badges"_s);

    // QPointer turns null if the dialog is deleted elsewhere, which makes the delete below
    // harmless in that case.
    QPointer<CancelReasonDialog> reason = new CancelReasonDialog(m_window->widget());
    reason->open();
    test::drainEvents();
    save(u"02_cancel_reason_empty"_s);
    // Wrapping "ar" in std::string compares the characters; two bare char pointers would be
    // compared by address.
    reason->reasonField()->setText(GetParam().language == std::string("ar")
            ? u"\u0627\u0644\u0636\u064A\u0641 \u063A\u0627\u062F\u0631 \u0642\u0628\u0644 \u0627\u0644\u0637\u0644\u0628"_s
            : u"Guest left before the food came"_s);
    save(u"03_cancel_reason_typed"_s);
    delete reason;

    QPointer<UnsavedCartDialog> unsaved = new UnsavedCartDialog(3, m_window->widget());
    unsaved->open();
    save(u"04_unsaved_cart"_s);
    // The dialog must be gone, and its events handled, before the toast picture, since save()
    // grabs open dialogs too.
    delete unsaved;
    test::drainEvents();

    ToastHost host(m_window->widget(), ToastTiming{5, 100.0});
    host.show({NotificationKind::warning, trKey(u"cafe.alert.billTitle"_s),
        trKey(u"cafe.alert.billRequested"_s, {{u"table"_s, u"T5"_s}, {u"waiter"_s, u"Sara"_s}})});
    // Waits until the toast is visible and its bottom edge is more than 8 pixels above its
    // parent's: in a parent 800 high, below 792. A grab before that could miss it or catch it out
    // of place. currentToast() is tested first because the later terms read through it.
    ASSERT_TRUE(test::waitFor([&host] {
        return host.currentToast() && host.currentToast()->isVisible()
            && host.currentGeometry().bottom() < host.currentToast()->parentWidget()->height() - 8;
    }));
    save(u"05_bill_request_warning"_s);
    host.dismissCurrent();
}

// Two themes times two languages give four runs. The last argument turns each name into the test's
// suffix, so names must be unique and made of letters, digits and underscores; they also keep the
// runs from overwriting each other's pictures.
INSTANTIATE_TEST_SUITE_P(Looks, CafeGallery,
    ::testing::Values(Look{ThemeBrightness::light, "en", "light_en"},
        Look{ThemeBrightness::dark, "en", "dark_en"}, Look{ThemeBrightness::light, "ar", "light_ar"},
        Look{ThemeBrightness::dark, "ar", "dark_ar"}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace zavod
