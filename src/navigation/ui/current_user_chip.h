#pragma once

#include <QPointer>
#include <QWidget>

namespace zavod {

class SessionService;

// The header's chip of the signed-in user: "<full name> · <role>" beside a person glyph. With
// nobody signed in it takes no space. Follows the session service as the user changes.
class CurrentUserChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGlyphSize = 16;
    static constexpr int kGap = 6;
    static constexpr int kTextSize = 13;
    static constexpr int kRadius = 6;
    static constexpr int kPaddingHorizontal = 10;
    static constexpr int kPaddingVertical = 5;
    // Wider than this a long name is cut with "…" (the whole text in the tooltip), so the page
    // title beside it keeps its room.
    static constexpr int kMaxWidth = 280;

    explicit CurrentUserChip(QWidget* parent = nullptr);

    // What the chip shows; empty while nobody is signed in.
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<SessionService> m_session;
};

} // namespace zavod
