#pragma once

#include "pos/product_grid_layout.h"

#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QStackedWidget;

namespace zavod {

class CategoryBar;
class EmptyStateView;
class FilterChip;
class PaginationBar;
class PosController;
class ProductTile;
class ProgressRing;
class ScannerInputService;
class ScrollPanel;
class SearchField;

// The tiles of the current product page, placed by `ProductGridLayout` for the width they get.
class ProductTileGrid : public QWidget {
    Q_OBJECT
public:
    explicit ProductTileGrid(QWidget* parent = nullptr);

    void setTiles(QList<ProductTile*> tiles);
    QList<ProductTile*> tiles() const { return m_tiles; }
    const ProductGridLayout& gridLayout() const { return m_layout; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTiles();

    QList<ProductTile*> m_tiles;
    ProductGridLayout m_layout;
};

// The product side of the till: search (and the continuous-scan switch in a shop), category
// chips, the tiles of the page and the page bar.
class ProductGrid : public QWidget {
    Q_OBJECT
public:
    explicit ProductGrid(PosController& controller, QWidget* parent = nullptr);

    SearchField* searchField() const { return m_search; }
    // Null in café mode and without the scanner service.
    FilterChip* continuousChip() const { return m_continuous; }
    CategoryBar* categoryBar() const { return m_categories; }
    ProductTileGrid* tileGrid() const { return m_tiles; }
    EmptyStateView* emptyState() const { return m_empty; }
    PaginationBar* paginationBar() const { return m_pages; }
    bool showsProgress() const;
    bool showsTiles() const;
    // Keyboard focus into the search box, its text selected for typing over.
    void focusSearch();

private:
    void scheduleRender();
    void renderArea();
    void renderSearchRow();
    void showFieldText();

    QPointer<PosController> m_controller;
    QPointer<ScannerInputService> m_scanner;
    SearchField* m_search;
    FilterChip* m_continuous = nullptr;
    CategoryBar* m_categories;
    QStackedWidget* m_area;
    ProgressRing* m_progress;
    QWidget* m_progressPage;
    ScrollPanel* m_scroll;
    ProductTileGrid* m_tiles;
    EmptyStateView* m_empty;
    PaginationBar* m_pages;
    std::vector<QPropertyNotifier> m_watches;
    QPropertyNotifier m_fieldWatch;
    QPropertyNotifier m_continuousWatch;
    bool m_renderPending = false;
};

} // namespace zavod
