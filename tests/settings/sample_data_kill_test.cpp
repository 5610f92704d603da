// A sample-data import killed at any moment: each kill leaves the café either imported whole
// with its record or not at all, and a removal afterwards leaves no demo product behind.
#include "data/database_service.h"
#include "sample_data_fixture.h"
#include "settings/sample_catalogue.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

namespace zavod::test {
namespace {

using namespace Qt::StringLiterals;

class SampleDataKillTest : public SampleDataTest {
protected:
    QSet<QString> demoProducts()
    {
        const QStringList ids = await(repo.db().run([](Connection& c) {
            QStringList found;
            Result result = c.select(u"SELECT id FROM products WHERE barcode LIKE '2999%'"_s);
            while (result.next()) {
                found << result.row().text(0);
            }
            return found;
        }));
        return QSet<QString>(ids.begin(), ids.end());
    }

    int count(const QString& sql, const SqlArgs& args = {}) { return scalar(sql, args).toInt(); }
};

TEST_F(SampleDataKillTest, AKilledImportLeavesTheWholeActivityWithItsRecordOrNothing)
{
    constexpr int kRounds = 50;
    const SampleActivity* cafe = findSampleActivity(u"cafe"_s);
    ASSERT_TRUE(cafe);
    const QString path = DatabaseService::instance().databasePath();
    int whole = 0;
    int absent = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // The child owns the file while it runs; this side opens it again afterwards.
        await(DatabaseService::instance().close());
        QProcess child;
        child.start(QStringLiteral(ZAVOD_SAMPLE_IMPORT_TOOL), {path});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForReadyRead(60'000)) << child.readAllStandardError().toStdString();
        ASSERT_EQ(child.readLine().trimmed(), "ready") << child.readAllStandardError().toStdString();
        // Spread over the first cycles of work; whatever moment it hits must leave a sound file.
        QThread::msleep(static_cast<unsigned long>((round * 37) % 400));
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(60'000));

        const SampleDataImportLog log = importLog();
        const QSet<QString> products = demoProducts();
        if (log.contains(u"cafe"_s)) {
            const SampleDataImportRecord record = log.value(u"cafe"_s);
            EXPECT_EQ(record.products.size(), cafe->products.size());
            EXPECT_EQ(QSet<QString>(record.products.begin(), record.products.end()), products);
            EXPECT_EQ(count(u"SELECT COUNT(*) FROM categories WHERE id = ?"_s,
                          {record.category.value_or(QString())}),
                1);
            ++whole;
        } else {
            EXPECT_TRUE(log.isEmpty());
            EXPECT_TRUE(products.isEmpty()) << products.size() << " demo products without a record";
            EXPECT_EQ(count(u"SELECT COUNT(*) FROM categories WHERE name = ?"_s, {cafe->categoryEn}), 0);
            ++absent;
        }
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM product_variants WHERE barcode LIKE '2999%' "
                        u"AND product_id NOT IN (SELECT id FROM products)"_s),
            0);
        EXPECT_TRUE(stockMismatches().isEmpty()) << stockMismatches().join(u", "_s).toStdString();
    }
    // Which state each kill found depends on when it came; both are sound.
    EXPECT_EQ(whole + absent, kRounds);

    await(service.removeActivity());
    EXPECT_TRUE(demoProducts().isEmpty());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM categories WHERE name = ?"_s, {cafe->categoryEn}), 0);
    EXPECT_TRUE(importLog().isEmpty());
}

} // namespace
} // namespace zavod::test
