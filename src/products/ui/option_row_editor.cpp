/*
 * Shows one option of the model and turns the edits made on it into model calls that name the
 * option by its key. Nothing here listens to the model: the constructor calls sync() once, and the
 * owner has to call it again after a change. sync() rebuilds the chips from scratch, and each chip
 * carries the index its value had at that moment, so the chips are good only until the values
 * change. The value field collects text that commitTypedValues() hands over whole.
 */
#include "products/ui/option_row_editor.h"

#include "core/translations.h"
#include "core/ui/flow_layout.h"
#include "core/ui/form_dialog.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "core/ui/tooltip_icon_button.h"
#include "products/ui/option_value_input.h"
#include "products/ui/rename_variation_value_dialog.h"
#include "products/variations_editor_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kNameWidth = 170;
constexpr int kChipHeight = 28;

// One value of an option: pressing it opens its menu, its mark removes it.
class VariationValueChip : public QWidget {
public:
    VariationValueChip(
        const QString& value, std::function<void(QWidget*)> press, std::function<void()> remove)
        : m_press(std::move(press))
    {
        setObjectName(u"variationValueChip"_s);
        setToolTip(trKey(u"products.variations.valueTooltip"_s));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kChipHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 4, 0);
        row->setSpacing(2);
        auto* text = new QLabel(value);
        text->setFont(activeTheme().font(13, QFont::Medium));
        auto* mark = new QToolButton;
        mark->setObjectName(u"removeValue"_s);
        mark->setIcon(glyphIcon(IconGlyph::close, activeTheme().scheme.onSurfaceVariant));
        mark->setIconSize(QSize(14, 14));
        mark->setAutoRaise(true);
        mark->setToolTip(trKey(u"products.variations.removeValue"_s));
        connect(mark, &QToolButton::clicked, this, std::move(remove));
        row->addWidget(text);
        row->addWidget(mark);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release inside the chip, so dragging off before letting go cancels the press.
        // Clicks on the mark go to its own button and don't open the menu.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
            m_press(this);
        }
    }
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = activeTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.scheme.outlineVariant, 1.0));
        painter.setBrush(theme.scheme.secondaryContainer);
        const qreal radius = height() / 2.0;
        // Half a pixel in on each side puts the 1 pixel pen on whole pixels: at height 28 the
        // outline runs from 0.5 to 27.5 and covers rows 0 and 27.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

private:
    std::function<void(QWidget*)> m_press;
};

// Tells whether the text holds a comma, an Arabic comma, a semicolon or a line break, so "red," is
// committed as soon as its comma is typed. The expression is static and built once.
bool holdsSeparator(const QString& text)
{
    static const QRegularExpression separators(u"[,\u060C;\n]"_s);
    return text.contains(separators);
}

} // namespace

