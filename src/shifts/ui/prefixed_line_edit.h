#pragma once

#include <QLineEdit>

class QLabel;

namespace zavod {

// A line edit with a fixed text (a currency symbol) drawn inside it before the typed text, on
// the leading side in either direction. The prefix is not part of `text()`.
class PrefixedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PrefixedLineEdit(QWidget* parent = nullptr);

    void setPrefix(const QString& prefix);
    QString prefix() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placePrefix();

    QLabel* m_prefix;
};

} // namespace zavod
