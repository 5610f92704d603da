/*
 * Shows a product's variants and redraws them as data arrives. The constructor builds the title,
 * an empty body and the buttons, then render() fills the body with exactly one widget: a progress
 * ring, a "none" text or the table. It runs again when the controller's variant cache changes and
 * when load() finishes, and each time asks shownVariants() which list to use. The row count, the
 * footer texts and the list pointer describe the current body, so render() resets them before
 * building the next one.
 */
#include "products/ui/product_variants_dialog.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/progress_ring.h"
#include "core/ui/theme.h"
#include "products/product_units.h"
#include "products/products_controller.h"
#include "products/stock_adjustment.h"
#include "products/ui/product_cells.h"
#include "products/variant_stock.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kBarcodeWidth = 140;
constexpr int kPriceWidth = 110;
constexpr int kStockWidth = 110;
constexpr int kLoadingHeight = 120;
constexpr int kNoneSpace = 24;

QLabel* cellLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& ink)
{
    auto* label = new QLabel(text);
    label->setFont(activeTheme().font(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink);
    label->setPalette(palette);
    return label;
}

// Name (free width), barcode, price and stock: the same widths for the header and every row.
void addColumns(QHBoxLayout* row, QWidget* name, QWidget* barcode, QWidget* price, QWidget* stock)
{
    row->addWidget(name, 1);
    barcode->setFixedWidth(kBarcodeWidth);
    price->setFixedWidth(kPriceWidth);
    stock->setFixedWidth(kStockWidth);
    row->addWidget(barcode);
    row->addWidget(price);
    row->addWidget(stock);
}

// A plain child widget does not fill its own background from the palette, so auto-fill is switched
// on for the colour to show. The widget is returned so the call can wrap its creation.
QWidget* tinted(QWidget* widget, const QColor& fill)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, fill);
    widget->setPalette(palette);
    return widget;
}

} // namespace

