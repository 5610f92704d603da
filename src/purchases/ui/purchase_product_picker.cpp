/*
 * Searches products while the user types or scans and lets one result be picked. Each change of
 * the field's text goes to `m_search`, whose `changed` signal makes `render` rebuild the rows. A
 * click on a row or Enter in the field starts a pick there, and its other signals clear or focus
 * the field. Results and search state are read from `m_search`; the widget itself keeps only what
 * is on display.
 */
#include "purchases/ui/purchase_product_picker.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_view.h"
#include "core/ui/progress_ring.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "purchases/purchase_pick_text.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// One compact result; a click hands its item on.
class ResultRow : public QWidget {
public:
    ResultRow(const PurchasePickItem& item, std::function<void()> chosen)
        : m_chosen(std::move(chosen))
        , m_addsAtOnce(item.isAddable())
    {
        setObjectName(u"purchasePickRow"_s);
        setCursor(Qt::PointingHandCursor);
        // Has the row repainted when the pointer enters or leaves, which the highlight in
        // `paintEvent` depends on.
        setAttribute(Qt::WA_Hover);
        const AppTheme& theme = activeTheme();
        // An item that is addable gets the add glyph, any other the tune glyph; `addsAtOnce`
        // reports the same flag.
        auto* icon = new GlyphView(m_addsAtOnce ? IconGlyph::add : IconGlyph::tune, 18,
            [](const AppTheme& shown) { return shown.scheme.primary; });
        m_title = new AutoDirectionText(purchasePickTitle(item));
        m_title->setFont(theme.font(13, QFont::Medium));
        m_title->setMaxLines(1);
        m_title->setElide(true);
        m_subtitle = new QLabel(purchasePickSubtitle(item));
        m_subtitle->setFont(theme.font(11));
        setStyleRole(m_subtitle, u"muted"_s);
        auto* text = new QVBoxLayout;
        text->setSpacing(1);
        text->addWidget(m_title);
        text->addWidget(m_subtitle);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(10);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        line->addLayout(text, 1);
        setAccessibleName(m_title->text());
    }

    QString title() const { return m_title->text(); }
    QString subtitle() const { return m_subtitle->text(); }
    bool addsAtOnce() const { return m_addsAtOnce; }

protected:
    // Acts on release, and only inside the row, so the user can call off a press by moving the
    // pointer away before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_chosen();
        }
    }
    void paintEvent(QPaintEvent*) override
    {
        // Without the pointer over it the row paints no background, and the card behind shows
        // through.
        if (!underMouse()) {
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(activeTheme().scheme.primary, 0.08));
    }

private:
    std::function<void()> m_chosen;
    bool m_addsAtOnce;
    AutoDirectionText* m_title;
    QLabel* m_subtitle;
};

} // namespace

PurchaseProductPicker::PurchaseProductPicker(
    PurchaseProductSearch::Search search, PurchaseProductSearch::Pick pick, QWidget* parent)
    : QWidget(parent)
    , m_search(new PurchaseProductSearch(std::move(search), std::move(pick), this))
{
    m_field = new SearchField;
    m_field->setObjectName(u"purchaseProductSearch"_s);
    m_field->setHint(trKey(u"purchases.searchProductHint"_s));
    // The filter sees a key before the field does, which `eventFilter` needs to take Enter for
    // picking.
    m_field->installEventFilter(this);
    m_progress = new ProgressRing(18, 2);
    m_progress->setVisible(false);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(m_progress, 0, Qt::AlignVCenter);

    auto* listBody = new QWidget;
    m_list = new QVBoxLayout(listBody);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    // Keeps the rows at the top. It has to remain the last item, because `render` clears the list
    // down to exactly this one.
    m_list->addStretch(1);
    auto* scroll = new ScrollPanel(listBody);
    scroll->setWidgetResizable(true);
    m_box = new QFrame;
    m_box->setObjectName(u"purchasePickResults"_s);
    setStyleRole(m_box, u"card"_s);
    m_box->setMaximumHeight(kResultsMaxHeight);
    auto* boxColumn = new QVBoxLayout(m_box);
    boxColumn->setContentsMargins(1, 1, 1, 1);
    boxColumn->addWidget(scroll);
    m_box->setVisible(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(fieldRow);
    column->addWidget(m_box);

    // Every change searches: a scan must not wait for a quiet time before its Enter.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The slot cannot wait for the coroutine, so the search runs on its own and its outcome
        // comes back through `changed`.
        runDetached(u"PurchaseProductPicker.search"_s, m_search->setText(text));
    });
    connect(m_search, &PurchaseProductSearch::changed, this, [this] { render(); });
    // Clearing a field that holds text emits `textChanged`, so `m_search` is also given the empty
    // text.
    connect(m_search, &PurchaseProductSearch::clearRequested, this, [this] { m_field->clear(); });
    connect(m_search, &PurchaseProductSearch::focusRequested, this,
        [this] { m_field->setFocus(Qt::OtherFocusReason); });
}

