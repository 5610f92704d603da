/*
 * Turns typing, Enter and the clear button into one stream of trimmed search reports. Typing
 * starts a quiet time that ends in `report`, while Enter and clearing cancel that wait and report
 * at once, so no second report follows. Whether the clear button shows depends on the text alone,
 * however it was changed. A theme change renews the icons, a language change the texts.
 */
#include "core/ui/search_field.h"

#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QAction>
#include <QEvent>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr int kTextSize = 14;
} // namespace

SearchField::SearchField(QWidget* parent)
    : QLineEdit(parent)
{
    setFont(activeTheme().font(kTextSize));
    m_searchIcon = addAction(QIcon(), QLineEdit::LeadingPosition);
    m_clear = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clear->setVisible(false);
    refreshIcons();
    retranslate();

    // Only the user's own edits start the quiet time; text set by the program is not a search.
    connect(this, &QLineEdit::textEdited, this, [this] { m_debouncer.run([this] { report(); }); });
    connect(this, &QLineEdit::textChanged, this,
        [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        m_debouncer.cancel();
        report();
    });
    connect(m_clear, &QAction::triggered, this, [this] {
        // `clear` emits `textChanged`, which hides the button, but not `textEdited`, so it starts
        // no quiet time; `cancel` drops one left over from earlier typing.
        clear();
        m_debouncer.cancel();
        report();
    });
    connect(&AppTranslations::instance(), &AppTranslations::languageChanged, this, [this] { retranslate(); });
}

void SearchField::setHint(std::optional<QString> hint)
{
    m_hint = std::move(hint);
    retranslate();
}

void SearchField::report()
{
    Q_EMIT searchChanged(text().trimmed());
}

void SearchField::retranslate()
{
    setPlaceholderText(m_hint.value_or(trKey(u"core.search.hint"_s)));
    m_clear->setToolTip(trKey(u"core.action.clear"_s));
}

void SearchField::changeEvent(QEvent* event)
{
    // The icons are made in a fixed theme colour, so they have to be made anew here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        refreshIcons();
    }
    QLineEdit::changeEvent(event);
}

void SearchField::refreshIcons()
{
    const QColor muted = activeTheme().scheme.onSurfaceVariant;
    m_searchIcon->setIcon(glyphIcon(IconGlyph::search, muted));
    m_clear->setIcon(glyphIcon(IconGlyph::close, muted));
}

} // namespace zavod
