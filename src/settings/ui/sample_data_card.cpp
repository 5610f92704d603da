/*
 * Builds the demo-data card and keeps it in step with a SampleDataController. A tile click chooses
 * an activity, and the two buttons start the controller's import or removal without waiting for
 * it. Progress and results come back through the controller's fields, whose changes run render()
 * to refresh tiles, summary and buttons. The controller comes from the service registry; if none
 * is there, the card registers one under its own scope and removes that scope when destroyed.
 */
#include "settings/ui/sample_data_card.h"

#include "core/async.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "settings/sample_catalogue.h"
#include "settings/sample_data_controller.h"
#include "settings/ui/settings_bindings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

IconGlyph activityGlyph(const QString& key)
{
    if (key == u"restaurant"_s) {
        return IconGlyph::serviceBell;
    }
    if (key == u"cafe"_s) {
        return IconGlyph::storefront;
    }
    if (key == u"bakery"_s) {
        return IconGlyph::package;
    }
    // Fallback for other keys, so an activity added to the catalogue gets an icon without a change
    // here.
    return IconGlyph::shoppingBag;
}

QWidget* noteBox()
{
    // Made without a parent; the layout the caller adds it to gives it one.
    auto* box = new QFrame;
    box->setObjectName(u"demoDataNote"_s);
    setStyleRole(box, u"surface"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto* icon
        = new GlyphView(IconGlyph::info, 20, [](const AppTheme& theme) { return theme.scheme.primary; });
    auto* text = new QLabel(trKey(u"demoData.note"_s));
    text->setWordWrap(true);
    text->setFont(activeTheme().font(13));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return box;
}

} // namespace

DemoActivityTile::DemoActivityTile(QString key, IconGlyph glyph, const QString& title, QWidget* parent)
    : OptionCard(glyph, title, QString(), parent)
    , m_key(std::move(key))
    , m_ownGlyph(glyph)
{
    // Uses the member because the parameter has already been moved from.
    setObjectName(u"demoActivity_"_s + m_key);
}

void DemoActivityTile::setImported(bool imported)
{
    m_imported = imported;
    // The tile's own glyph is kept in a field so that it can return when the activity is no longer
    // imported.
    setGlyph(imported ? IconGlyph::check : m_ownGlyph);
    setToolTip(imported ? trKey(u"demoData.importedTag"_s) : QString());
}

SampleDataCard::SampleDataCard(QWidget* parent)
    : SettingsSectionCard(trKey(u"demoData.title"_s), trKey(u"demoData.description"_s), {}, parent)
{
    setObjectName(u"sampleDataCard"_s);
    m_controller = services().find<SampleDataController>();
    if (!m_controller) {
        // The card's address makes the scope name unique among living cards, so one card's
        // destructor cannot remove another's controller.
        m_ownScope = u"SampleDataCard:"_s + QString::number(quintptr(this), 16);
        // The registry keeps the controller alive; the card holds just a QPointer, which turns
        // null if the controller goes first.
        m_controller = &services().registerScoped(m_ownScope, std::make_shared<SampleDataController>());
        // Called for the card's own controller alone; one found in the registry is used as it
        // stands.
        m_controller->open();
    }

    body()->addWidget(noteBox());
    auto* label = new QLabel(trKey(u"demoData.activityLabel"_s));
    label->setFont(activeTheme().font(14, QFont::DemiBold));
    body()->addWidget(label);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    for (const SampleActivity& activity : sampleActivities()) {
        auto* tile = new DemoActivityTile(
            activity.key, activityGlyph(activity.key), trKey(u"demoData.activity."_s + activity.key));
        // The key is copied into the handler, since the loop reference ends with the constructor.
        connect(tile, &QAbstractButton::clicked, this, [this, key = activity.key] {
            if (m_controller) {
                m_controller->chooseActivity(key);
            }
        });
        // Fills two columns row by row: the tile at index 3 lands in row 1, column 1.
        const int index = int(m_tiles.size());
        grid->addWidget(tile, index / 2, index % 2);
        m_tiles.append(tile);
    }
    body()->addLayout(grid);

    auto* divider = new QFrame;
    setStyleRole(divider, u"divider"_s);
    divider->setFixedHeight(1);
    body()->addWidget(divider);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_summary = new QLabel;
    m_summary->setObjectName(u"demoDataSummary"_s);
    m_summary->setWordWrap(true);
    setStyleRole(m_summary, u"muted"_s);
    m_remove = new AppButton(trKey(u"demoData.remove"_s), AppButtonVariant::secondary);
    m_remove->setObjectName(u"demoDataRemove"_s);
    m_remove->setGlyph(IconGlyph::block);
    m_import = new AppButton(trKey(u"demoData.import"_s), AppButtonVariant::primary);
    m_import->setObjectName(u"demoDataImport"_s);
    m_import->setGlyph(IconGlyph::cloudUpload);
    // Each handler captures its own copy of the guarded pointer and tests it at the press, so a
    // controller that is gone makes the button do nothing.
    QPointer<SampleDataController> target = m_controller;
    m_remove->setOnPressed([target] {
        if (target) {
            runDetached(u"SampleDataController.removeActivity"_s, target->removeActivity());
        }
    });
    m_import->setOnPressed([target] {
        if (target) {
            runDetached(u"SampleDataController.importActivity"_s, target->importActivity());
        }
    });
    row->addWidget(m_summary, 1);
    row->addWidget(m_remove);
    row->addWidget(m_import);
    body()->addLayout(row);

    SampleDataController& c = *m_controller;
    // followFields() runs render() at once, so the tiles, summary and buttons must exist by now.
    followFields(this,
        {&c.chosenActivity, &c.importedActivities, &c.activeImportedProducts, &c.importing, &c.removing},
        [this] { render(); });
}

SampleDataCard::~SampleDataCard()
{
    // The name is empty when the controller was found in the registry; that one stays registered
    // for its other users.
    if (!m_ownScope.isEmpty()) {
        services().removeScope(m_ownScope);
    }
}

void SampleDataCard::render()
{
    if (!m_controller) {
        return;
    }
    const SampleDataController& c = *m_controller;
    const QSet<QString> imported = c.importedActivities.value();
    for (DemoActivityTile* tile : std::as_const(m_tiles)) {
        tile->setChecked(tile->key() == c.chosenActivity.value());
        tile->setImported(imported.contains(tile->key()));
    }
    m_summary->setText(trPlural(u"demoData.importedSummary"_s, c.activeImportedProducts.value()));
    m_import->setLoading(c.importing.value());
    m_remove->setLoading(c.removing.value());
    // The controller decides what can be pressed, but it is asked only when a followed field
    // changes. A field these answers come to depend on must join the list in the constructor.
    m_import->setEnabled(c.canImport());
    m_remove->setEnabled(c.canRemove());
    // The empty text clears the hint left over from an earlier choice.
    m_import->setToolTip(c.isChosenImported() ? trKey(u"demoData.alreadyImported"_s,
                             {{u"activity"_s, trKey(u"demoData.activity."_s + c.chosenActivity.value())}})
                                              : QString());
}

} // namespace zavod
