/*
 * Builds a modal chooser whose state lives in a PurchaseVariantSelection; the widgets only mirror
 * it. Clicks and filter text go to the selection, its changed signal runs refresh(), and refresh()
 * sets the rows, the select-all, the page of the stack and the add button from it. The rows are
 * built once, at the first refresh after loading, and afterwards only shown, hidden and checked.
 * Accepting stores the chosen variants in the dialog, where the coroutine that runs it picks them
 * up; closing it any other way yields no value.
 */
#include "purchases/ui/purchase_variant_dialog.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/progress_ring.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "purchases/purchase_pick_text.h"
#include "purchases/purchases_controller.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadding = 20;

// A checkbox that shows what the selection says: a click asks for the change and the selection's
// answer sets the state, so a tap on a mixed select-all never cycles through states of its own.
class SelectionBox : public QCheckBox {
public:
    // The callback must lead to a setCheckState() call if the box is to change, because a click by
    // itself leaves the state as it was.
    explicit SelectionBox(std::function<void()> tapped)
        : m_tapped(std::move(tapped))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Qt calls this for a click or the space key, but not for setCheckState(). So refresh() can
    // set the state without calling back into the selection, and there is no loop.
    void nextCheckState() override { m_tapped(); }

private:
    std::function<void()> m_tapped;
};

// A row that passes a click anywhere on it to its checkbox.
class TapRow : public QWidget {
public:
    explicit TapRow(QCheckBox* box)
        : m_box(box)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A click on the checkbox itself is handled there and does not arrive here, so one click
    // toggles once. Releasing outside the row after dragging off it leaves the box alone.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // Goes through click() rather than setChecked(), so that nextCheckState() runs and the
            // selection decides the new state.
            m_box->click();
        }
    }

private:
    QCheckBox* m_box;
};

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    return line;
}

// The partial state is drawn when the selection reports mixed; unchecked leaves the switch and
// shares the final return.
Qt::CheckState checkStateOf(SelectAllState state)
{
    switch (state) {
    case SelectAllState::checked:
        return Qt::Checked;
    case SelectAllState::mixed:
        return Qt::PartiallyChecked;
    case SelectAllState::unchecked:
        break;
    }
    return Qt::Unchecked;
}

} // namespace

