/*
 * Builds the settings screen: a fixed column of section tabs beside a scrolling content area, or
 * one restricted card when the controller does not grant access. Clicking a tab asks the
 * controller to select that section; the page follows the controller's `section` property, and
 * each change checks the matching tab and replaces the content with newly built widgets. The
 * followed callbacks run once as soon as they are registered, so the tabs, the holder and the
 * overlay must exist before that.
 */
#include "settings/ui/settings_page.h"

#include "core/translations.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/icons.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"
#include "settings/settings_controller.h"
#include "settings/ui/settings_bindings.h"
#include "settings/ui/settings_sections.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The tabs' width hint is derived from this: 248 less the 8 pixel margins on both sides of the
// column gives 232. Changing the margins in buildSections() means changing the 16 in sizeHint()
// too.
constexpr int kNavWidth = 248;
constexpr int kContentMaxWidth = 720;
constexpr int kTabGlyph = 20;

IconGlyph sectionGlyph(SettingsSection section)
{
    switch (section) {
    case SettingsSection::store:
        return IconGlyph::storefront;
    case SettingsSection::cafe:
        return IconGlyph::serviceBell;
    case SettingsSection::receipt:
        return IconGlyph::receipt;
    case SettingsSection::currency:
        return IconGlyph::wallet;
    case SettingsSection::posBehavior:
        return IconGlyph::pointOfSale;
    case SettingsSection::printer:
        return IconGlyph::clipboard;
    case SettingsSection::theme:
        return IconGlyph::eye;
    case SettingsSection::language:
        return IconGlyph::info;
    case SettingsSection::data:
        return IconGlyph::package;
    }
    return IconGlyph::settings;
}

// Creates a new widget on each call; showSection() puts it in a layout, which gives it a parent.
// The café case goes through the variant that can add the phone panel. A value outside the cases
// falls back to the store section.
QWidget* buildSection(SettingsSection section, SettingsController& controller)
{
    switch (section) {
    case SettingsSection::store:
        return buildStoreSection(controller);
    case SettingsSection::cafe:
        return buildCafeSectionWithPhones(controller);
    case SettingsSection::receipt:
        return buildReceiptSection(controller);
    case SettingsSection::currency:
        return buildCurrencySection(controller);
    case SettingsSection::posBehavior:
        return buildPosSection(controller);
    case SettingsSection::printer:
        return buildPrinterSection(controller);
    case SettingsSection::theme:
        return buildThemeSection(controller);
    case SettingsSection::language:
        return buildLanguageSection(controller);
    case SettingsSection::data:
        return buildDataSection(controller);
    }
    return buildStoreSection(controller);
}

} // namespace

// Texts are translated once, here, so a tab keeps its wording until the page is built again.
// Auto-exclusive makes Qt uncheck the sibling tabs under the same parent when one is checked.
SettingsSectionTab::SettingsSectionTab(SettingsSection section, QWidget* parent)
    : QAbstractButton(parent)
    , m_section(section)
    , m_subtitle(trKey(settingsSectionSubtitleKey(section)))
{
    setText(trKey(settingsSectionTitleKey(section)));
    setObjectName(u"tab_"_s + settingsSectionName(section));
    setCheckable(true);
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(m_subtitle);
}

QSize SettingsSectionTab::sizeHint() const
{
    return {kNavWidth - 16, 56};
}

void SettingsSectionTab::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsSectionTab::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingsSectionTab::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked() || m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? withOpacity(theme.scheme.primary, 0.10)
                                     : withOpacity(theme.scheme.onSurface, 0.04));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect inner = rect().adjusted(12, 8, -12, -8);
    const QColor accent = isChecked() ? theme.scheme.primary : theme.scheme.onSurfaceVariant;
    // QRect::right() is the last pixel inside, hence the + 1. In a 232 pixel wide tab `inner`
    // spans 12 to 219, so the icon starts at 12 left to right, and at 219 + 1 - 20 = 200 right to
    // left, ending 12 pixels from the edge.
    paintGlyph(painter,
        QRectF(rtl ? inner.right() + 1 - kTabGlyph : inner.left(), (height() - kTabGlyph) / 2.0, kTabGlyph,
            kTabGlyph),
        sectionGlyph(m_section), accent);
    const QRect texts
        = rtl ? inner.adjusted(0, 0, -(kTabGlyph + 12), 0) : inner.adjusted(kTabGlyph + 12, 0, 0, 0);
    // The painter takes the widget's direction: the leading edge is the right one in Arabic.
    const Qt::Alignment side = Qt::AlignLeading;
    const QFont titleFont = theme.font(14, isChecked() ? QFont::Bold : QFont::Medium);
    const QFont subtitleFont = theme.font(12);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    // Centres both lines and their 2 pixel gap as one block. With an inner height of 40 and line
    // heights of 17 and 15, (40 - 17 - 15 - 2) / 2 = 3, so the title starts at 8 + 3 = 11.
    const int top = inner.top() + (inner.height() - titleMetrics.height() - subtitleMetrics.height() - 2) / 2;
    painter.setFont(titleFont);
    painter.setPen(isChecked() ? theme.scheme.primary : theme.scheme.onSurface);
    painter.drawText(QRect(texts.left(), top, texts.width(), titleMetrics.height()),
        int(side | Qt::AlignVCenter), titleMetrics.elidedText(text(), Qt::ElideRight, texts.width()));
    painter.setFont(subtitleFont);
    painter.setPen(theme.scheme.onSurfaceVariant);
    painter.drawText(
        QRect(texts.left(), top + titleMetrics.height() + 2, texts.width(), subtitleMetrics.height()),
        int(side | Qt::AlignVCenter), subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, texts.width()));
}

