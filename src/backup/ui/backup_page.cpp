/*
 * Builds the backup screen once and then keeps it in step with the controller. The constructor
 * makes the buttons, the three cards and a two-page stack. After that, notifiers on the
 * controller's properties call updateButtons() or updateAccess(), and an event filter on the
 * content widget calls arrange() when its width crosses kWideFrom. The cards are made once and
 * only move between arrangements, so they keep their state when the layout switches. Code that
 * runs after construction reaches the controller through a QPointer, which turns null if the
 * controller is destroyed first.
 */
#include "backup/ui/backup_page.h"

#include "backup/backup_controller.h"
#include "backup/ui/backup_cards.h"
#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPagePadding = 24;
constexpr int kGap = 20;

} // namespace

BackupPage::BackupPage(BackupController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_restoreFromFile = new AppButton(trKey(u"backup.restoreFromFile"_s), AppButtonVariant::secondary);
    m_restoreFromFile->setToolTip(trKey(u"backup.restoreFromFileTooltip"_s));
    m_restoreFromFile->setGlyph(IconGlyph::restore);
    // A press handler cannot wait for a coroutine, so the task goes to runDetached; the button
    // learns of progress through the notifiers registered below. After the controller is gone a
    // press does nothing.
    m_restoreFromFile->setOnPressed([this] {
        if (m_controller) {
            runDetached(u"BackupController.restoreFromPickedFile"_s, m_controller->restoreFromPickedFile());
        }
    });
    m_backupNow = new AppButton(trKey(u"backup.backupNow"_s));
    m_backupNow->setGlyph(IconGlyph::cloudUpload);
    m_backupNow->setOnPressed([this] {
        if (m_controller) {
            runDetached(u"BackupController.backupNow"_s, m_controller->backupNow());
        }
    });

    m_status = new BackupStatusCard(controller);
    m_list = new BackupListCard(controller);
    m_schedule = new BackupScheduleCard(controller);

    m_noAccess = new EmptyStateView(IconGlyph::lock, trKey(u"backup.noAccessTitle"_s));
    m_noAccess->setMessage(trKey(u"backup.noAccessMessage"_s));
    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_noAccess);
    m_stack->addWidget(m_content);

    auto* body = new QWidget;
    setStyleRole(body, u"page"_s);
    body->setAttribute(Qt::WA_StyledBackground);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(m_stack);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"backup.title"_s), body, {m_restoreFromFile, m_backupNow}));

    // addNotifier() reports later changes only and does not run the handler at once, which is why
    // updateAccess() is called explicitly at the end. The returned notifiers must be kept in
    // m_watches, because a QPropertyNotifier unregisters itself when it is destroyed.
    const auto buttons = [this] { updateButtons(); };
    m_watches.push_back(controller.busy.addNotifier(buttons));
    m_watches.push_back(controller.backingUp.addNotifier(buttons));
    m_watches.push_back(controller.restoring.addNotifier(buttons));
    m_watches.push_back(controller.canManageBackups.addNotifier([this] { updateAccess(); }));
    // The first arrangement is the wide one, matching the initial m_wide; the first resize below
    // kWideFrom then swaps it. The filter is installed after this, once there is an arrangement to
    // replace.
    arrange(true);
    m_content->installEventFilter(this);
    updateAccess();
}

// m_watches is destroyed here, before the QWidget base deletes the child widgets, so no notifier
// can call into buttons that are already gone.
BackupPage::~BackupPage() = default;

// A missing controller counts as no access: the notice is shown and both header buttons are
// hidden.
void BackupPage::updateAccess()
{
    const bool allowed = m_controller && m_controller->canManageBackups.value();
    m_stack->setCurrentWidget(allowed ? m_content : static_cast<QWidget*>(m_noAccess));
    m_restoreFromFile->setVisible(allowed);
    m_backupNow->setVisible(allowed);
    updateButtons();
}

// The loading mark follows each button's own property, while enabling follows isBusy() for both,
// so a running backup marks one button and the busy state blocks the two together.
void BackupPage::updateButtons()
{
    if (!m_controller) {
        return;
    }
    const bool idle = !m_controller->isBusy();
    m_restoreFromFile->setLoading(m_controller->restoring.value());
    m_restoreFromFile->setEnabled(idle);
    m_backupNow->setLoading(m_controller->backingUp.value());
    m_backupNow->setEnabled(idle);
}

// Only a change of side rebuilds the layout: going from 1079 to 1080 px arranges the wide form,
// going from 1100 to 1200 px does nothing. The event is passed on afterwards, so the content
// widget still handles its own resize.
bool BackupPage::eventFilter(QObject* watched, QEvent* event)
{
    // The body's own width decides, the side navigation left out.
    if (watched == m_content && event->type() == QEvent::Resize) {
        const bool wide = static_cast<QResizeEvent*>(event)->size().width() >= kWideFrom;
        if (wide != m_wide) {
            arrange(wide);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BackupPage::arrange(bool wide)
{
    // The cards move into a new arrangement; the old one goes without them.
    for (QWidget* card :
        {static_cast<QWidget*>(m_status), static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_schedule)}) {
        // This must precede the delete below, since a widget deletes its children and the card
        // pointers would dangle. setParent() also hides the card, hence the show() calls at the
        // end.
        card->setParent(m_content);
    }
    if (m_arrangement) {
        m_contentLayout->removeWidget(m_arrangement);
        // Deleting at once is possible inside the event filter, as the resize being handled
        // belongs to m_content and not to this child. On the first call there is nothing to
        // delete.
        delete m_arrangement;
        m_arrangement = nullptr;
    }
    m_wide = wide;
    m_list->setTitleRowVisible(wide);
    if (wide) {
        // Undoes setFixedHeight() of the narrow form, which sets both limits; otherwise the list
        // would stay at 420 px and could not take the stretch it gets below.
        m_list->setMinimumHeight(0);
        m_list->setMaximumHeight(QWIDGETSIZE_MAX);
        auto* row = new QWidget;
        auto* columns = new QHBoxLayout(row);
        columns->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
        columns->setSpacing(kGap);
        auto* left = new QVBoxLayout;
        left->setSpacing(kGap);
        left->addWidget(m_status);
        left->addWidget(m_list, 1);
        columns->addLayout(left, 1);
        auto* rightContent = new QWidget;
        auto* rightColumn = new QVBoxLayout(rightContent);
        rightColumn->setContentsMargins(0, 0, 0, 0);
        rightColumn->addWidget(m_schedule);
        rightColumn->addStretch(1);
        auto* right = new ScrollPanel(rightContent);
        right->setFixedWidth(kScheduleColumnWidth);
        columns->addWidget(right);
        m_arrangement = row;
    } else {
        // The narrow column scrolls as a whole, so there is no leftover window height for the list
        // to fill and it gets a height of its own.
        m_list->setFixedHeight(kNarrowListHeight);
        auto* columnContent = new QWidget;
        auto* column = new QVBoxLayout(columnContent);
        column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
        column->setSpacing(kGap);
        column->addWidget(m_status);
        column->addWidget(m_schedule);
        column->addWidget(m_list);
        column->addStretch(1);
        m_arrangement = new ScrollPanel(columnContent);
    }
    m_contentLayout->addWidget(m_arrangement);
    for (QWidget* card :
        {static_cast<QWidget*>(m_status), static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_schedule)}) {
        card->show();
    }
}

} // namespace zavod
