#pragma once

#include "products/expiry.h"
#include "products/product.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace zavod {

class AppButton;
class ExpiryProductRow;

// One list of the expiry card (expired, or expiring within the window): a header with the status
// icon, the title, the count and "view all", then the first products, or the empty text, and a
// line for the products not shown.
class ExpirySection : public QWidget {
    Q_OBJECT
public:
    struct Content {
        ExpiryStatus status = ExpiryStatus::expired; // expired or soon
        QString title;
        QString emptyText;
        int count = 0;
        QList<Product> products;
        int windowDays = 0;
        std::function<void()> viewAll; // none: no link, and rows that do not react
    };

    explicit ExpirySection(Content content, QWidget* parent = nullptr);

    ExpiryStatus status() const { return m_status; }
    QString title() const;
    QString countText() const;
    QList<ExpiryProductRow*> rows() const;
    // Null when there is no link.
    AppButton* viewAllButton() const { return m_viewAll; }
    // The "more" line, or empty when every product is shown.
    QString moreText() const;
    // The empty text, or empty when there are products.
    QString emptyText() const;

private:
    ExpiryStatus m_status;
    QLabel* m_title;
    QLabel* m_count;
    AppButton* m_viewAll = nullptr;
    QLabel* m_more = nullptr;
    QLabel* m_empty = nullptr;
};

} // namespace zavod
