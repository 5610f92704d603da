/*
 * Holds the demo shops as literal data, with the helpers that turn them into amounts and picture
 * paths. buildActivities runs once, on the first call of sampleActivities, and the list then lives
 * as long as the program, so the importer can keep plain pointers into it. A product refers to its
 * add-on groups by key, resolved through SampleActivity::addonGroup, and to its picture by number.
 * Amounts stay in their two raw columns here and become money only when a caller passes a pair to
 * scaleSamplePrice.
 */
#include "settings/sample_catalogue.h"

#include <cstdlib>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

using Values = QList<SampleOptionValue>;

// An option value that costs and sells as the product does.
SampleOptionValue plain(const QString& en, const QString& ar)
{
    // The zeros are the cost and price deltas of both columns, so the variant keeps the product's
    // own amounts in any currency.
    return {en, ar, 0, 0, 0, 0};
}

SampleOption sizeOption(Values values)
{
    // The list arrives by value and is moved on, so a temporary passed by the catalogue is not
    // copied again.
    return {u"Size"_s, u"الحجم"_s, std::move(values)};
}

SampleOption flavorOption(Values values)
{
    return {u"Flavor"_s, u"النكهة"_s, std::move(values)};
}

// Small, medium (+10 / +50) and large (+20 / +100), as the coffees and the orange juice come.
SampleOption threeCupSizes()
{
    // The numbers are cost and price in hundredths, then cost and price in whole units, each
    // counted from the product and not from the previous size. A cappuccino at 70 / 375 becomes 80
    // / 425 as medium and 90 / 475 as large; its whole amounts 900 / 4500 become 1050 / 5000 and
    // 1200 / 5500.
    return sizeOption({plain(u"Small"_s, u"صغير"_s), {u"Medium"_s, u"وسط"_s, 10, 50, 150, 500},
        {u"Large"_s, u"كبير"_s, 20, 100, 300, 1000}});
}

// Medium and large (+30 / +100), as the frappé and the smoothie come.
SampleOption twoCupSizes()
{
    // Medium is the base size here, so it adds nothing. The frappé at 190 / 550 becomes 220 / 650
    // as large, or 2900 / 7500 in whole units.
    return sizeOption({plain(u"Medium"_s, u"وسط"_s), {u"Large"_s, u"كبير"_s, 30, 100, 400, 1000}});
}