bool PurchaseProductPicker::showsResults() const
{
    // Reads the box's own hidden flag, so the answer does not depend on whether the surrounding
    // window is shown.
    return !m_box->isHidden();
}

bool PurchaseProductPicker::showsProgress() const
{
    return !m_progress->isHidden();
}

QString PurchaseProductPicker::rowTitle(int index) const
{
    // The cast counts on `row` giving a ResultRow, here and in the two methods below; `render`
    // puts nothing else into `m_rows` and keeps the dividers out of it.
    return static_cast<ResultRow*>(row(index))->title();
}

QString PurchaseProductPicker::rowSubtitle(int index) const
{
    return static_cast<ResultRow*>(row(index))->subtitle();
}

bool PurchaseProductPicker::rowAddsAtOnce(int index) const
{
    return static_cast<ResultRow*>(row(index))->addsAtOnce();
}

// Discards the old list and builds a new one from the current results, also when only the progress
// state changed.
void PurchaseProductPicker::render()
{
    m_progress->setVisible(m_search->isSearching());
    // A row may be the one whose click led here: it goes once its event has ended.
    for (QWidget* old : m_rows) {
        m_list->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_rows.clear();
    // The rows have already left the layout, so only dividers stand before the stretch. Stopping
    // at one item keeps the stretch.
    while (m_list->count() > 1) {
        QLayoutItem* item = m_list->takeAt(0);
        if (QWidget* divider = item->widget()) {
            divider->deleteLater();
        }
        // `takeAt` hands the layout item over to the caller; deleting it does not delete the
        // divider widget, which is why that is done separately.
        delete item;
    }
    const QList<PurchasePickItem>& items = m_search->results();
    // Position in the layout, where dividers count too: three results go to 0, 2 and 4, with
    // dividers at 1 and 3.
    int position = 0;
    for (const PurchasePickItem& item : items) {
        if (position > 0) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFixedHeight(1);
            setStyleRole(line, u"divider"_s);
            m_list->insertWidget(position++, line);
        }
        // The handler holds its own copy of the item, because `item` refers into the result list,
        // which may have changed by the time of the click.
        auto* row = new ResultRow(
            item, [this, item] { runDetached(u"PurchaseProductPicker.pick"_s, m_search->pick(item)); });
        m_rows.push_back(row);
        m_list->insertWidget(position++, row);
    }
    m_box->setVisible(!items.isEmpty());
}

bool PurchaseProductPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the key of the main block and Enter the one of the keypad; both have to pick.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A reader ends every scan with Enter: it picks, and never records the purchase.
            runDetached(u"PurchaseProductPicker.pickFirst"_s, m_search->pickFirst());
            // Ends the event here, so it reaches neither the field nor the dialog around it, where
            // Enter in a field records.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zavod