ProductVariantsDialog::ProductVariantsDialog(ProductsController* controller, Product product, QWidget* parent)
    : AppDialog(parent)
    , m_controller(controller)
    , m_product(std::move(product))
{
    // Closing deletes the dialog, so code that resumes later, such as load(), must check that it
    // still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    const AppTheme& theme = activeTheme();
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(
        new GlyphView(IconGlyph::package, 22, [](const AppTheme& t) { return t.scheme.primary; }), 0,
        Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(cellLabel(trKey(u"products.variants.stockTitle"_s), theme.surfaces.dialogTitleSize,
        QFont::DemiBold, theme.scheme.onSurface));
    auto* name = cellLabel(m_product.name, 13, QFont::Normal, theme.scheme.onSurfaceVariant);
    name->setMaximumWidth(kContentWidth - 40);
    // Elided with the metrics of the label's own font, which cellLabel() has already set, to fit
    // 560 - 40 = 520 pixels.
    name->setText(name->fontMetrics().elidedText(m_product.name, Qt::ElideRight, kContentWidth - 40));
    titles->addWidget(name);
    titleRow->addLayout(titles, 1);
    content()->addLayout(titleRow);
    content()->addSpacing(16);

    auto* holder = new QWidget;
    holder->setFixedWidth(kContentWidth);
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    content()->addWidget(holder);

    const Buttons buttons = addButtons(trKey(u"products.labels.close"_s),
        trKey(u"products.stock.adjustTooltip"_s), AppButtonVariant::primary, 16);
    m_close = buttons.cancel;
    m_adjust = buttons.confirm;
    m_adjust->setGlyph(IconGlyph::warehouse);
    m_adjust->setOnPressed([this] {
        // The product is copied out before close(), so the stock adjustment does not depend on a
        // member of a dialog that is going away.
        const Product product = m_product;
        close();
        openStockAdjustment(product);
    });

    if (m_controller) {
        // Redraws when the cached variants change, so an open dialog follows the cache. Without a
        // controller there is nothing to watch.
        m_cacheWatch = m_controller->catalogue().variantsByProduct.addNotifier([this] { render(); });
    }
    // Drawn before loading starts, so the dialog opens with the cached table or the progress ring
    // rather than an empty body.
    render();
    runDetached(u"ProductVariantsDialog.load"_s, load());
}

QCoro::Task<> ProductVariantsDialog::load()
{
    // Both pointers are locals of the coroutine, taken before it suspends. The dialog may be
    // closed and deleted during the wait, so `self` has to be checked after co_await before any
    // member is touched.
    QPointer<ProductVariantsDialog> self(this);
    QPointer<ProductsController> controller = m_controller;
    if (!controller) {
        co_return;
    }
    const QList<ProductVariant> variants = co_await controller->catalogue().variantsOf(m_product.id);
    if (!stillAlive(self)) {
        co_return;
    }
    m_loaded = variants;
    render();
}

// Tells two cases apart: no value means nothing has been read yet, while an empty list means the
// product has no variants. render() shows the progress ring for the first and the "none" text for
// the second.
std::optional<QList<ProductVariant>> ProductVariantsDialog::shownVariants() const
{
    // A cached entry wins even after load() has filled m_loaded, so later cache updates are not
    // hidden by the dialog's own older read.
    if (m_controller) {
        if (std::optional<QList<ProductVariant>> cached
            = m_controller->catalogue().cachedVariantsOf(m_product)) {
            return cached;
        }
    }
    return m_loaded;
}

void ProductVariantsDialog::render()
{
    // The old body leaves the layout at once but is destroyed only when control returns to the
    // event loop. m_shown is cleared here because the pointer must not outlive it.
    if (m_shown) {
        m_body->removeWidget(m_shown);
        m_shown->deleteLater();
        m_shown = nullptr;
    }
    // m_list points inside the old body, so it must be cleared with it. Only buildTable() sets
    // these four again; in the other two states the counts read 0 and the footer texts are empty.
    m_list = nullptr;
    m_rows = 0;
    m_footerCount.clear();
    m_footerTotal.clear();
    const std::optional<QList<ProductVariant>> variants = shownVariants();
    if (!variants) {
        auto* box = new QWidget;
        // isLoading() recognises this state by the object name, and showsNone() does the same with
        // its own, so the strings must stay equal in both places.
        box->setObjectName(u"variantsLoading"_s);
        box->setFixedHeight(kLoadingHeight);
        auto* centre = new QHBoxLayout(box);
        centre->addWidget(new ProgressRing(28, 3), 0, Qt::AlignCenter);
        m_shown = box;
    } else if (variants->isEmpty()) {
        auto* none = cellLabel(
            trKey(u"products.variants.none"_s), 14, QFont::Normal, activeTheme().scheme.onSurfaceVariant);
        none->setObjectName(u"variantsNone"_s);
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, kNoneSpace, 0, kNoneSpace);
        m_shown = none;
    } else {
        m_shown = buildTable(*variants);
    }
    m_body->addWidget(m_shown);
    // The three bodies differ in height, so the dialog is resized to fit the new one.
    adjustSize();
}