// The rows are positional aggregates, so adding or moving a field in SampleProduct shifts the
// values after it, and some shifts would still compile because neighbouring fields share a type.
// The importer passes a product's position to the barcode lookup and uses it to pick the picture,
// so the order of the rows matters too.
QList<SampleActivity> buildActivities()
{
    QList<SampleActivity> activities;

    // A product with options carries stock 0, because the importer ignores that field for it and
    // books variantStocks instead: the chicken strips start with 15 regular and 10 large. The
    // sauce group's 1, 1 asks for exactly one choice, while extras accepts none to three.
    activities.append({u"restaurant"_s, 2, u"Restaurant menu"_s, u"قائمة المطعم"_s,
        {
            {u"Lentil soup"_s, u"شوربة عدس"_s, u"pcs"_s, 90, 350, 1000, 3500, 40, 10, {}, 2, {}, {}, {}},
            {u"Fattoush salad"_s, u"سلطة فتوش"_s, u"pcs"_s, 100, 400, 1250, 4000, 30, 8, {}, {}, {}, {}, {}},
            {u"Coconut shrimp"_s, u"روبيان بجوز الهند"_s, u"pcs"_s, 420, 950, 5500, 12000, 15, 5, {}, 6, {},
                {}, {}},
            {u"Grilled fish with rice"_s, u"سمك مشوي مع أرز"_s, u"pcs"_s, 620, 1400, 8000, 18000, 12, 4, {},
                4, {}, {}, {}},
            {u"Lamb shank biryani"_s, u"برياني موزة لحم"_s, u"pcs"_s, 750, 1600, 9500, 20000, 12, 4, {}, 8,
                {}, {}, {}},
            {u"Red bean stew"_s, u"مرق فاصوليا حمراء"_s, u"pcs"_s, 220, 650, 2500, 7000, 20, 6, {}, 7, {}, {},
                {}},
            {u"Crispy chicken strips & fries"_s, u"ستربس دجاج مقرمش مع بطاطا"_s, u"pcs"_s, 340, 850, 4000,
                10000, 0, 5, {}, 9,
                {sizeOption({plain(u"Regular (3 pcs)"_s, u"عادي (3 قطع)"_s),
                    {u"Large (5 pcs)"_s, u"كبير (5 قطع)"_s, 120, 300, 1500, 4000}})},
                {15, 10}, {u"sauce"_s, u"extras"_s}},
            {u"Chicken shawarma plate"_s, u"صحن شاورما دجاج"_s, u"pcs"_s, 260, 700, 3000, 8000, 0, 8, {}, {},
                {sizeOption({plain(u"Regular"_s, u"عادي"_s), {u"Large"_s, u"كبير"_s, 80, 200, 1000, 2000}})},
                {12, 6}, {u"sauce"_s, u"extras"_s}},
            {u"Soft drink (can)"_s, u"مشروب غازي (علبة)"_s, u"pcs"_s, 35, 100, 400, 1000, 0, 12, 150, {},
                {flavorOption({plain(u"Cola"_s, u"كولا"_s), plain(u"Orange"_s, u"برتقال"_s),
                    plain(u"Lemon"_s, u"ليمون"_s)})},
                {40, 30, 26}, {}},
            {u"Ayran yogurt drink"_s, u"لبن عيران"_s, u"pcs"_s, 30, 90, 350, 1000, 40, 12, 4, {}, {}, {}, {}},
        },
        {
            {u"sauce"_s, u"Sauce"_s, u"الصوص"_s, 1, 1,
                {{u"Garlic sauce"_s, u"ثومية"_s, 0, 0}, {u"Tahini"_s, u"طحينة"_s, 0, 0},
                    {u"Spicy sauce"_s, u"صوص حار"_s, 0, 0}, {u"Ketchup"_s, u"كاتشب"_s, 0, 0}}},
            {u"extras"_s, u"Extras"_s, u"إضافات"_s, 0, 3,
                {{u"Extra cheese"_s, u"جبن إضافي"_s, 75, 1000}, {u"Fried egg"_s, u"بيضة مقلية"_s, 50, 500},
                    {u"Extra fries"_s, u"بطاطا إضافية"_s, 100, 1500}, {u"Pickles"_s, u"مخللات"_s, 25, 250}}},
        }});

    // The cheesecake's -1 puts its expiry on the day before the import, and the coffee beans start
    // at 3 against a threshold of 4, so the demo has an expired and a low-stock product.
    // Cappuccino and latte name the same milk and coffeeExtras keys and so share those groups.
    activities.append({u"cafe"_s, 3, u"Café"_s, u"مقهى"_s,
        {
            {u"Espresso"_s, u"إسبريسو"_s, u"pcs"_s, 40, 250, 500, 3000, 200, 20, {}, {}, {}, {}, {}},
            {u"Cappuccino"_s, u"كابتشينو"_s, u"pcs"_s, 70, 375, 900, 4500, 0, 20, {}, {}, {threeCupSizes()},
                {60, 80, 60}, {u"milk"_s, u"coffeeExtras"_s}},
            {u"Café latte"_s, u"كافيه لاتيه"_s, u"pcs"_s, 75, 400, 1000, 5000, 0, 20, {}, {},
                {threeCupSizes()}, {60, 80, 60}, {u"milk"_s, u"coffeeExtras"_s}},
            {u"Turkish coffee"_s, u"قهوة تركية"_s, u"pcs"_s, 35, 200, 400, 2500, 200, 20, {}, {}, {}, {},
                {u"sugar"_s}},
            {u"Mango cream frappé"_s, u"فرابيه مانجو بالكريمة"_s, u"pcs"_s, 190, 550, 2500, 6500, 0, 10, {},
                5, {twoCupSizes()}, {36, 24}, {u"coffeeExtras"_s}},
            {u"Berry oat pancakes"_s, u"بان كيك الشوفان بالتوت"_s, u"pcs"_s, 240, 700, 2750, 8000, 20, 5, 2,
                10, {}, {}, {}},
            {u"Banana chocolate waffle"_s, u"وافل الموز والشوكولاتة"_s, u"pcs"_s, 220, 650, 2500, 7500, 20, 5,
                3, 11, {}, {}, {}},
            {u"Butter croissant"_s, u"كرواسون بالزبدة"_s, u"pcs"_s, 60, 225, 750, 2500, 24, 6, 1, {}, {}, {},
                {}},
            {u"Cheesecake slice"_s, u"قطعة تشيز كيك"_s, u"pcs"_s, 150, 450, 2000, 5500, 12, 4, -1, {}, {}, {},
                {}},
            {u"Arabica coffee beans 250 g"_s, u"حبوب قهوة أرابيكا 250 غم"_s, u"pack"_s, 450, 799, 6000, 10000,
                3, 4, 240, {}, {}, {}, {}},
        },
        {
            {u"milk"_s, u"Milk"_s, u"نوع الحليب"_s, 1, 1,
                {{u"Full-cream milk"_s, u"حليب كامل الدسم"_s, 0, 0},
                    {u"Skimmed milk"_s, u"حليب خالي الدسم"_s, 0, 0},
                    {u"Oat milk"_s, u"حليب الشوفان"_s, 50, 750},
                    {u"Almond milk"_s, u"حليب اللوز"_s, 50, 750}}},
            {u"coffeeExtras"_s, u"Coffee extras"_s, u"إضافات القهوة"_s, 0, 3,
                {{u"Extra espresso shot"_s, u"شوت إسبريسو إضافي"_s, 75, 1000},
                    {u"Vanilla syrup"_s, u"سيروب فانيلا"_s, 50, 500},
                    {u"Caramel syrup"_s, u"سيروب كراميل"_s, 50, 500},
                    {u"Whipped cream"_s, u"كريمة مخفوقة"_s, 50, 500}}},
            {u"sugar"_s, u"Sugar"_s, u"السكر"_s, 1, 1,
                {{u"No sugar"_s, u"سادة"_s, 0, 0}, {u"Medium sugar"_s, u"وسط"_s, 0, 0},
                    {u"Sweet"_s, u"حلوة"_s, 0, 0}}},
        }});

    // The birthday cake's deltas count from the small size: large costs 1000 + 900 = 1900 and
    // sells at 2200 + 2000 = 4200. Its stocks 3, 2, 1 follow the order of the sizes. With 0, 0 the
    // cake extras are optional and have no upper limit.
    activities.append({u"bakery"_s, 7, u"Bakery & sweets"_s, u"مخبوزات وحلويات"_s,
        {
            {u"Chocolate sprinkle donut"_s, u"دونات الشوكولاتة الملوّنة"_s, u"pcs"_s, 30, 125, 400, 1500, 36,
                10, 2, 12, {}, {}, {}},
            {u"Samoon bread (10 pcs)"_s, u"صمون (10 قطع)"_s, u"pack"_s, 50, 100, 500, 1000, 40, 10, 1, {}, {},
                {}, {}},
            {u"Toast bread"_s, u"خبز توست"_s, u"pcs"_s, 80, 150, 1000, 2000, 25, 6, -1, {}, {}, {}, {}},
            {u"Cheese pastry"_s, u"فطيرة جبن"_s, u"pcs"_s, 40, 125, 500, 1500, 30, 8, 2, {}, {}, {}, {}},
            {u"Baklava 1 kg"_s, u"بقلاوة 1 كغم"_s, u"kg"_s, 800, 1400, 10000, 18000, 8, 2, 20, {}, {}, {},
                {}},
            {u"Date kleicha 1 kg"_s, u"كليجة بالتمر 1 كغم"_s, u"kg"_s, 400, 750, 5000, 9000, 10, 3, 45, {},
                {}, {}, {}},
            {u"Birthday cake"_s, u"كيكة عيد ميلاد"_s, u"pcs"_s, 1000, 2200, 12000, 27500, 0, 1, 3, {},
                {sizeOption({plain(u"Small (6 servings)"_s, u"صغيرة (6 أشخاص)"_s),
                    {u"Medium (10 servings)"_s, u"وسط (10 أشخاص)"_s, 450, 1000, 5500, 12500},
                    {u"Large (16 servings)"_s, u"كبيرة (16 شخصًا)"_s, 900, 2000, 11000, 25000}})},
                {3, 2, 1}, {u"cakeExtras"_s}},
            {u"Date maamoul (500 g box)"_s, u"معمول بالتمر (علبة 500 غم)"_s, u"box"_s, 300, 550, 3750, 7000,
                15, 4, 60, {}, {}, {}, {}},
            {u"Basbousa 1 kg"_s, u"بسبوسة 1 كغم"_s, u"kg"_s, 350, 650, 4000, 8000, 1, 2, 5, {}, {}, {}, {}},
            {u"Chocolate cake slice"_s, u"قطعة كيك بالشوكولاتة"_s, u"pcs"_s, 80, 250, 1000, 3000, 20, 5, 3,
                {}, {}, {}, {}},
        },
        {
            {u"cakeExtras"_s, u"Cake extras"_s, u"إضافات الكيك"_s, 0, 0,
                {{u"Name on the cake"_s, u"كتابة اسم على الكيكة"_s, 100, 1000},
                    {u"Birthday candles"_s, u"شموع عيد ميلاد"_s, 150, 2000},
                    {u"Fresh fruit topping"_s, u"تزيين بالفواكه الطازجة"_s, 300, 4000}}},
        }});

    // The scoop's stocks 40, 35, 15, 10 follow the order of its flavours, so a flavour added in
    // the middle needs its stock at the same place. Pistachio alone changes the amounts, from 30 /
    // 125 to 40 / 150.
    activities.append({u"icecream"_s, 12, u"Juice & ice cream"_s, u"عصائر وآيس كريم"_s,
        {
            {u"Pineapple mango smoothie"_s, u"سموذي أناناس ومانجو"_s, u"pcs"_s, 150, 450, 2000, 5000, 0, 10,
                {}, 1, {twoCupSizes()}, {24, 16}, {}},
            {u"Berry & mango chia cooler"_s, u"عصير فراولة ومانجو بالشيا"_s, u"pcs"_s, 180, 500, 2250, 6000,
                30, 8, {}, 3, {}, {}, {}},
            {u"Fresh orange juice"_s, u"عصير برتقال طازج"_s, u"pcs"_s, 90, 300, 1000, 3500, 0, 10, {}, {},
                {threeCupSizes()}, {14, 16, 10}, {}},
            {u"Lemon & mint"_s, u"ليمون بالنعناع"_s, u"pcs"_s, 70, 250, 750, 3000, 40, 10, {}, {}, {}, {},
                {}},
            {u"Banana milkshake"_s, u"ميلك شيك موز"_s, u"pcs"_s, 100, 350, 1250, 4000, 30, 8, {}, {}, {}, {},
                {u"toppings"_s}},
            {u"Ice cream (scoop)"_s, u"آيس كريم (كرة)"_s, u"pcs"_s, 30, 125, 400, 1500, 0, 20, 40, {},
                {flavorOption({plain(u"Vanilla"_s, u"فانيلا"_s), plain(u"Chocolate"_s, u"شوكولاتة"_s),
                    plain(u"Strawberry"_s, u"فراولة"_s), {u"Pistachio"_s, u"فستق"_s, 10, 25, 150, 250}})},
                {40, 35, 15, 10}, {u"toppings"_s}},
            {u"Chocolate ice cream 1 L"_s, u"آيس كريم شوكولاتة 1 لتر"_s, u"pcs"_s, 280, 599, 3500, 7500, 12,
                4, 10, {}, {}, {}, {}},
            {u"Ice cream cone"_s, u"آيس كريم كون"_s, u"pcs"_s, 50, 175, 600, 2000, 48, 12, -3, {}, {}, {},
                {u"toppings"_s}},
            {u"Pomegranate juice 1 L (bottled)"_s, u"عصير رمان معبأ 1 لتر"_s, u"pcs"_s, 140, 299, 1750, 3750,
                20, 6, 18, {}, {}, {}, {}},
            {u"Fruit cocktail cup"_s, u"كوب كوكتيل فواكه"_s, u"pcs"_s, 120, 375, 1500, 4500, 3, 8, 1, {}, {},
                {}, {}},
        },
        {
            {u"toppings"_s, u"Toppings"_s, u"إضافات الآيس كريم"_s, 0, 3,
                {{u"Chocolate sauce"_s, u"صوص شوكولاتة"_s, 25, 250},
                    {u"Caramel sauce"_s, u"صوص كراميل"_s, 25, 250},
                    {u"Crushed nuts"_s, u"مكسرات مجروشة"_s, 50, 500},
                    {u"Rainbow sprinkles"_s, u"حبيبات ملوّنة"_s, 25, 250},
                    {u"Whipped cream"_s, u"كريمة مخفوقة"_s, 50, 500}}},
        }});
    return activities;
}

} // namespace

