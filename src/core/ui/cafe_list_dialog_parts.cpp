/*
 * Builds the header row that list dialogs share and works out how large such a dialog may be over
 * its parent's window.
 */
#include "core/ui/cafe_list_dialog_parts.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kWindowMargin = 24;

} // namespace

// The row is created without a parent, so the caller has to place it in a layout or give it one.
// The title and the button belong to the row and are deleted with it.
CafeListDialogHeader cafeListDialogHeader(
    IconGlyph glyph, const QString& title, std::function<void()> onCancel)
{
    CafeListDialogHeader header;
    header.row = new QWidget;
    auto* row = new QHBoxLayout(header.row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const AppTheme& theme = activeTheme();
    row->addWidget(new GlyphView(glyph, 24, [](const AppTheme& t) { return t.scheme.primary; }));
    header.title = new QLabel(title);
    header.title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    // The stretch gives the title all the spare width and keeps the button at the trailing end.
    row->addWidget(header.title, 1);
    header.cancel = new AppButton(trKey(u"pos.cancel"_s), AppButtonVariant::text);
    header.cancel->setGlyph(IconGlyph::close);
    header.cancel->setOnPressed(std::move(onCancel));
    row->addWidget(header.cancel);
    return header;
}

QSize dialogRoomOver(const QWidget* parent, QSize limit)
{
    if (const QWidget* window = parent ? parent->window() : nullptr) {
        // The margin counts on both sides: an 800 × 600 window leaves 752 × 552, so a limit of 900
        // × 500 becomes 752 × 500.
        limit = limit.boundedTo(window->size() - QSize(2 * kWindowMargin, 2 * kWindowMargin));
    }
    return limit;
}

} // namespace zavod
