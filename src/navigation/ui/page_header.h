#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace zavod {

class AutoDirectionText;
class CurrentUserChip;

// The bar above a signed-in screen's body: the title taking the free width (one line, cut with
// an ellipsis), the screen's own actions 8 px apart, and the signed-in user's chip.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    static constexpr int kInset = 20;
    static constexpr int kSpacing = 8;
    static constexpr int kTitleSize = 22;

    // Takes ownership of `actions`.
    PageHeader(const QString& title, const QList<QWidget*>& actions, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    CurrentUserChip* userChip() const { return m_chip; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AutoDirectionText* m_title;
    CurrentUserChip* m_chip;
};

} // namespace zavod
