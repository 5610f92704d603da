#pragma once

#include <QObject>

class QComboBox;

namespace zavod {

// Makes a combo box's drop-down list as tall as its entries (the screen bounds it) and as wide
// as its widest entry, so that no entry is hidden or cut short. The program's style attaches one
// to every combo box; it refits just before the list opens, so entries added later count too.
class ComboPopupFit : public QObject {
    Q_OBJECT
public:
    // Attaches a fitter to `box` once (a second call does nothing) and fits it now.
    static void attach(QComboBox* box);
    // Fits `box`'s list to its current entries.
    static void fit(QComboBox* box);
    // The width the list needs for its widest entry, frame and scroll bar included.
    static int neededWidth(const QComboBox* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ComboPopupFit(QComboBox* box);
};

} // namespace zavod