// The product is moved into the selection here, so the rest of the constructor must read it back
// through m_selection->product(). The selection is a child of the dialog and is deleted with it.
PurchaseVariantDialog::PurchaseVariantDialog(
    PurchaseVariantSelection::Load load, Product product, QWidget* parent)
    : AppDialog(parent)
    , m_selection(new PurchaseVariantSelection(std::move(product), std::move(load), this))
{
    setObjectName(u"purchaseVariantDialog"_s);
    const AppTheme& theme = activeTheme();
    auto* body = new QWidget;
    // The width is fixed, as its minimum and maximum are both 560, while the height may shrink
    // below 600. Less the padding of 20 on each side, 520 pixels are left for the content.
    body->setMaximumSize(kWidth, kHeight);
    body->setMinimumWidth(kWidth);
    AppDialog::content()->setContentsMargins(0, 0, 0, 0);
    AppDialog::content()->addWidget(body);

    auto* icon
        = new GlyphView(IconGlyph::tune, 22, [](const AppTheme& shown) { return shown.scheme.primary; });
    auto* title = new QLabel(trKey(u"purchases.variantDialogTitle"_s));
    title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    auto* productName = new AutoDirectionText(m_selection->product().name);
    productName->setObjectName(u"variantDialogProduct"_s);
    productName->setMaxLines(2);
    productName->setElide(true);
    productName->setFont(theme.font(13));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(productName);
    auto* close = new QToolButton;
    close->setObjectName(u"variantDialogClose"_s);
    close->setAutoRaise(true);
    close->setIcon(glyphIcon(IconGlyph::close, theme.scheme.onSurfaceVariant));
    close->setIconSize(QSize(20, 20));
    close->setToolTip(trKey(u"purchases.close"_s));
    close->setAccessibleName(trKey(u"purchases.close"_s));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(icon, 0, Qt::AlignTop);
    header->addLayout(titles, 1);
    header->addWidget(close, 0, Qt::AlignTop);

    auto* loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new ProgressRing(32, 3), 0, Qt::AlignCenter);
    m_empty = new QLabel;
    m_empty->setObjectName(u"variantDialogEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    setStyleRole(m_empty, u"muted"_s);
    m_empty->setFont(theme.font(14));
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    auto* scroll = new ScrollPanel(m_list);
    scroll->setWidgetResizable(true);
    // The order of the pages is a contract: 0 is the loading ring, 1 the empty text, 2 the list.
    // refresh() sets these numbers, and showsLoading(), emptyText(), shownIds() and
    // showsSelectAll() read them, so a new page belongs at the end.
    m_stack = new QStackedWidget;
    m_stack->addWidget(loading);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(scroll);
    m_stack->setMinimumHeight(240);

    m_cancel = new AppButton(trKey(u"purchases.cancel"_s), AppButtonVariant::text);
    m_cancel->setObjectName(u"variantDialogCancel"_s);
    m_cancel->setOnPressed([this] { reject(); });
    m_add = new AppButton(QString(), AppButtonVariant::primary);
    m_add->setObjectName(u"variantDialogAdd"_s);
    m_add->setOnPressed([this] { addSelected(); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);

    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column->setSpacing(14);
    m_column->addLayout(header);
    m_column->addWidget(m_stack, 1);
    m_column->addWidget(divider());
    m_column->addLayout(buttons);

    // Connected before load() starts, so a change reported while the load is still starting
    // already reaches refresh(). The direct call draws the state before any signal has come.
    connect(m_selection, &PurchaseVariantSelection::changed, this, [this] { refresh(); });
    refresh();
    runDetached(u"PurchaseVariantDialog.load"_s, m_selection->load());
}

// Makes one row for each loaded variant, not just the filtered ones, since refresh() filters by
// hiding rows. It needs the loaded list, because both the filter field and the rows depend on it.
void PurchaseVariantDialog::buildRows()
{
    // Nothing resets this flag, so the rows keep to the list that was loaded when they were built.
    m_rowsBuilt = true;
    const AppTheme& theme = activeTheme();
    if (m_selection->showsFilter()) {
        auto* filter = new SearchField;
        filter->setObjectName(u"variantDialogFilter"_s);
        filter->setHint(trKey(u"purchases.variantFilterHint"_s));
        connect(filter, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_selection->setFilterText(text); });
        m_filter = filter;
        // Index 1 puts the field between the header at 0 and the stack, which moves from 1 to 2.
        m_column->insertWidget(1, m_filter);
        // Serves a dialog that is already open when the load ends; showEvent() covers a filter
        // that exists before the dialog is shown.
        m_filter->setFocus(Qt::OtherFocusReason);
    }

    m_selectAll = new SelectionBox([this] { m_selection->toggleAll(); });
    m_selectAll->setObjectName(u"variantSelectAll"_s);
    m_selectAll->setTristate(true);
    auto* selectAllLabel = new QLabel(trKey(u"purchases.variantSelectAll"_s));
    selectAllLabel->setFont(theme.font(14, QFont::DemiBold));
    // Holds the tappable line together with its divider, so that hiding this one widget hides
    // both.
    m_selectAllRow = new QWidget;
    auto* selectAllColumn = new QVBoxLayout(m_selectAllRow);
    selectAllColumn->setContentsMargins(0, 0, 0, 0);
    selectAllColumn->setSpacing(0);
    auto* selectAllTap = new TapRow(m_selectAll);
    auto* selectAllLine = new QHBoxLayout(selectAllTap);
    selectAllLine->setContentsMargins(8, 10, 8, 10);
    selectAllLine->setSpacing(12);
    selectAllLine->addWidget(m_selectAll);
    selectAllLine->addWidget(selectAllLabel, 1);
    selectAllColumn->addWidget(selectAllTap);
    selectAllColumn->addWidget(divider());
    m_rows->addWidget(m_selectAllRow);

    for (const ProductVariant& variant : m_selection->variants()) {
        // The click handler outlives the loop, so it captures its own copy of the id instead of a
        // reference to the variant.
        const QString id = variant.id;
        auto* box = new SelectionBox([this, id] { m_selection->toggle(id); });
        auto* row = new TapRow(box);
        row->setObjectName(u"variantRow"_s);
        auto* name = new AutoDirectionText(variant.name);
        name->setMaxLines(1);
        name->setElide(true);
        name->setFont(theme.font(14, QFont::Medium));
        auto* subtitle = new QLabel(purchaseVariantSubtitle(variant));
        subtitle->setFont(theme.font(12));
        setStyleRole(subtitle, u"muted"_s);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(name);
        text->addWidget(subtitle);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(12);
        line->addWidget(box);
        line->addLayout(text, 1);
        row->setAccessibleName(variant.name);
        // Both maps are filled with the same ids; refresh() walks the row map and looks up the box
        // by the same key without a check.
        m_boxes.insert(id, box);
        m_rowWidgets.insert(id, row);
        m_rows->addWidget(row);
    }
    // Takes up the spare height, so a short or filtered list stays at the top instead of spreading
    // out.
    m_rows->addStretch(1);
}