SettingsPage::SettingsPage(SettingsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    QWidget* body = nullptr;
    // The permission is read once and not followed: a later change shows only when the page is
    // built again. In the other branch the overlay and content pointers stay null and the tab list
    // stays empty.
    if (controller.canManageSettings.value()) {
        body = buildSections();
    } else {
        body = new QWidget;
        setStyleRole(body, u"page"_s);
        body->setAttribute(Qt::WA_StyledBackground);
        auto* column = new QVBoxLayout(body);
        m_restricted = new EmptyStateView(IconGlyph::lock, trKey(u"settings.restricted.title"_s));
        m_restricted->setObjectName(u"settingsRestricted"_s);
        m_restricted->setMessage(trKey(u"settings.restricted.message"_s));
        column->addWidget(m_restricted);
    }
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"settings.title"_s), body));
}

QWidget* SettingsPage::buildSections()
{
    SettingsController& controller = *m_controller;
    auto* row = new QWidget;
    setStyleRole(row, u"page"_s);
    row->setAttribute(Qt::WA_StyledBackground);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);

    auto* nav = new QWidget;
    nav->setObjectName(u"settingsSectionNav"_s);
    nav->setFixedWidth(kNavWidth);
    auto* navColumn = new QVBoxLayout(nav);
    navColumn->setContentsMargins(8, 16, 8, 16);
    navColumn->setSpacing(4);
    for (const SettingsSection section : allSettingsSections()) {
        auto* tab = new SettingsSectionTab(section);
        // The controller may be destroyed before the page; m_controller is a QPointer and turns
        // null then, so the click does nothing.
        connect(tab, &QAbstractButton::clicked, this, [this, section] {
            if (m_controller) {
                m_controller->selectSection(section);
            }
        });
        m_tabs.append(tab);
        navColumn->addWidget(tab);
    }
    navColumn->addStretch(1);

    auto* divider = new QFrame;
    setStyleRole(divider, u"divider"_s);
    divider->setFixedWidth(1);

    m_holder = new QWidget;
    auto* holderRow = new QHBoxLayout(m_holder);
    holderRow->setContentsMargins(24, 24, 24, 24);
    auto* scroll = new ScrollPanel(m_holder);
    scroll->setObjectName(u"settingsSectionView"_s);

    rowLayout->addWidget(nav);
    rowLayout->addWidget(divider);
    rowLayout->addWidget(scroll, 1);

    m_overlay = new LoadingOverlay(row);
    followFields(m_overlay, {&controller.loading}, [this] {
        if (m_controller) {
            m_overlay->setLoading(m_controller->loading.value());
        }
    });
    // Runs showSection() at once, which needs m_tabs and m_holder filled; keep this after both.
    followFields(this, {&controller.section}, [this] { showSection(); });
    return m_overlay;
}

void SettingsPage::showSection()
{
    if (!m_controller) {
        return;
    }
    const SettingsSection section = m_controller->section.value();
    for (SettingsSectionTab* tab : std::as_const(m_tabs)) {
        // Qt ignores unchecking the currently checked button of an exclusive set, so the old tab
        // clears only when the new one is checked. The result is the same in whichever order the
        // loop meets them.
        tab->setChecked(tab->section() == section);
    }
    // Null on the first run, which delete accepts. The old widget leaves its layout as it dies;
    // edits already written to the controller's properties do not depend on it.
    delete m_content;
    m_content = buildSection(section, *m_controller);
    m_content->setObjectName(m_content->objectName().isEmpty() ? u"section_"_s + settingsSectionName(section)
                                                               : m_content->objectName());
    m_content->setMaximumWidth(kContentMaxWidth);
    auto* holderRow = static_cast<QHBoxLayout*>(m_holder->layout());
    // Each earlier run left a column layout and a stretch here; without removing them the new
    // content would share the row with empty leftovers.
    while (holderRow->count() > 0) {
        delete holderRow->takeAt(0);
    }
    auto* column = new QVBoxLayout;
    column->addWidget(m_content);
    column->addStretch(1);
    holderRow->addLayout(column, 1);
    holderRow->addStretch(0);
}

} // namespace zavod
