/*
 * Shows the products of the till and turns search, paging and taps into calls on the controller.
 * The calls run detached; their outcome comes back through watched properties, and a burst of
 * changes is gathered into one queued render. The render keeps the present tiles when products and
 * option marks are unchanged, then picks tiles, progress or the empty message. The search text
 * travels both ways and settles because equal text is not written again. Tile height and tile
 * placement follow the same layout, so a change to one formula has to be made in the other.
 */
#include "pos/ui/product_grid.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/app_dialog.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/filter_chip.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/progress_ring.h"
#include "core/ui/scanner_key_filter.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/category_bar.h"
#include "pos/ui/product_tile.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

ProductTileGrid::ProductTileGrid(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"productTileGrid"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Takes ownership of the new tiles through setParent(). The list must not hold a tile that is
// already shown, because each old tile is scheduled for deletion here. deleteLater() leaves that
// to the event loop, so a tile whose handler is still running is not destroyed under it.
void ProductTileGrid::setTiles(QList<ProductTile*> tiles)
{
    for (ProductTile* old : std::as_const(m_tiles)) {
        old->hide();
        old->deleteLater();
    }
    m_tiles = std::move(tiles);
    for (ProductTile* tile : std::as_const(m_tiles)) {
        // Changing the parent hides a widget, so show() has to come after it.
        tile->setParent(this);
        tile->show();
    }
    // Placed directly, since a new set of tiles in an unchanged size brings no resize event;
    // updateGeometry() then lets the surrounding layout ask for the new height.
    placeTiles();
    updateGeometry();
}

int ProductTileGrid::heightForWidth(int width) const
{
    if (m_tiles.isEmpty()) {
        return 0;
    }
    const ProductGridLayout layout = ProductGridLayout::forWidth(width);
    // Division rounded up: 13 tiles in 5 columns give (13 + 4) / 5 = 3 rows, and those have 2 gaps
    // between them. Without the early return an empty grid would subtract a gap for its zero rows.
    const qsizetype rowCount = (m_tiles.size() + layout.columns - 1) / layout.columns;
    const auto rows = static_cast<double>(rowCount);
    return int(std::ceil(
        2 * ProductGridLayout::kPadding + rows * layout.tileHeight + (rows - 1) * ProductGridLayout::kGap));
}

QSize ProductTileGrid::sizeHint() const
{
    return {600, heightForWidth(600)};
}

void ProductTileGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTiles();
}

void ProductTileGrid::placeTiles()
{
    // Kept in the member because renderArea() hands gridLayout() to the tiles it creates.
    m_layout = ProductGridLayout::forWidth(width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int column = i % m_layout.columns;
        const int row = i / m_layout.columns;
        const double step = m_layout.tileWidth + ProductGridLayout::kGap;
        const double x = ProductGridLayout::kPadding + column * step;
        const double y = ProductGridLayout::kPadding + row * (m_layout.tileHeight + ProductGridLayout::kGap);
        // Both edges are rounded and the width is their difference, so fractions do not add up
        // along a row. With a padding of 10, a gap of 8 and tiles of 100.4, the left edges are 10,
        // 118 and 227 and the widths 100, 101 and 100.
        const int left = int(std::round(x));
        const int w = int(std::round(x + m_layout.tileWidth)) - left;
        // Mirrored for right-to-left: in a width of 500 a tile at 10 that is 100 wide moves to
        // 390.
        const int shownLeft = rtl ? width() - left - w : left;
        m_tiles.at(i)->setGridLayout(m_layout);
        m_tiles.at(i)->setGeometry(
            shownLeft, int(std::round(y)), w, int(std::round(y + m_layout.tileHeight)) - int(std::round(y)));
    }
}

