#pragma once

#include "core/icon_glyph.h"

#include <QFrame>
#include <QString>

class QHBoxLayout;
class QLabel;
class QLayout;
class QVBoxLayout;

namespace zavod {

class GlyphView;

// A section of a long form (variations, add-on groups): a bordered card whose header holds an
// icon, a title over a subtitle and an optional control at its end (a switch), with the
// section's own widgets below. The space under the header is there only when the body has
// something in it.
class FormSectionCard : public QFrame {
    Q_OBJECT
public:
    FormSectionCard(IconGlyph icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);

    // The control beside the title; the card takes it over and deletes the one it replaces.
    void setTrailing(QWidget* control);
    QWidget* trailing() const { return m_trailing; }

    // The body under the header, top to bottom.
    void addChild(QWidget* child);
    void addChildLayout(QLayout* child);
    // Deletes every widget and layout of the body.
    void clearChildren();
    QVBoxLayout* body() const { return m_body; }

private:
    void updateBodyShown();

    GlyphView* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QHBoxLayout* m_header;
    QWidget* m_trailing = nullptr;
    QWidget* m_bodyHolder;
    QVBoxLayout* m_body;
};

} // namespace zavod
