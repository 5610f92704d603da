#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

// The built-in demo catalogues. Money comes in two columns: hundredths of the currency unit
// (scaled to the currency's decimals) and whole units (taken as they are when the currency has no
// decimals), because a menu priced 3.50 in one currency reads 3500 in another.

struct SampleOptionValue {
    QString nameEn;
    QString nameAr;
    qint64 costDelta = 0; // hundredths
    qint64 priceDelta = 0;
    qint64 costDeltaWhole = 0;
    qint64 priceDeltaWhole = 0;
};

struct SampleOption {
    QString nameEn;
    QString nameAr;
    QList<SampleOptionValue> values;
};

struct SampleAddon {
    QString nameEn;
    QString nameAr;
    qint64 price = 0; // hundredths
    qint64 priceWhole = 0;
};

struct SampleAddonGroup {
    QString key;
    QString nameEn;
    QString nameAr;
    int minSelect = 0;
    int maxSelect = 0; // 0: no upper limit
    QList<SampleAddon> addons;
};

struct SampleProduct {
    QString nameEn;
    QString nameAr;
    QString unit;
    qint64 cost = 0; // hundredths
    qint64 price = 0;
    qint64 costWhole = 0;
    qint64 priceWhole = 0;
    double stock = 0;
    double lowStock = 0;
    std::optional<int> expiryDays; // from the import day; negative is already expired
    std::optional<int> picture; // 1..12
    QList<SampleOption> options;
    QList<double> variantStocks; // by combination index
    QStringList addonGroups; // keys of the activity's groups
};

struct SampleActivity {
    QString key;
    int number = 0; // two digits in the demo barcodes
    QString categoryEn;
    QString categoryAr;
    QList<SampleProduct> products;
    QList<SampleAddonGroup> addonGroups;

    const SampleAddonGroup* addonGroup(const QString& groupKey) const;
};

// Restaurant, café, bakery, juice and ice cream, in that order.
const QList<SampleActivity>& sampleActivities();
// Null for a key that is none of the four.
const SampleActivity* findSampleActivity(const QString& key);

// A catalogue amount in minor units of a currency with `decimals` (0..4) decimals: the whole-unit
// column for 0, else the hundredths moved by the difference (one decimal rounds half away from zero).
qint64 scaleSamplePrice(qint64 hundredths, qint64 whole, int decimals);

// The Arabic text when `arabic`, else the English one.
inline const QString& sampleText(const QString& en, const QString& ar, bool arabic)
{
    return arabic ? ar : en;
}

// The resource path of picture `number`: ":/assets/products/product_07.jpg".
QString samplePictureResource(int number);

} // namespace zavod
