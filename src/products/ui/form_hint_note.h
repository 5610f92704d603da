#pragma once

#include "core/icon_glyph.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace zavod {

class AppTheme;
class GlyphView;

// A short note inside a form section: a small icon and one line of text, muted, or bold in
// amber when it warns (rows out of date, stock about to move).
class FormHintNote : public QWidget {
    Q_OBJECT
public:
    explicit FormHintNote(const QString& text, IconGlyph icon = IconGlyph::info, bool warning = false,
        QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isWarning() const { return m_warning; }
    void setWarning(bool warning);
    void setGlyph(IconGlyph icon);

    // The amber of warning notes in `theme`.
    static QColor warningColor(const AppTheme& theme);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    GlyphView* m_icon;
    QLabel* m_text;
    bool m_warning;
};

} // namespace zavod
