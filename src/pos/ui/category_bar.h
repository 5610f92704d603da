#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QScrollArea>

#include <optional>
#include <vector>

class QHBoxLayout;

namespace zavod {

class PosController;

// One choice of the category row: filled while selected, outlined otherwise.
class CategoryChip : public QAbstractButton {
    Q_OBJECT
public:
    CategoryChip(
        const QString& text, std::optional<QString> categoryId, bool selected, QWidget* parent = nullptr);

    const std::optional<QString>& categoryId() const { return m_categoryId; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_categoryId;
    bool m_selected;
};

// The row of category chips over the grid, "All" first; it scrolls sideways when the chips do
// not fit.
class CategoryBar : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;

    explicit CategoryBar(PosController& controller, QWidget* parent = nullptr);

    QList<CategoryChip*> chips() const { return m_chips; }

private:
    void render();

    QPointer<PosController> m_controller;
    QWidget* m_content;
    QHBoxLayout* m_row;
    QList<CategoryChip*> m_chips;
    std::vector<QPropertyNotifier> m_watches;
    bool m_renderPending = false;
};

} // namespace zavod
