#pragma once

#include "core/icon_glyph.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

namespace zavod {

// Exactly one of two or three segments, each with an icon and a text.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString text;
        IconGlyph glyph = IconGlyph::check;
        // A compact switch shows its texts alone.
        bool withGlyph = true;
    };

    explicit SegmentedChoice(const QList<Segment>& segments, QWidget* parent = nullptr);

    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }
    QAbstractButton* segment(int index) const { return m_buttons.value(index); }

Q_SIGNALS:
    // The user chose a segment.
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> m_buttons;
    int m_current = 0;
};

} // namespace zavod
