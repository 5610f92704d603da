#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace zavod {

// A small tag beside a name ("New"): a short bold text on a rounded background. Background and
// text colours default to the theme's surface-variant and secondary text colours.
class SmallTagChip : public QWidget {
    Q_OBJECT
public:
    explicit SmallTagChip(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // None takes the theme's colour back.
    void setColors(std::optional<QColor> background, std::optional<QColor> text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::optional<QColor> m_background;
    std::optional<QColor> m_ink;
};

} // namespace zavod
