/*
 * Lets the user find one stock item by typing and hands it back to a waiting coroutine. Text from
 * the field goes to the StockItemSearch, whose results and loading properties call render(), which
 * switches between a loading page, a no-results label and a freshly built list of rows. A row
 * chosen by mouse or key stores its item and accepts the dialog, while the close button and a
 * press on the scrim reject it. The search is cancelled when the dialog finishes and again when it
 * is destroyed. pickStockItem() wraps this whole exchange for callers.
 */
#include "inventory/ui/product_picker_dialog.h"

#include "core/async.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/progress_ring.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "inventory/inventory_controller.h"
#include "inventory/inventory_text.h"
#include "inventory/stock_item_search.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadding = 20;

// One result: the item's name, the line under it and the price at its end; a click chooses it.
class PickerRow : public QWidget {
public:
    // `chosen` is called without a check, so it must not be empty.
    PickerRow(const StockItem& item, std::function<void()> chosen)
        : m_chosen(std::move(chosen))
    {
        setCursor(Qt::PointingHandCursor);
        // Focus by Tab as well as by click, so that keyPressEvent() can choose the row without a
        // mouse.
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test
        // in paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
        m_name = new AutoDirectionText(item.displayName());
        m_name->setFont(activeTheme().font(14, QFont::DemiBold));
        m_name->setMaxLines(1);
        m_name->setElide(true);
        m_details = new QLabel(stockItemDetails(item, u"inventory.picker.stock"_s));
        setStyleRole(m_details, u"muted"_s);
        m_details->setFont(activeTheme().font(12));
        auto* price = new QLabel(formatMoney(item.salePrice));
        price->setFont(activeTheme().font(14, QFont::Bold));
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(m_name);
        text->addWidget(m_details);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        row->addLayout(text, 1);
        row->addWidget(price, 0, Qt::AlignVCenter);
        setAccessibleName(item.displayName());
    }

    QString text() const { return m_name->text() + u'\n' + m_details->text(); }

protected:
    // Chooses on release and only while the pointer is still inside the row, so a press can be
    // taken back by dragging off before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_chosen();
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
            || event->key() == Qt::Key_Space) {
            m_chosen();
            return;
        }
        // The base class leaves other keys unhandled, so they travel on to the dialog, where
        // Escape closes it.
        QWidget::keyPressEvent(event);
    }
    // Draws the tint for a hovered or focused row alone; in any other state the row adds no
    // background of its own.
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse() && !hasFocus()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(activeTheme().scheme.primary, 0.08));
        const qreal radius = activeTheme().surfaces.listRowRadius;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    std::function<void()> m_chosen;
    AutoDirectionText* m_name;
    QLabel* m_details;
};

QFrame* thinDivider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    return line;
}

} // namespace

ProductPickerDialog::ProductPickerDialog(
    QPointer<InventoryController> controller, const QString& initialSearch, QWidget* parent)
    : AppDialog(parent)
    , m_controller(std::move(controller))
{
    // The search gets its own guarded pointer to the controller: once the controller is gone a
    // search ends with an empty list instead of a call through a null pointer.
    m_search = new StockItemSearch(
        [controller = m_controller](QString text) -> QCoro::Task<QList<StockItem>> {
            if (!controller) {
                co_return QList<StockItem>{};
            }
            co_return co_await controller->actions.searchStockItems(std::move(text));
        },
        this);

    auto* body = new QWidget;
    body->setFixedSize(kSide, kSide);
    AppDialog::content()->setContentsMargins(0, 0, 0, 0);
    AppDialog::content()->addWidget(body);

    auto* icon
        = new GlyphView(IconGlyph::package, 22, [](const AppTheme& theme) { return theme.scheme.primary; });
    auto* title = new QLabel(trKey(u"inventory.picker.title"_s));
    title->setFont(activeTheme().font(activeTheme().surfaces.dialogTitleSize, QFont::DemiBold));
    auto* close = new QToolButton;
    close->setAutoRaise(true);
    close->setIcon(glyphIcon(IconGlyph::close, activeTheme().scheme.onSurfaceVariant));
    close->setIconSize(QSize(20, 20));
    close->setToolTip(trKey(u"core.action.close"_s));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(close);

    m_field = new SearchField;
    m_field->setHint(trKey(u"inventory.picker.searchHint"_s));
    // Set before textChanged is connected below, so filling in the opening text does not count as
    // typing; the constructor starts that search itself.
    m_field->setText(initialSearch);

    auto* loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new ProgressRing(32, 3), 0, Qt::AlignCenter);
    m_noResults = new QLabel(trKey(u"inventory.picker.noResults"_s));
    m_noResults->setAlignment(Qt::AlignCenter);
    setStyleRole(m_noResults, u"muted"_s);
    m_noResults->setFont(activeTheme().font(14));
    m_list = new QWidget;
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    // This stretch keeps a short list at the top. render() counts on it staying the last item of
    // the column.
    m_listColumn->addStretch(1);
    m_results = new QStackedWidget;
    // The order of the pages matters: render() and showsLoading() address them by index, 0 for
    // loading, 1 for no results and 2 for the list.
    m_results->addWidget(loading);
    m_results->addWidget(m_noResults);
    m_results->addWidget(new ScrollPanel(m_list));

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(14);
    column->addLayout(header);
    column->addWidget(m_field);
    column->addWidget(m_results, 1);

    // The field's own report comes another 300 ms later: the search waits on every change itself.
    connect(
        m_field, &QLineEdit::textChanged, this, [this](const QString& text) { m_search->textChanged(text); });
    // Connected before the first search starts, so that no change it makes to the results or the
    // loading state is missed.
    m_watches = onAnyChange({&m_search->results, &m_search->loading}, [this] { render(); });
    runDetached(u"ProductPickerDialog.search"_s, m_search->search(initialSearch));
    render();
}

