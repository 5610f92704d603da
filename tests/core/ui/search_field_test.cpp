/*
 * Types into a shown SearchField and collects what searchChanged delivers in m_calls, so a test
 * sees both how many reports came and with which text. Time is real here: the tests spin the event
 * loop and allow for a slow machine. After typing, a report waits for a quiet time, while Enter
 * and the clear button report at once, and text set by the program is not reported.
 */
#include "core/ui/search_field.h"
#include "support/ui/ui_fixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SearchFieldTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_field = std::make_unique<SearchField>();
        m_field->show();
        QObject::connect(m_field.get(), &SearchField::searchChanged, &m_receiver,
            [this](const QString& text) { m_calls.append(text); });
    }

    // Types `text` key by key, `gapMs` apart; returns right after the last key.
    void type(const QString& text, int gapMs = 30)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // The gap lies between keys only, so the five keys of " tea " take about 4 * 30 = 120
            // ms.
            if (i > 0) {
                test::spinEventLoop(gapMs);
            }
            QTest::keyClick(m_field.get(), char(text[i].toLatin1()));
        }
    }

    // Members are destroyed in reverse order, so m_receiver, and with it the connection, goes
    // before the field. The lambda can then no longer reach m_calls while the field is being
    // destroyed.
    std::unique_ptr<SearchField> m_field;
    QObject m_receiver;
    QStringList m_calls;
};

TEST_F(SearchFieldTest, ReportsOnceAfterTheQuietTimeWithTheTextTrimmed)
{
    type(u" tea "_s);
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    test::spinEventLoop(200);
    if (sinceLastKey.elapsed() < 280) { // a loaded machine may oversleep the quiet time
        EXPECT_TRUE(m_calls.isEmpty());
    }
    while (m_calls.isEmpty() && sinceLastKey.elapsed() < 2000) {
        test::spinEventLoop(5);
    }
    // The loop above ends as soon as a report is there, so the time elapsed is roughly when it
    // came.
    EXPECT_GE(sinceLastKey.elapsed(), 290);
    // Leaves time for a second, unwanted report before the count is checked.
    test::spinEventLoop(400);
    EXPECT_EQ(m_calls, QStringList{u"tea"_s});
}

TEST_F(SearchFieldTest, EnterReportsAtOnceAndDropsThePendingReport)
{
    type(u"ab"_s);
    test::spinEventLoop(100);
    QTest::keyClick(m_field.get(), Qt::Key_Return);
    // Checked without any wait, so the report has to come from within the key press.
    EXPECT_EQ(m_calls, QStringList{u"ab"_s});
    // Once nothing is pending, a delayed report would have arrived and made the list two long.
    ASSERT_TRUE(test::waitFor([this] { return !m_field->isReportPending(); }));
    EXPECT_EQ(m_calls, QStringList{u"ab"_s});
}

TEST_F(SearchFieldTest, ClearButtonShowsWithTextAndReportsEmptyAtOnce)
{
    EXPECT_FALSE(m_field->clearAction()->isVisible());
    type(u"ab"_s);
    ASSERT_TRUE(m_field->clearAction()->isVisible());
    m_field->clearAction()->trigger();
    // One report with an empty text, which is not the same as no report.
    EXPECT_EQ(m_calls, QStringList{QString()});
    EXPECT_TRUE(m_field->text().isEmpty());
    EXPECT_FALSE(m_field->clearAction()->isVisible());
    ASSERT_TRUE(test::waitFor([this] { return !m_field->isReportPending(); }));
    EXPECT_EQ(m_calls, QStringList{QString()});
}

TEST_F(SearchFieldTest, NothingIsReportedAfterTheFieldIsDestroyed)
{
    type(u"ab"_s);
    ASSERT_TRUE(m_field->isReportPending());
    m_field.reset();
    // Longer than the quiet time, so a timer that survived the field would have fired by now.
    test::spinEventLoop(450);
    EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(SearchFieldTest, TextWrittenByTheProgramIsNotReported)
{
    m_field->setText(u"milk"_s);
    ASSERT_TRUE(test::waitFor([this] { return !m_field->isReportPending(); }));
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_TRUE(m_field->clearAction()->isVisible());
}

} // namespace
} // namespace zavod
