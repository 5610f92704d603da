#pragma once

#include <QImage>
#include <QList>
#include <QProperty>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QSlider;

namespace zavod {

class FilterChip;
class SettingsController;

// The receipt logo drawn to scale on a strip of paper: 5/12 px per printer dot, so 58 mm paper
// (384 dots) is 160 px wide and 80 mm paper (576 dots) 240 px.
class ReceiptLogoPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPixelsPerDot = 5.0 / 12.0;

    explicit ReceiptLogoPreview(QWidget* parent = nullptr);

    // `logoPath` is read again only when it changes.
    void show(int paperWidthMm, int logoSize, const QString& logoPath, bool showLogo);

    int stripWidth() const;
    // The side of the square logo box, in pixels.
    int logoBoxSide() const;
    bool hasPicture() const { return !m_picture.isNull(); }
    qreal stripOpacity() const { return m_showLogo ? 1.0 : 0.45; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int printableDots() const;

    int m_paperWidth = 80;
    int m_logoSize = 150;
    bool m_showLogo = true;
    QString m_path;
    QImage m_picture;
};

// The logo size of the receipt section: a slider from 100 to 200 in steps of 10 with the size in
// dots and millimetres, the Small / Medium / Large chips, and the preview on paper with its note.
// Follows the controller's receipt fields.
class ReceiptLogoSizeControl : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptLogoSizeControl(SettingsController& controller, QWidget* parent = nullptr);

    QSlider* slider() const { return m_slider; }
    QLabel* valueLabel() const { return m_value; }
    const QList<FilterChip*>& chips() const { return m_chips; }
    ReceiptLogoPreview* preview() const { return m_preview; }
    QLabel* caption() const { return m_caption; }
    QLabel* note() const { return m_note; }

private:
    void render();

    SettingsController& m_controller;
    QSlider* m_slider;
    QLabel* m_sliderValue;
    QLabel* m_value;
    QList<FilterChip*> m_chips;
    QLabel* m_caption;
    ReceiptLogoPreview* m_preview;
    QLabel* m_note;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
