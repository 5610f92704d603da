// Pictures of a dine-in sale's receipt with its order block, in English and Arabic, for a person
// to look at; not a test. Written to /tmp/zavod_cafe_receipt.
#include "cafe/cafe_table_repository.h"
#include "cafe_pos_fixture.h"
#include "core/translations.h"
#include "printing/raster_image_reading.h"
#include "support/loopback_printer.h"
#include "support/wait_for.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_cafe_receipt"_s;

class CafeReceiptGallery : public test::CafePosTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(CafeReceiptGallery, DineInReceipt)
{
    const QString language = QString::fromLatin1(GetParam());
    QDir().mkpath(kFolder);
    AppTranslations::instance().setCurrentLanguage(language);
    setSetting(u"store_name"_s, u"Zavod Café"_s);
    test::LoopbackPrinter printer;
    usePrinter(printer.port(), true, false);
    const Product tea = addProduct(u"Mint tea"_s, 1250);
    const Product cake = addProduct(u"كعكة البرتقال"_s, 3000);
    const CafeTable table = addTable(u"T1"_s);
    openCafePos();
    // A takeaway first, so that the table's order is the day's second.
    pos().addProductQty1(tea);
    ASSERT_TRUE(test::await(pos().payAllCash()));
    ASSERT_TRUE(printer.waitForJobs(1));
    const qsizetype firstJob = printer.received().size();

    test::await(pos().openTable(*test::await(CafeTableRepository().getTableWithOrder(table.id))));
    pos().addProductQty1(tea);
    pos().addProductQty1(cake);
    ASSERT_TRUE(test::waitFor(
        [this] { return pos().cart.value().size() == 2 && pos().cart.value()[1].orderItemId; }));
    waitIdleTill();
    ASSERT_TRUE(test::await(pos().payAllCash()));
    ASSERT_TRUE(printer.waitForJobs(2));
    const QList<test::RasterCommand> pictures = test::rasterCommands(printer.received().mid(firstJob));
    ASSERT_FALSE(pictures.isEmpty());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QString path = kFolder + u"/dine_in_%1_%2.png"_s.arg(language).arg(i);
        ASSERT_TRUE(pictures[i].picture.save(path)) << path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, CafeReceiptGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