// Covers a dialog destroyed without passing through done(), for example together with its parent.
ProductPickerDialog::~ProductPickerDialog()
{
    m_search->cancel();
}

// QDialog sends both accept() and reject() through here, so this one override stops the search
// however the dialog is closed.
void ProductPickerDialog::done(int result)
{
    m_search->cancel();
    AppDialog::done(result);
}

void ProductPickerDialog::choose(const StockItem& item)
{
    // Stored before accept(), as the result is read from chosen() once the dialog has finished
    // with the accepted code.
    m_chosen = item;
    accept();
}

QString ProductPickerDialog::rowText(int index) const
{
    // The cast holds because render() puts nothing but PickerRow objects into m_rows. The index
    // must be below rowCount(), otherwise at() throws.
    return static_cast<PickerRow*>(row(index))->text();
}

bool ProductPickerDialog::showsNoResults() const
{
    return m_results->currentWidget() == m_noResults;
}

bool ProductPickerDialog::showsLoading() const
{
    return m_results->currentIndex() == 0;
}

void ProductPickerDialog::render()
{
    // While loading only the page changes: the old rows stay built, and rowCount() still reports
    // them, until the results are drawn.
    if (m_search->loading.value()) {
        m_results->setCurrentIndex(0);
        return;
    }
    // Rebuilt from a property change, never from inside a row's own event.
    m_rows.clear();
    // Stops at the one remaining item, the stretch. takeAt() hands over the layout item but does
    // not delete its widget, so both are deleted here; m_rows was emptied first so that it holds
    // no dangling pointers.
    while (m_listColumn->count() > 1) {
        QLayoutItem* item = m_listColumn->takeAt(0);
        delete item->widget();
        delete item;
    }
    const QList<StockItem> items = m_search->results.value();
    int position = 0;
    for (const StockItem& item : items) {
        // A divider goes before each row except the first. Three items give rows at 0, 2 and 4
        // with dividers at 1 and 3, and the stretch is pushed along to 5.
        if (position > 0) {
            m_listColumn->insertWidget(position++, thinDivider());
        }
        // The item is captured by value, since the list it comes from ends with this call while
        // the row lives on.
        auto* row = new PickerRow(item, [this, item] { choose(item); });
        m_rows.push_back(row);
        m_listColumn->insertWidget(position++, row);
    }
    m_results->setCurrentIndex(items.isEmpty() ? 1 : 2);
}

// The scrim is asked for after the base class has handled the show, and may be absent. Showing the
// dialog again does not double the filter, as Qt keeps a single entry for the same filter object.
void ProductPickerDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    if (QWidget* barrier = scrim()) {
        barrier->installEventFilter(this);
    }
    m_field->setFocus(Qt::OtherFocusReason);
}

bool ProductPickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrim() && event->type() == QEvent::MouseButtonPress) {
        // Closing removes the barrier: not while it is still handling the press.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        // Consumes the press, so neither the scrim nor a filter installed earlier sees it.
        return true;
    }
    return AppDialog::eventFilter(watched, event);
}

// The arguments are taken by value because the coroutine outlasts the call and the caller's
// originals may be gone when it resumes. Any code other than Accepted gives no item.
QCoro::Task<std::optional<StockItem>> pickStockItem(
    QPointer<InventoryController> controller, QWidget* parent, QString initialSearch)
{
    QPointer<ProductPickerDialog> dialog
        = new ProductPickerDialog(std::move(controller), initialSearch, parent);
    co_return co_await runDialog(dialog, [](ProductPickerDialog& shown, int code) {
        return code == QDialog::Accepted ? shown.chosen() : std::nullopt;
    });
}

} // namespace zavod
