#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace zavod {

class AppButton;

// A logo setting: a 56 px thumbnail of the file, its path (or "No image selected"), a note when
// the file is missing, and the "Browse..." and "Clear" buttons.
class LogoPicker : public QWidget {
    Q_OBJECT
public:
    LogoPicker(std::function<void()> browse, std::function<void()> clear, QWidget* parent = nullptr);

    void setPath(const QString& path);

    QLabel* thumbnail() const { return m_thumbnail; }
    QLabel* pathLabel() const { return m_path; }
    QLabel* notFoundLabel() const { return m_notFound; }
    AppButton* clearButton() const { return m_clear; }

private:
    QLabel* m_thumbnail;
    QLabel* m_path;
    QLabel* m_notFound;
    AppButton* m_clear;
};

} // namespace zavod
