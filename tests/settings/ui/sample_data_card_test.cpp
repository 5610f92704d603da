/*
 * Checks that the demo-data card shows what has been imported and enables its buttons to match.
 * The tests import through the fixture or set the state of the card's own controller, then read
 * the tiles, the summary and the buttons.
 */
#include "../sample_data_fixture.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "settings/sample_data_controller.h"
#include "settings/ui/sample_data_card.h"
#include "support/ui/ui_fixture.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace zavod::test {
namespace {

using namespace Qt::StringLiterals;

class SampleDataCardTest : public SampleDataTest {
public:
    // The card goes first and its leftover events are delivered while the fixture still stands.
    // Deleting is harmless when a test never called card().
    void TearDown() override
    {
        delete m_card;
        drainEvents();
        SampleDataTest::TearDown();
    }

    // Built on the first call, so a test can import data beforehand and have the card open on that
    // state. The fixture keeps ownership.
    SampleDataCard& card()
    {
        if (!m_card) {
            m_card = new SampleDataCard;
            m_card->resize(720, 600);
            m_card->show();
            deliverEvents();
        }
        return *m_card;
    }

private:
    SampleDataCard* m_card = nullptr;
};

TEST_F(SampleDataCardTest, ShowsNothingImportedInBothLanguages)
{
    struct Case {
        QString language;
        QString summary;
    };
    // Each round builds its own card after the language is set, so its texts are in that language
    // from the start.
    for (const Case& c :
        {Case{u"en"_s, u"0 demo products imported"_s}, Case{u"ar"_s, u"لم تُستورد أي عناصر تجريبية"_s}}) {
        AppTranslations::instance().setCurrentLanguage(c.language);
        SampleDataCard local;
        deliverEvents();
        EXPECT_EQ(local.summary()->text(), c.summary) << c.language.toStdString();
        EXPECT_FALSE(local.removeButton()->isEnabled());
        EXPECT_TRUE(local.importButton()->isEnabled());
    }
}

TEST_F(SampleDataCardTest, MarksImportedTilesAndDisablesTheirImport)
{
    importActivity(u"bakery"_s);
    SampleDataCard& shown = card();
    SampleDataController& controller = *shown.controller();
    ASSERT_EQ(shown.tiles().size(), 4);
    EXPECT_TRUE(shown.tiles().at(0)->isChecked()); // the restaurant is chosen at first
    EXPECT_TRUE(shown.tiles().at(2)->isImported());
    EXPECT_EQ(shown.tiles().at(2)->toolTip(), u"Imported"_s);
    EXPECT_FALSE(shown.tiles().at(1)->isImported());
    EXPECT_EQ(shown.summary()->text(), u"10 demo products imported"_s);
    EXPECT_TRUE(shown.removeButton()->isEnabled());

    // An imported activity can still be chosen; only importing it again is blocked, and the
    // tooltip tells why.
    shown.tiles().at(2)->click();
    EXPECT_EQ(controller.chosenActivity.value(), u"bakery"_s);
    EXPECT_FALSE(shown.importButton()->isEnabled());
    EXPECT_EQ(shown.importButton()->toolTip(),
        u"Demo data for \"Bakeries & sweets\" is already imported. Remove it first to import it again."_s);
    // Choosing an activity that is not imported makes the button usable again.
    shown.tiles().at(1)->click();
    EXPECT_TRUE(shown.importButton()->isEnabled());

    // Sets the busy flag by hand, which holds the state still without a real import. Both buttons
    // must be off, although each was enabled just before.
    controller.importing = true;
    EXPECT_FALSE(shown.importButton()->isEnabled());
    EXPECT_FALSE(shown.removeButton()->isEnabled());
    controller.importing = false;
}

} // namespace
} // namespace zavod::test