// Compares keys exactly, case included. The pointer leads into this activity's own list, so it
// holds only while that list is alive and unchanged.
const SampleAddonGroup* SampleActivity::addonGroup(const QString& groupKey) const
{
    for (const SampleAddonGroup& group : addonGroups) {
        if (group.key == groupKey) {
            return &group;
        }
    }
    // A product row whose group key is misspelt ends here; the importer then leaves that group out
    // and still imports the product.
    return nullptr;
}

const QList<SampleActivity>& sampleActivities()
{
    // Built on first use and only once, even if several threads arrive together. Because the list
    // is constant and never destroyed before exit, pointers to its activities, products and option
    // values stay valid between calls.
    static const QList<SampleActivity> activities = buildActivities();
    return activities;
}

// The result points into the static list, so a caller may keep it and must not delete it. The
// match is exact: "cafe" is found, "Cafe" is not.
const SampleActivity* findSampleActivity(const QString& key)
{
    for (const SampleActivity& activity : sampleActivities()) {
        if (activity.key == key) {
            return &activity;
        }
    }
    return nullptr;
}

// For the lentil soup's price, 350 / 3500, the result is 3500 with no decimals, 35 with one, 350
// with two, 3500 with three and 35000 with four.
qint64 scaleSamplePrice(qint64 hundredths, qint64 whole, int decimals)
{
    switch (decimals) {
    case 0:
        // The whole column is a price of its own and not the hundredths divided by 100, so nothing
        // is converted.
        return whole;
    case 1: {
        // The magnitude is rounded and the sign put back afterwards: 125 gives 130 / 10 = 13, and
        // -125 gives -13. Adding 5 to -125 directly would give -120 / 10 = -12, since integer
        // division truncates towards zero.
        const qint64 magnitude = (std::llabs(hundredths) + 5) / 10;
        return hundredths < 0 ? -magnitude : magnitude;
    }
    case 3:
        return hundredths * 10;
    case 4:
        return hundredths * 100;
    default:
        // Two decimals need no shift; a value outside 0 to 4 also lands here and is treated as
        // two.
        return hundredths;
    }
}

QString samplePictureResource(int number)
{
    // Pads to at least two digits in base 10, so 3 gives product_03.jpg and 12 gives
    // product_12.jpg. The number is not checked against the pictures that exist.
    return u":/assets/products/product_%1.jpg"_s.arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace zavod
