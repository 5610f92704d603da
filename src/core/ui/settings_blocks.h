#pragma once

#include "core/icon_glyph.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace zavod {

class AppButton;
class LabeledField;

// The pieces every section of the settings screen is made of.

// The card of one section: bold heading, muted description, the controls, a divider and a
// footer row with the section's extra actions and its "Save changes" button.
class SettingsSectionCard : public QFrame {
    Q_OBJECT
public:
    // Without `save` the card has no divider and no footer.
    SettingsSectionCard(const QString& heading, const QString& description, std::function<void()> save = {},
        QWidget* parent = nullptr);

    // The controls go here, one under the other.
    QVBoxLayout* body() const { return m_body; }
    void addExtraAction(QWidget* action);
    // Null without a save action.
    AppButton* saveButton() const { return m_save; }

private:
    QVBoxLayout* m_body;
    QBoxLayout* m_footer = nullptr;
    AppButton* m_save = nullptr;
};

// A label (bold), an optional hint under it and then `control`.
LabeledField* settingsField(const QString& label, QWidget* control, const QString& hint = {});

// An on/off switch painted in the theme's colours.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A title (bold) and a subtitle (small, muted) with a switch at the end; a press anywhere on
// the row flips it.
class SettingsSwitchTile : public QWidget {
    Q_OBJECT
public:
    SettingsSwitchTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    ToggleSwitch* toggle() const { return m_switch; }
    // Sets the switch without announcing it.
    void setOn(bool on);

Q_SIGNALS:
    // The user flipped the switch.
    void switched(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ToggleSwitch* m_switch;
};

// A selectable card with an icon, a bold title and a subtitle; the selected card has a border in
// the primary colour and a check mark at the end.
class OptionCard : public QAbstractButton {
    Q_OBJECT
public:
    OptionCard(IconGlyph glyph, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    IconGlyph glyph() const { return m_glyph; }
    void setGlyph(IconGlyph glyph);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconGlyph m_glyph;
    QString m_subtitle;
};

} // namespace zavod