QWidget* ProductVariantsDialog::buildTable(const QList<ProductVariant>& variants)
{
    const AppTheme& theme = activeTheme();
    const QColor muted = theme.scheme.onSurfaceVariant;
    const QColor zebra = theme.scheme.surfaceContainerLow;
    const QString unit = unitLabel(m_product.unit);
    auto* table = new QWidget;
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = tinted(new QWidget, theme.fixed.tableHeading);
    auto* headerRow = new QHBoxLayout(header);
    // The side margins of 12 match those of the rows below, so the name column starts at the same
    // left edge in both.
    headerRow->setContentsMargins(12, 8, 12, 8);
    addColumns(headerRow, cellLabel(trKey(u"variants.variant"_s), 12, QFont::Bold, muted),
        cellLabel(trKey(u"variants.barcode"_s), 12, QFont::Bold, muted),
        cellLabel(trKey(u"variants.price"_s), 12, QFont::Bold, muted),
        cellLabel(trKey(u"variants.stock"_s), 12, QFont::Bold, muted));
    column->addWidget(header);

    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    for (int index = 0; index < variants.size(); ++index) {
        const ProductVariant& variant = variants[index];
        auto* line = new QWidget;
        line->setFixedHeight(kRowHeight);
        // Tints every second row, starting with the second: indexes 1, 3, 5 and so on.
        if (index % 2 == 1) {
            tinted(line, zebra);
        }
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(12, 0, 12, 0);
        // Created empty because the text is shortened with the label's own font metrics, which
        // need its font first. The tooltip keeps the full name.
        auto* name = cellLabel(QString(), 13, QFont::Medium, theme.scheme.onSurface);
        name->setText(name->fontMetrics().elidedText(variant.name, Qt::ElideRight, 200));
        name->setToolTip(variant.name);
        QLabel* barcode = variant.barcode
            ? cellLabel(*variant.barcode, 13, QFont::Normal, theme.scheme.onSurface)
            : cellLabel(u"\u2014"_s, 13, QFont::Normal, withOpacity(theme.scheme.onSurface, 0.38));
        auto* price = cellLabel(formatMoney(variant.salePrice), 13, QFont::Normal, theme.scheme.onSurface);
        // Each variant's own stock is compared with the product's threshold, not the total over
        // the variants, so one row can be low while the product as a whole has plenty.
        const bool low = isLowStock(variant.stockQty, m_product.lowStockThreshold);
        auto* stock = new QWidget;
        auto* stockRow = new QHBoxLayout(stock);
        stockRow->setContentsMargins(0, 0, 0, 0);
        stockRow->setSpacing(4);
        stockRow->addWidget(cellLabel(ltrIsolate(formatGroupedQty(variant.stockQty)) + u' ' + unit, 13,
            QFont::DemiBold, low ? theme.scheme.error : theme.scheme.onSurface));
        if (low) {
            stockRow->addWidget(makeLowBadge());
        }
        stockRow->addStretch(1);
        addColumns(row, name, barcode, price, stock);
        rowColumn->addWidget(line);
    }
    m_rows = int(variants.size());
    m_list = new QScrollArea;
    m_list->setObjectName(u"variantRows"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWidget(rows);
    // Three variants give 3 * 40 = 120 pixels, and twenty give 9 * 40 = 360 with the rest reached
    // by scrolling. This fits whole rows only because the rows have a fixed height and their
    // layout has no spacing or vertical margins.
    m_list->setFixedHeight(kRowHeight * std::min(m_rows, kVisibleRows));
    column->addWidget(m_list);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    column->addWidget(divider);
    // The footer texts are kept in members so that the accessors can return them without searching
    // the labels.
    m_footerCount = trPlural(u"variants.count"_s, m_rows);
    m_footerTotal = trKey(u"products.variations.totalStockValue"_s,
        {{u"qty"_s, ltrIsolate(formatGroupedQty(variantStockTotal(variants))) + u' ' + unit}});
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 10, 12, 0);
    footer->addWidget(cellLabel(m_footerCount, 13, QFont::Normal, muted));
    footer->addStretch(1);
    footer->addWidget(cellLabel(m_footerTotal, 13, QFont::Bold, theme.scheme.onSurface));
    column->addLayout(footer);
    return table;
}

int ProductVariantsDialog::rowCount() const
{
    return m_rows;
}

int ProductVariantsDialog::visibleRowCount() const
{
    // Undoes the height set in buildTable(): 360 / 40 gives 9. Without a table there is no list
    // and the result is 0.
    return m_list ? m_list->height() / kRowHeight : 0;
}

QString ProductVariantsDialog::footerCountText() const
{
    return m_footerCount;
}

QString ProductVariantsDialog::footerTotalText() const
{
    return m_footerTotal;
}

bool ProductVariantsDialog::isLoading() const
{
    return m_shown && m_shown->objectName() == u"variantsLoading"_s;
}

bool ProductVariantsDialog::showsNone() const
{
    return m_shown && m_shown->objectName() == u"variantsNone"_s;
}

void showProductVariantsDialog(ProductsController* controller, const Product& product, QWidget* parent)
{
    auto* dialog = new ProductVariantsDialog(controller, product, parent);
    // The modality is set before show(), since it has no effect on a window that is already
    // visible. It blocks the parent's window while this function returns at once; the dialog then
    // frees itself on close.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

} // namespace zavod