OptionRowEditor::OptionRowEditor(VariationsEditorModel* model, int optionKey, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_key(optionKey)
{
    setObjectName(u"option-%1"_s.arg(optionKey));
    const AppTheme& theme = activeTheme();

    auto* nameLabel = new QLabel(trKey(u"products.variations.optionName"_s));
    nameLabel->setFont(theme.font(12, QFont::Medium));
    setStyleRole(nameLabel, u"muted"_s);
    m_name = new OptionValueInput(trKey(u"products.variations.optionNameHint"_s));
    m_name->setFixedWidth(kNameWidth);
    // Runs on typing only, so a name written by sync() isn't sent back to the model.
    m_name->setOnChange([this](const QString& text) {
        if (m_model) {
            m_model->setOptionName(m_key, text);
        }
    });
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(4);
    nameColumn->addWidget(nameLabel);
    nameColumn->addWidget(m_name);
    nameColumn->addStretch(1);

    m_chips = new QWidget;
    m_chipFlow = new FlowLayout(m_chips, 6, 6);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    m_value = new OptionValueInput;
    m_value->setOnChange([this](const QString& text) {
        if (holdsSeparator(text)) {
            commitTypedValues(true);
        }
    });
    m_value->setOnSubmit([this](const QString&) { commitTypedValues(true); });
    // Moving away commits too, but with false: asking for the focus would pull the user back from
    // the field they just moved to.
    m_value->setOnFocusChange([this](bool focused) {
        if (!focused) {
            commitTypedValues(false);
        }
    });
    auto* valuesColumn = new QVBoxLayout;
    valuesColumn->setSpacing(6);
    auto* valuesLabel = new QLabel(trKey(u"variants.values"_s));
    valuesLabel->setFont(theme.font(12, QFont::Medium));
    setStyleRole(valuesLabel, u"muted"_s);
    valuesColumn->addWidget(valuesLabel);
    valuesColumn->addWidget(m_chips);
    valuesColumn->addWidget(m_value);

    m_up = new TooltipIconButton(IconGlyph::chevronUp, trKey(u"products.common.moveUp"_s));
    m_down = new TooltipIconButton(IconGlyph::chevronDown, trKey(u"products.common.moveDown"_s));
    m_remove = new TooltipIconButton(IconGlyph::close, trKey(u"products.variations.removeOption"_s));
    m_remove->setColor(theme.scheme.error);
    m_remove->setAction([this] {
        if (m_model) {
            m_model->removeOption(m_key);
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    buttons->addWidget(m_remove);

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addLayout(nameColumn);
    line->addLayout(valuesColumn, 1);
    line->addLayout(buttons);
    line->setAlignment(buttons, Qt::AlignTop);
    // Comes last because it uses the chip layout, both fields and the move buttons.
    sync();
}

QList<QWidget*> OptionRowEditor::valueChips() const
{
    QList<QWidget*> chips;
    for (int i = 0; i < m_chipFlow->count(); ++i) {
        chips << m_chipFlow->itemAt(i)->widget();
    }
    return chips;
}

// Redraws the row from the model; if the model or the option is gone, everything stays as it was.
void OptionRowEditor::sync()
{
    const OptionRow* option = m_model ? m_model->optionRow(m_key) : nullptr;
    if (!option) {
        return;
    }
    m_name->setTextIfDifferent(option->name);
    while (QLayoutItem* item = m_chipFlow->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            // The chip may be the one whose click led here, so it is hidden now and destroyed only
            // when control is back in the event loop. Deleting the item below frees just the
            // layout's entry.
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < option->values.size(); ++i) {
        auto* chip = new VariationValueChip(
            option->values[i], [this, i](QWidget* pressed) { openValueMenu(i, pressed); },
            [this, i] {
                if (m_model) {
                    m_model->removeValue(m_key, i);
                }
            });
        m_chipFlow->addWidget(chip);
    }
    m_chips->setVisible(!option->values.isEmpty());
    // A full option only changes the hint; the field still takes text.
    const bool full = option->values.size() >= VariationsEditorModel::kMaxValues;
    m_value->setHint(full ? trKey(u"products.variations.maxValues"_s, {{u"max"_s, u"30"_s}})
                          : trKey(u"products.variations.addValueHint"_s));
    const QList<OptionRow>& options = m_model->optionRows();
    // Found again on each sync because a move changes which rows are at the ends. With options 4,
    // 7 and 9, row 4 gets an empty up action, row 9 an empty down action and row 7 both moves; a
    // lone option gets neither.
    const bool first = !options.isEmpty() && options.first().key == m_key;
    const bool last = !options.isEmpty() && options.last().key == m_key;
    m_up->setAction(first ? std::function<void()>() : [this] {
        if (m_model) {
            m_model->moveOption(m_key, -1);
        }
    });
    m_down->setAction(last ? std::function<void()>() : [this] {
        if (m_model) {
            m_model->moveOption(m_key, +1);
        }
    });
}

void OptionRowEditor::commitTypedValues(bool keepFocus)
{
    const QString typed = m_value->text();
    if (typed.trimmed().isEmpty() || !m_model) {
        return;
    }
    // Cleared before the model is called, so a focus loss during addValues() finds an empty field
    // and can't commit the same text twice. The text goes over as typed, separators included.
    m_value->clear();
    m_model->addValues(m_key, typed);
    if (keepFocus) {
        m_value->setFocus(Qt::OtherFocusReason);
    }
}

void OptionRowEditor::openValueMenu(int index, QWidget* chip)
{
    const OptionRow* option = m_model ? m_model->optionRow(m_key) : nullptr;
    if (!option) {
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions capture copies rather than this, and the weak model pointer is tested when they
    // run. Renaming also uses the window as its context and as the dialog's parent, so neither
    // depends on this row staying alive.
    QPointer<VariationsEditorModel> model = m_model;
    const int key = m_key;
    QWidget* window = this->window();
    menu->addAction(trKey(u"products.variations.renameValue"_s), window, [model, key, index, window] {
        if (model) {
            FormDialog::present(new RenameVariationValueDialog(model, key, index, window));
        }
    });
    QAction* earlier
        = menu->addAction(trKey(u"products.variations.moveEarlier"_s), this, [model, key, index] {
              if (model) {
                  model->moveValue(key, index, -1);
              }
          });
    // Of three values, index 0 can only move later and index 2 only earlier; a single value can do
    // neither.
    earlier->setEnabled(index > 0);
    QAction* later = menu->addAction(trKey(u"products.variations.moveLater"_s), this, [model, key, index] {
        if (model) {
            model->moveValue(key, index, +1);
        }
    });
    later->setEnabled(index < option->values.size() - 1);
    menu->popup(chip->mapToGlobal(QPoint(0, chip->height())));
}

} // namespace zavod