// Redraws everything from the selection and can be called at any time. It runs on every change,
// whether that came from a click, the filter or the load.
void PurchaseVariantDialog::refresh()
{
    if (m_selection->isLoading()) {
        m_stack->setCurrentIndex(0);
    } else {
        if (!m_rowsBuilt) {
            buildRows();
        }
        const QList<ProductVariant> shown = m_selection->filtered();
        QSet<QString> shownIds;
        for (const ProductVariant& variant : shown) {
            shownIds.insert(variant.id);
        }
        // The hash gives the rows in no fixed order, which is harmless here: only visibility and
        // check state change, and the layout keeps the order of buildRows(). Hidden rows are
        // updated as well, so they are right when the filter brings them back.
        for (auto it = m_rowWidgets.cbegin(); it != m_rowWidgets.cend(); ++it) {
            it.value()->setVisible(shownIds.contains(it.key()));
            m_boxes.value(it.key())->setCheckState(
                m_selection->isSelected(it.key()) ? Qt::Checked : Qt::Unchecked);
        }
        m_selectAllRow->setVisible(m_selection->showsSelectAll());
        m_selectAll->setCheckState(checkStateOf(m_selection->selectAllState()));
        // Covers both a product without variants to show and a filter that matches none; the
        // selection supplies the key of the fitting text.
        if (shown.isEmpty()) {
            m_empty->setText(trKey(m_selection->emptyTextKey()));
            m_stack->setCurrentIndex(1);
        } else {
            m_stack->setCurrentIndex(2);
        }
    }
    // Done while loading too, so the button has its text from the start. A count of 0 disables it,
    // 1 or more enables it.
    const int count = m_selection->selectedCount();
    m_add->setText(trKey(u"purchases.variantAddSelected"_s, {{u"count"_s, QString::number(count)}}));
    m_add->setEnabled(count > 0);
}

bool PurchaseVariantDialog::showsSelectAll() const
{
    // isHidden() tells what refresh() set on the row itself. isVisible() would also be false while
    // the dialog is not on screen.
    return m_selectAllRow && !m_selectAllRow->isHidden() && m_stack->currentIndex() == 2;
}

QStringList PurchaseVariantDialog::shownIds() const
{
    QStringList ids;
    if (m_stack->currentIndex() != 2) {
        return ids;
    }
    // Walks the loaded list rather than the hash of rows to return the ids in order. Page 2 is set
    // only after buildRows(), so the row widgets exist by then.
    for (const ProductVariant& variant : m_selection->variants()) {
        if (!m_rowWidgets.value(variant.id)->isHidden()) {
            ids.append(variant.id);
        }
    }
    return ids;
}

QString PurchaseVariantDialog::emptyText() const
{
    return m_stack->currentIndex() == 1 ? m_empty->text() : QString();
}

bool PurchaseVariantDialog::showsLoading() const
{
    return m_stack->currentIndex() == 0;
}

// Can also be called without the button, so it checks for itself: with nothing chosen the dialog
// stays open.
void PurchaseVariantDialog::addSelected()
{
    QList<ProductVariant> chosen = m_selection->chosen();
    if (chosen.isEmpty()) {
        return;
    }
    // Stored before accept(), because whoever waits for the dialog reads result() once it has
    // closed with the accepted code.
    m_result = std::move(chosen);
    accept();
}

// The base class goes first and the barrier is asked for afterwards; without one the step is
// skipped. Showing the dialog again does not double the filter, since Qt moves an object already
// installed instead of adding it twice.
void PurchaseVariantDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    if (QWidget* barrier = scrim()) {
        barrier->installEventFilter(this);
    }
    if (m_filter) {
        m_filter->setFocus(Qt::OtherFocusReason);
    }
}

bool PurchaseVariantDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrim() && event->type() == QEvent::MouseButtonPress) {
        // Closing removes the barrier: not while it is still handling the press.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        // Consumes the press, so the barrier does not handle it as well.
        return true;
    }
    return AppDialog::eventFilter(watched, event);
}

QCoro::Task<std::optional<QList<ProductVariant>>> runPurchaseVariantDialog(
    PurchaseVariantSelection::Load load, Product product, QWidget* parent)
{
    QPointer<PurchaseVariantDialog> dialog
        = new PurchaseVariantDialog(std::move(load), std::move(product), parent);
    // Any code other than Accepted gives an empty optional, so a caller can tell a closed dialog
    // from a list of variants.
    co_return co_await runDialog(dialog, [](PurchaseVariantDialog& shown, int code) {
        return code == QDialog::Accepted ? shown.result() : std::nullopt;
    });
}

QCoro::Task<std::optional<QList<ProductVariant>>> showPurchaseVariantDialog(
    QPointer<PurchasesController> controller, Product product, QWidget* parent)
{
    // The guarded pointer lets the dialog outlast the controller: if it is gone when the load
    // starts, the list is empty. The captured pointer is read only before the first suspension,
    // while the id is a parameter and so lives in the coroutine's own frame.
    PurchaseVariantSelection::Load load
        = [controller](QString productId) -> QCoro::Task<QList<ProductVariant>> {
        if (!controller) {
            co_return QList<ProductVariant>{};
        }
        co_return co_await controller->loadPurchaseVariants(std::move(productId));
    };
    co_return co_await runPurchaseVariantDialog(std::move(load), std::move(product), parent);
}

} // namespace zavod
