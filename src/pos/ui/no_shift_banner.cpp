/*
 * Shows an amber strip with a warning and a button that asks the controller to open a shift. It
 * keeps no shift state, so showing and removing it is up to its owner.
 */
#include "pos/ui/no_shift_banner.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "pos/pos_controller.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

using namespace Qt::StringLiterals;

NoShiftBanner::NoShiftBanner(PosController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
{
    setObjectName(u"noShiftBanner"_s);
    // QLabel is a QFrame too, so the id in the selector is what keeps the fill and the bottom line
    // off the text.
    setStyleSheet(u"QFrame#noShiftBanner { background-color: %1; border-bottom: 1px solid %2; }"_s.arg(
        till::kAmberFill.name(), till::kAmberEdge.name()));
    auto* icon = new GlyphView(IconGlyph::warning, 20, [](const AppTheme&) { return till::kAmberInk; });
    auto* text = new QLabel(trKey(u"pos.noShiftBanner"_s));
    text->setObjectName(u"noShiftText"_s);
    text->setFont(till::font(13.5, QFont::DemiBold));
    text->setWordWrap(true);
    text->setStyleSheet(u"color: %1; background: transparent;"_s.arg(till::kAmberInk.name()));
    m_open = new AppButton(trKey(u"pos.openShift"_s));
    m_open->setObjectName(u"bannerOpenShift"_s);
    m_open->setGlyph(IconGlyph::clock);
    // The pointer is passed along as an argument, so the running task does not need the banner's
    // member.
    m_open->setOnPressed([this] { runDetached(u"NoShiftBanner.openShift"_s, openShift(m_controller)); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(icon);
    row->addWidget(text, 1);
    row->addWidget(m_open);
}

// Uses only its own copy of the pointer, so it can finish even if the banner is destroyed while
// the question is open. Without a controller it ends at once.
QCoro::Task<> NoShiftBanner::openShift(QPointer<PosController> controller)
{
    if (controller) {
        co_await controller->askOpenShift();
    }
}

} // namespace zavod