ProductGrid::ProductGrid(PosController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_scanner(services().find<ScannerInputService>())
{
    setObjectName(u"productGrid"_s);
    m_search = new SearchField;
    m_search->setObjectName(u"posSearch"_s);
    m_search->setHint(trKey(u"pos.searchHint"_s));
    ScannerKeyFilter::markScanField(m_search);
    // The cashier goes on at the search after every dialog of the till.
    markFocusHome(m_search);
    // The controller's copy follows every edit of the box, so that a scan always differs from it
    // when the box shows something else, and the scanned code is written in even when the same
    // code was scanned before and the box was cleared or typed over since.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_controller) {
            m_controller->searchFieldText = text;
        }
    });
    connect(m_search, &SearchField::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"ProductGrid.search"_s, m_controller->search(text));
        }
    });
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 12, 12, 6);
    searchRow->setSpacing(10);
    searchRow->addWidget(m_search, 1);
    if (m_scanner) {
        m_continuous = new FilterChip(trKey(u"pos.continuous"_s));
        m_continuous->setObjectName(u"continuousScan"_s);
        m_continuous->setCheckable(true);
        m_continuous->setToolTip(trKey(u"pos.continuousTooltip"_s));
        m_continuous->setChecked(m_scanner->continuousMode.value());
        // Reacts to clicked, not toggled: setChecked() in renderSearchRow() also emits toggled
        // when the state changes, and that would flip the mode again. The service holds the mode,
        // and its notifier sets the chip from it.
        connect(m_continuous, &QAbstractButton::clicked, this, [this] {
            if (m_scanner) {
                m_scanner->continuousMode = !m_scanner->continuousMode.value();
            }
        });
        m_continuousWatch = m_scanner->continuousMode.addNotifier([this] { renderSearchRow(); });
        searchRow->addWidget(m_continuous);
    }

    m_categories = new CategoryBar(controller);

    m_progressPage = new QWidget;
    auto* progressLayout = new QVBoxLayout(m_progressPage);
    m_progress = new ProgressRing(36, 3.5);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_tiles = new ProductTileGrid;
    m_scroll = new ScrollPanel(m_tiles);
    m_empty = new EmptyStateView(IconGlyph::search, trKey(u"pos.noProductsTitle"_s));
    m_area = new QStackedWidget;
    m_area->addWidget(m_progressPage);
    m_area->addWidget(m_scroll);
    m_area->addWidget(m_empty);

    m_pages = new PaginationBar;
    m_pages->setObjectName(u"posPagination"_s);
    connect(m_pages, &PaginationBar::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"ProductGrid.goToProductPage"_s, m_controller->goToProductPage(page));
        }
    });
    auto* pageRow = new QHBoxLayout;
    pageRow->setContentsMargins(12, 4, 12, 4);
    pageRow->addWidget(m_pages);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(searchRow);
    column->addWidget(m_categories);
    column->addWidget(till::divider());
    column->addWidget(m_area, 1);
    column->addWidget(till::divider());
    column->addLayout(pageRow);

    m_watches = onAnyChange({&controller.products, &controller.loading, &controller.searchText,
                                &controller.productTotal, &controller.page, &controller.businessMode},
        [this] { scheduleRender(); });
    m_fieldWatch = controller.searchFieldText.addNotifier([this] { showFieldText(); });
    // Notifiers report only later changes, so the present state is drawn once by hand.
    showFieldText();
    renderSearchRow();
    renderArea();
}

bool ProductGrid::showsProgress() const
{
    return m_area->currentWidget() == m_progressPage;
}

bool ProductGrid::showsTiles() const
{
    return m_area->currentWidget() == m_scroll;
}

void ProductGrid::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

void ProductGrid::showFieldText()
{
    if (!m_controller) {
        return;
    }
    const QString text = m_controller->searchFieldText.value();
    // Equal text is left alone: typing reaches the property through textChanged, and its notifier
    // comes back here, where a rewrite would move the cursor to the end.
    if (m_search->text() != text) {
        m_search->setText(text);
        m_search->setCursorPosition(int(text.size()));
    }
}

void ProductGrid::renderSearchRow()
{
    if (!m_continuous || !m_controller) {
        return;
    }
    m_continuous->setVisible(!m_controller->isCafeMode());
    if (m_scanner) {
        m_continuous->setChecked(m_scanner->continuousMode.value());
    }
}

void ProductGrid::scheduleRender()
{
    // Several properties changing in a row queue one render, which reads their final values.
    if (m_renderPending) {
        return;
    }
    m_renderPending = true;
    QMetaObject::invokeMethod(this, &ProductGrid::renderArea, Qt::QueuedConnection);
}

void ProductGrid::renderArea()
{
    // Cleared first, so a change made during the render queues another one.
    m_renderPending = false;
    if (!m_controller) {
        return;
    }
    PosController& controller = *m_controller;
    renderSearchRow();
    m_pages->setState(controller.productTotal.value(), controller.page.value(), PosController::kPageSize);
    const QList<Product> products = controller.products.value();
    // Tiles stay when the same products stand in the same order. The options mark is compared as
    // well, because the controller decides it and it may differ for an equal product.
    const bool sameTiles = [&] {
        const QList<ProductTile*> shown = m_tiles->tiles();
        if (shown.size() != products.size()) {
            return false;
        }
        for (int i = 0; i < shown.size(); ++i) {
            if (!(shown.at(i)->product() == products.at(i))
                || (shown.at(i)->optionsMark() != nullptr) != controller.showsOptionsMark(products.at(i))) {
                return false;
            }
        }
        return true;
    }();
    if (!sameTiles) {
        QList<ProductTile*> tiles;
        QPointer<PosController> target = m_controller;
        for (const Product& product : products) {
            // The tap handler holds its own copy of the product and a weak pointer to the
            // controller, so it depends on neither the list nor the controller's lifetime.
            tiles << new ProductTile(
                product, m_tiles->gridLayout(), controller.showsOptionsMark(product), [target, product] {
                    if (target) {
                        runDetached(u"ProductTile.onProductTap"_s, target->onProductTap(product));
                    }
                });
        }
        m_tiles->setTiles(tiles);
    }
    // Products win over loading: as long as the list still holds a page, its tiles stay during a
    // fetch, and the ring shows only when there are none.
    if (!products.isEmpty()) {
        m_area->setCurrentWidget(m_scroll);
    } else if (controller.loading.value()) {
        m_area->setCurrentWidget(m_progressPage);
    } else {
        const QString term = controller.searchText.value();
        m_empty->setMessage(term.isEmpty() ? trKey(u"pos.noProductsHintDefault"_s)
                                           : trKey(u"pos.noProductsHintSearch"_s, {{u"term"_s, term}}));
        m_area->setCurrentWidget(m_empty);
    }
}

} // namespace zavod
