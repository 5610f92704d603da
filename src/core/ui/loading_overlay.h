#pragma once

#include <QWidget>

namespace zavod {

class LoadingVeil;

// Shows `child` and, while loading, a dimmed layer over all of it that takes every pointer
// event (nothing underneath can be pressed or scrolled) with a progress card in its centre.
// The child keeps its layout and state underneath.
class LoadingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit LoadingOverlay(QWidget* child, QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    QWidget* child() const { return m_child; }
    // The layer shown while loading (for tests and screenshots).
    QWidget* veil() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_child;
    LoadingVeil* m_veil;
    bool m_loading = false;
};

} // namespace zavod
