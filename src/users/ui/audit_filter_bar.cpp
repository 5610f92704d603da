/*
 * Builds a row of filter controls and keeps it in step with an audit log controller. A choice
 * travels from the control's signal to a controller task started with runDetached; the handlers do
 * not touch the widgets themselves. State comes back when a watched controller property changes
 * and schedules render(), which sets the controls from the controller. The user and action lists
 * are refilled on each render, while the entity list is filled once in the constructor and must be
 * in place before the first render.
 */
#include "users/ui/audit_filter_bar.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/flow_layout.h"
#include "core/ui/theme.h"
#include "users/audit_log_controller.h"
#include "users/audit_log_display.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kUserWidth = 200;
constexpr int kEntityWidth = 200;
constexpr int kActionWidth = 230;

// Puts the caption and its box into one holder, so that the row moves them together when it wraps.
// The box is returned without items.
QComboBox* captioned(const QString& caption, int width, FlowLayout* row)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = new QLabel(caption);
    label->setFont(activeTheme().font(12, QFont::Medium));
    setStyleRole(label, u"muted"_s);
    auto* box = new QComboBox;
    box->setFixedWidth(width);
    box->setFont(activeTheme().font(13));
    column->addWidget(label);
    column->addWidget(box);
    row->addWidget(holder);
    return box;
}

// The first item means "no filter"; the others carry their stored text.
std::optional<QString> chosenText(QComboBox* box, int index)
{
    // Item 0 is the "all" entry and QComboBox uses -1 for no item, so both mean that nothing is
    // filtered.
    if (index <= 0) {
        return std::nullopt;
    }
    return box->itemData(index).toString();
}

// findData gives -1 for a value the list lacks, and that falls back to item 0. Only the display
// changes then; the controller's filter stays as it is.
void selectData(QComboBox* box, const std::optional<QString>& value)
{
    const int index = value ? box->findData(*value) : 0;
    box->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

AuditFilterBar::AuditFilterBar(AuditLogController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    auto* row = new FlowLayout(this, 10, 10);
    m_dateRange = new AppButton(QString(), AppButtonVariant::secondary);
    m_dateRange->setGlyph(IconGlyph::calendar);
    m_dateRange->setOnPressed([this] {
        if (m_controller) {
            runDetached(u"AuditLogController.pickDateRange"_s, m_controller->pickDateRange());
        }
    });
    row->addWidget(m_dateRange);
    m_user = captioned(trKey(u"auditLogs.filter.user"_s), kUserWidth, row);
    m_entity = captioned(trKey(u"auditLogs.filter.entity"_s), kEntityWidth, row);
    m_action = captioned(trKey(u"auditLogs.filter.action"_s), kActionWidth, row);
    m_clear = new AppButton(trKey(u"auditLogs.filter.clear"_s), AppButtonVariant::text);
    m_clear->setGlyph(IconGlyph::filterOff);
    m_clear->setOnPressed([this] {
        if (m_controller) {
            runDetached(u"AuditLogController.clearFilters"_s, m_controller->clearFilters());
        }
    });
    row->addWidget(m_clear);

    m_entity->addItem(trKey(u"auditLogs.filter.allEntities"_s));
    // The translated label is what the user sees; the stored text goes along as item data, which
    // chosenText and selectData work with.
    for (const QString& entity : auditEntityOptions()) {
        m_entity->addItem(auditLabel(entity), entity);
    }

    // QComboBox emits activated only for a choice made by the user, so the index changes in
    // render() do not come back here as new choices.
    connect(m_user, &QComboBox::activated, this, [this](int index) {
        if (!m_controller) {
            return;
        }
        std::optional<AuditUserOption> option;
        const QList<AuditUserOption> options = m_controller->userOptions.value();
        // Item 0 is "all users", so box index 3 means options[2]. The options are read now, but
        // the box was filled at the last render; the upper bound keeps an index from a longer,
        // older list from reading past the end.
        if (index > 0 && index <= options.size()) {
            option = options[index - 1];
        }
        runDetached(u"AuditLogController.setUser"_s, m_controller->setUser(option));
    });
    connect(m_entity, &QComboBox::activated, this, [this](int index) {
        if (m_controller) {
            runDetached(
                u"AuditLogController.setEntity"_s, m_controller->setEntity(chosenText(m_entity, index)));
        }
    });
    connect(m_action, &QComboBox::activated, this, [this](int index) {
        if (m_controller) {
            runDetached(
                u"AuditLogController.setAction"_s, m_controller->setAction(chosenText(m_action, index)));
        }
    });

    // The notifiers must be kept: a QPropertyNotifier stops watching when it is destroyed.
    m_watches
        = onAnyChange({&controller.userOptions, &controller.userFilter, &controller.entityFilter,
                          &controller.actionFilter, &controller.from, &controller.to, &controller.search},
            [this] { scheduleRender(); });
    render();
}

// Goes through the zero-delay debouncer, so that a burst of changes, such as both ends of the date
// range, need not rebuild the lists once per property.
void AuditFilterBar::scheduleRender()
{
    m_render.run([this] { render(); });
}

void AuditFilterBar::render()
{
    if (!m_controller) {
        return;
    }
    const AuditLogController& c = *m_controller;
    m_dateRange->setText(auditDateRangeLabel(c.from.value(), c.to.value()));
    // The new date text may be wider or narrower, so the layout has to ask for the button's size
    // again.
    m_dateRange->updateGeometry();

    {
        // Refilling emits index signals for states in between; blocking them keeps anything
        // connected through userBox() from seeing those.
        const QSignalBlocker blocker(m_user);
        m_user->clear();
        m_user->addItem(trKey(u"auditLogs.filter.allUsers"_s));
        for (const AuditUserOption& option : c.userOptions.value()) {
            m_user->addItem(option.fullName, option.id);
        }
        // Clearing the list lost the selection, so it is found again by user id, which still works
        // when the options have changed their order.
        const std::optional<AuditUserOption> chosen = c.userFilter.value();
        selectData(m_user, chosen ? std::optional(chosen->id) : std::nullopt);
    }
    {
        const QSignalBlocker blocker(m_entity);
        selectData(m_entity, c.entityFilter.value());
    }
    {
        const QSignalBlocker blocker(m_action);
        m_action->clear();
        m_action->addItem(trKey(u"auditLogs.filter.allActions"_s));
        // The actions on offer depend on the chosen entity, so this list is rebuilt rather than
        // only reselected.
        for (const QString& action : auditActionOptions(c.entityFilter.value())) {
            m_action->addItem(auditActionLabel(action), action);
        }
        // An action that the list does not offer shows as "All actions".
        selectData(m_action, c.actionFilter.value());
    }
    m_clear->setVisible(c.hasActiveFilter());
}

} // namespace zavod
