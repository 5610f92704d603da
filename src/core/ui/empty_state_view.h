#pragma once

#include "core/ui/icons.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zavod {

class GlyphView;

// The centred icon, title, optional message and optional action of a list with nothing in it.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(IconGlyph glyph, const QString& title, QWidget* parent = nullptr);

    void setGlyph(IconGlyph glyph);
    void setTitle(const QString& title);
    // An empty message hides the message line.
    void setMessage(const QString& message);
    // Takes ownership of `action` (usually an AppButton); nullptr removes the current one.
    void setAction(QWidget* action);

    QString title() const;
    QString message() const;
    QWidget* action() const { return m_action; }

private:
    GlyphView* m_icon;
    QLabel* m_title;
    QLabel* m_message;
    QWidget* m_actionGap;
    QWidget* m_action = nullptr;
    QVBoxLayout* m_column;
};

} // namespace zavod
