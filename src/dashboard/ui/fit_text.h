#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace zavod {

// One line of text that shrinks its font until it fits its width, never wrapping or cutting.
class FitText : public QWidget {
    Q_OBJECT
public:
    explicit FitText(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTextFont(const QFont& font);
    void setColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    // The font the text is drawn in at the current width.
    QFont fittedFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeading | Qt::AlignVCenter;
};

} // namespace zavod
