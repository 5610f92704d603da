#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace zavod {

class GlyphView;

// Why a form could not be saved: an error icon and the message on the theme's error container,
// under the form's fields. Hidden while it has no message.
class FormErrorBanner : public QFrame {
    Q_OBJECT
public:
    explicit FormErrorBanner(QWidget* parent = nullptr);

    // An empty message hides the banner.
    void setMessage(const QString& message);
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlyphView* m_icon;
    QLabel* m_text;
};

} // namespace zavod
