// Draws the twelve demo product pictures (food and drink, flat illustration style) with QPainter.
// Built and run by draw-product-pictures.sh; the JPEGs it writes are committed as resources.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QString>

#include <cmath>
#include <functional>

namespace {

// Most positions below are plain pixel numbers chosen for this side, such as the table edge at 380
// and the centre at 256, so a new value here would not scale the pictures.
constexpr int kSide = 512;

// Has to come first in each picture, as it paints over the whole square.
void background(QPainter& p, QColor top, QColor bottom)
{
    QLinearGradient g(0, 0, 0, kSide);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, kSide, kSide, g);
    // The table edge.
    p.setPen(Qt::NoPen);
    // The table takes the lower 132 rows in a slightly darker tone of the bottom colour, so a
    // picture's two colours set all three areas.
    p.setBrush(bottom.darker(112));
    p.drawRect(0, 380, kSide, kSide - 380);
}

// Call it before the object that stands on it. The gradient's radius is half the width, so in a
// flat box only the left and right ends fade out: in one of 320 by 56, the top edge is 28 of 160
// px from the centre and still has an alpha of about 58 out of 70.
void shadow(QPainter& p, QRectF box)
{
    QRadialGradient g(box.center(), box.width() / 2);
    g.setColorAt(0, QColor(0, 0, 0, 70));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(box);
}

void plate(QPainter& p, QPointF centre, double rx, double ry)
{
    // The shadow is 5% larger than the plate and sits lower: with ry 110 its centre is 23.5 px
    // below the plate's, so it shows mainly along the front edge.
    shadow(p, QRectF(centre.x() - rx * 1.05, centre.y() - ry + 18, rx * 2.1, ry * 2.1));
    p.setPen(QPen(QColor(210, 210, 215), 3));
    p.setBrush(QColor(250, 250, 252));
    p.drawEllipse(centre, rx, ry);
    // The pen stays off from here on, so shapes drawn after a plate have no outline until a caller
    // sets one.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(238, 238, 243));
    p.drawEllipse(centre, rx * 0.78, ry * 0.78);
}

// A bowl seen from the front and slightly above, filled with `fill`.
void bowl(QPainter& p, QColor bowlColor, QColor fill, const std::function<void(QPainter&)>& garnish = {})
{
    shadow(p, QRectF(96, 330, 320, 56));
    QPainterPath body;
    body.moveTo(100, 250);
    body.cubicTo(110, 390, 402, 390, 412, 250);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(bowlColor);
    p.drawPath(body);
    p.setBrush(bowlColor.darker(115));
    // The rim spans x 100 to 412, exactly the ends of the body's curve, and so hides its straight
    // upper edge. The fill below is smaller, which leaves a ring of rim around it.
    p.drawEllipse(QPointF(256, 250), 156, 42);
    p.setBrush(fill);
    p.drawEllipse(QPointF(256, 252), 140, 34);
    // The garnish goes on last and finds no pen and the fill colour as brush. An empty function,
    // the default, is skipped.
    if (garnish) {
        garnish(p);
    }
}

// A tall glass with coloured layers from the bottom up, a straw and an optional top.
void glass(QPainter& p, const QList<QColor>& layers, QColor straw, bool cream)
{
    shadow(p, QRectF(150, 395, 212, 40));
    const QRectF cup(176, 120, 160, 290);
    QPainterPath outline;
    outline.moveTo(cup.left(), cup.top());
    outline.lineTo(cup.right(), cup.top());
    outline.lineTo(cup.right() - 18, cup.bottom());
    outline.lineTo(cup.left() + 18, cup.bottom());
    outline.closeSubpath();
    // The layers are plain rectangles as wide as the rim; the clip cuts them to the glass, which
    // narrows by 18 px on each side. The restore lifts the clip, without which the straw and cream
    // would be cut off at the rim.
    p.save();
    p.setClipPath(outline);
    // The top 30 px stay empty. Three layers get 260 / 3, about 86.7 px each, and the first colour
    // covers the lowest, from about y 323 to 410.
    const double layerHeight = (cup.height() - 30) / layers.size();
    for (int i = 0; i < layers.size(); ++i) {
        // The extra pixel reaches down over the layer painted before, so that no seam shows where
        // heights are fractional.
        p.fillRect(QRectF(cup.left(), cup.bottom() - (i + 1) * layerHeight, cup.width(), layerHeight + 1),
            layers.at(i));
    }
    p.fillRect(QRectF(cup.left(), cup.top(), 30, cup.height()), QColor(255, 255, 255, 60));
    p.restore();
    p.setPen(QPen(QColor(255, 255, 255, 200), 4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.setPen(QPen(straw, 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(290, 150), QPointF(330, 60));
    // Four puffs, 34 px apart, cover the rim from x 176 to 338, and a fifth sits on top. This
    // branch also turns the pen off; without cream the 12 px straw pen is still set on return.
    if (cream) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 250, 240));
        for (int i = 0; i < 4; ++i) {
            p.drawEllipse(QPointF(206 + i * 34, 122), 30, 24);
        }
        p.drawEllipse(QPointF(256, 98), 34, 28);
    }
}

// Scatters dots over the ellipse inside `area`. Only their centres are kept inside, so a dot can
// stick out by its radius. The fixed seed gives the same picture on each run, and `colours` needs
// at least one entry. On return the pen is off and the brush has the last dot's colour.
void dots(QPainter& p, QRectF area, int count, double radius, const QList<QColor>& colours, quint32 seed)
{
    QRandomGenerator random(seed);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double angle = random.bounded(2 * M_PI);
        // The square root spreads the dots evenly over the surface: a draw of 0.25 gives 0.5, so a
        // quarter of them fall in the inner half, which has a quarter of the area. A plain draw
        // would crowd the middle.
        const double distance = std::sqrt(random.bounded(1.0));
        const QPointF at(area.center().x() + std::cos(angle) * distance * area.width() / 2,
            area.center().y() + std::sin(angle) * distance * area.height() / 2);
        p.setBrush(colours.at(int(random.bounded(quint32(colours.size())))));
        p.drawEllipse(at, radius, radius * 0.8);
    }
}

void smoothie(QPainter& p)
{
    background(p, QColor(255, 236, 179), QColor(255, 213, 128));
    // Colours run from the bottom up, so the darkest one lies at the foot of the glass.
    glass(p, {QColor(255, 179, 0), QColor(255, 202, 40), QColor(255, 224, 130)}, QColor(67, 160, 71), false);
    // A pineapple wedge on the rim.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 235, 59));
    QPainterPath wedge;
    wedge.moveTo(150, 130);
    wedge.lineTo(215, 130);
    wedge.lineTo(182, 70);
    wedge.closeSubpath();
    p.drawPath(wedge);
    p.setBrush(QColor(56, 142, 60));
    p.drawEllipse(QPointF(182, 64), 10, 22);
}

void lentilSoup(QPainter& p)
{
    background(p, QColor(255, 243, 224), QColor(215, 204, 200));
    bowl(p, QColor(93, 64, 55), QColor(239, 154, 54), [](QPainter& q) {
        q.setBrush(QColor(255, 241, 118));
        q.drawEllipse(QPointF(300, 250), 34, 14); // lemon slice
        // Comes after the lemon, so that some of the specks may lie on the slice.
        dots(q, QRectF(150, 236, 200, 30), 30, 3, {QColor(56, 142, 60), QColor(191, 54, 12)}, 2);
    });
}

void chiaCooler(QPainter& p)
{
    background(p, QColor(252, 228, 236), QColor(244, 143, 177));
    glass(p, {QColor(216, 27, 96), QColor(240, 98, 146), QColor(255, 183, 77)}, QColor(255, 255, 255), false);
    // Besides the seeds, this call turns off the straw pen that a glass without cream leaves set;
    // otherwise the strawberry would get a thick white outline.
    dots(p, QRectF(190, 200, 130, 180), 60, 2.2, {QColor(33, 33, 33)}, 3);
    p.setBrush(QColor(229, 57, 53));
    p.drawEllipse(QPointF(200, 118), 24, 20); // strawberry
    p.setBrush(QColor(67, 160, 71));
    p.drawEllipse(QPointF(200, 98), 12, 6);
}

void grilledFish(QPainter& p)
{
    background(p, QColor(224, 242, 241), QColor(178, 223, 219));
    plate(p, QPointF(256, 280), 200, 110);
    // The rice goes down before the fish, which then covers part of it.
    dots(p, QRectF(100, 230, 150, 90), 220, 5, {QColor(255, 253, 231), QColor(255, 241, 204)}, 4); // rice
    QPainterPath fish;
    fish.moveTo(200, 290);
    fish.cubicTo(240, 220, 380, 220, 400, 280);
    fish.cubicTo(380, 330, 240, 340, 200, 290);
    // The tail is a second outline in the same path and meets the body only at the point (400,
    // 280). Overlapping parts would become holes under the path's default odd-even fill.
    fish.moveTo(400, 280);
    fish.lineTo(440, 245);
    fish.lineTo(440, 315);
    fish.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 167, 38));
    p.drawPath(fish);
    p.setPen(QPen(QColor(121, 85, 72), 6, Qt::SolidLine, Qt::RoundCap));
    // Four slanted grill marks, at x 260, 290, 320 and 350, each ending 20 px further left at its
    // lower end.
    for (int x = 260; x <= 360; x += 30) {
        p.drawLine(QPointF(x, 255), QPointF(x - 20, 305));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 241, 118));
    p.drawEllipse(QPointF(330, 350), 30, 14);
}

void frappe(QPainter& p)
{
    background(p, QColor(255, 248, 225), QColor(255, 224, 178));
    glass(p, {QColor(255, 143, 0), QColor(255, 183, 77), QColor(255, 224, 178)}, QColor(255, 112, 67), true);
    // No pen change is needed here, as the cream branch of the glass has already turned it off.
    p.setBrush(QColor(255, 160, 0));
    p.drawEllipse(QPointF(256, 88), 14, 12);
}

void coconutShrimp(QPainter& p)
{
    background(p, QColor(232, 245, 233), QColor(200, 230, 201));
    plate(p, QPointF(256, 285), 200, 110);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        // Centres run from x 160 to 352 and alternate between y 270 and 300. The curl's points are
        // offsets from its centre, so the whole shape moves with this one value.
        const QPointF c(160 + i * 48, 270 + (i % 2) * 30);
        QPainterPath curl;
        curl.moveTo(c + QPointF(-30, 0));
        curl.cubicTo(c + QPointF(-30, -50), c + QPointF(40, -50), c + QPointF(30, 10));
        curl.cubicTo(c + QPointF(20, 30), c + QPointF(-10, 20), c + QPointF(-30, 0));
        p.setBrush(QColor(230, 160, 60));
        p.drawPath(curl);
        p.setBrush(QColor(255, 112, 67));
        // Drawn over the point where the two curves of the body meet.
        p.drawEllipse(c + QPointF(30, 8), 9, 12); // the tail
    }
    dots(p, QRectF(130, 220, 260, 100), 120, 2.5, {QColor(255, 248, 225)}, 6);
    p.setBrush(QColor(229, 57, 53));
    p.drawEllipse(QPointF(370, 340), 30, 18); // dipping sauce
}

void beanStew(QPainter& p)
{
    background(p, QColor(255, 235, 238), QColor(215, 204, 200));
    bowl(p, QColor(255, 255, 255), QColor(183, 28, 28), [](QPainter& q) {
        dots(q, QRectF(140, 230, 230, 40), 40, 7, {QColor(136, 14, 79), QColor(123, 31, 22)}, 7);
        // A seed of its own matters: with the one above, these twelve would follow the angles and
        // distances of the first twelve beans.
        dots(q, QRectF(180, 236, 150, 24), 12, 4, {QColor(104, 159, 56)}, 8);
    });
}

void biryani(QPainter& p)
{
    background(p, QColor(255, 243, 224), QColor(255, 204, 128));
    plate(p, QPointF(256, 285), 205, 112);
    // This bed of rice comes before the meat, while the green specks at the end come after it and
    // may lie on top.
    dots(p, QRectF(95, 220, 320, 130), 420, 5,
        {QColor(255, 213, 79), QColor(255, 241, 204), QColor(255, 179, 0), QColor(255, 255, 255)}, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(121, 85, 72));
    p.drawRoundedRect(QRectF(210, 220, 130, 70), 35, 35); // the shank
    p.setBrush(QColor(250, 240, 230));
    p.drawEllipse(QPointF(350, 240), 18, 22); // the bone
    dots(p, QRectF(140, 240, 240, 80), 25, 4, {QColor(56, 142, 60)}, 10);
}

void chickenStrips(QPainter& p)
{
    background(p, QColor(255, 249, 196), QColor(255, 224, 130));
    plate(p, QPointF(256, 285), 205, 112);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 213, 79));
    for (int i = 0; i < 9; ++i) {
        // Each piece is drawn around the origin, then moved and turned about its own centre;
        // without save and restore the moves would add up. The nine make three rows of three:
        // number 5 is column 2 of row 1, at (350, 284), turned by 10 degrees.
        p.save();
        p.translate(300 + (i % 3) * 25, 270 + (i / 3) * 14);
        p.rotate(-30 + i * 8);
        p.drawRoundedRect(QRectF(-6, -45, 12, 90), 4, 4); // fries
        p.restore();
    }
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(170 + i * 40, 280);
        p.rotate(-20 + i * 15);
        // Set inside the saved state, so the restore drops it and each strip has to set it again.
        p.setBrush(QColor(205, 133, 63));
        p.drawRoundedRect(QRectF(-20, -55, 40, 110), 20, 20);
        p.restore();
    }
    dots(p, QRectF(140, 230, 140, 100), 60, 3, {QColor(160, 82, 45), QColor(222, 184, 135)}, 11);
}

void pancakes(QPainter& p)
{
    background(p, QColor(237, 231, 246), QColor(209, 196, 233));
    plate(p, QPointF(256, 320), 190, 80);
    p.setPen(Qt::NoPen);
    // Stacked from the plate up, 26 px apart, so each pancake covers part of the one below. The
    // lighter top sits 6 px above the darker ellipse, which stays visible as the side.
    for (int i = 0; i < 4; ++i) {
        p.setBrush(QColor(205, 140, 70));
        p.drawEllipse(QPointF(256, 320 - i * 26), 140, 34);
        p.setBrush(QColor(235, 180, 110));
        p.drawEllipse(QPointF(256, 314 - i * 26), 136, 30);
    }
    dots(p, QRectF(170, 210, 170, 36), 16, 13,
        {QColor(63, 81, 181), QColor(123, 31, 162), QColor(211, 47, 47)}, 12);
}

void waffle(QPainter& p)
{
    background(p, QColor(255, 248, 225), QColor(188, 170, 164));
    plate(p, QPointF(256, 300), 200, 100);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 170, 80));
    p.drawRoundedRect(QRectF(136, 220, 240, 150), 16, 16);
    p.setPen(QPen(QColor(190, 130, 50), 6));
    // Lines stop 6 px short of the waffle's edges. The loops give seven upright lines, x 166 to
    // 370, and four level ones, y 250 to 352.
    for (int x = 166; x < 376; x += 34) {
        p.drawLine(QPointF(x, 226), QPointF(x, 364));
    }
    for (int y = 250; y < 370; y += 34) {
        p.drawLine(QPointF(142, y), QPointF(370, y));
    }
    p.setPen(QPen(QColor(78, 52, 46), 10, Qt::SolidLine, Qt::RoundCap));
    QPainterPath drizzle;
    drizzle.moveTo(150, 240);
    for (int i = 0; i < 6; ++i) {
        // Even steps go down to 350 and odd ones up to 250, which makes the zigzag.
        drizzle.lineTo(170 + i * 38, i % 2 ? 250 : 350);
    }
    // Without this the open zigzag would be filled with the waffle's colour as well as drawn.
    p.setBrush(Qt::NoBrush);
    p.drawPath(drizzle);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        p.setBrush(QColor(255, 245, 157));
        p.drawEllipse(QPointF(180 + i * 40, 290 + (i % 2) * 20), 18, 18); // banana slices
        p.setBrush(QColor(255, 224, 130));
        p.drawEllipse(QPointF(180 + i * 40, 290 + (i % 2) * 20), 6, 6);
    }
}

void donut(QPainter& p)
{
    background(p, QColor(225, 245, 254), QColor(179, 229, 252));
    shadow(p, QRectF(110, 330, 292, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 170, 90));
    p.drawEllipse(QPointF(256, 256), 150, 130);
    p.setBrush(QColor(93, 64, 55));
    QPainterPath icing;
    icing.addEllipse(QPointF(256, 246), 136, 112);
    QPainterPath hole;
    hole.addEllipse(QPointF(256, 246), 44, 36);
    // Subtracting the hole leaves a ring, so the dough painted before shows through in the middle.
    p.drawPath(icing.subtracted(hole));
    QRandomGenerator random(13);
    const QList<QColor> colours{QColor(244, 67, 54), QColor(255, 235, 59), QColor(76, 175, 80),
        QColor(33, 150, 243), QColor(255, 255, 255), QColor(233, 30, 99)};
    for (int i = 0; i < 70; ++i) {
        const double angle = random.bounded(2 * M_PI);
        // Keeps sprinkles on the icing: centres lie 56 to 126 px out, and half a length of 7 gives
        // 49 to 133, inside the ring's 44 to 136. The factor 0.82 flattens the circle to suit the
        // ring's height.
        const double distance = 56 + random.bounded(70.0);
        const QPointF at(256 + std::cos(angle) * distance, 246 + std::sin(angle) * distance * 0.82);
        p.save();
        p.translate(at);
        p.rotate(random.bounded(180.0));
        p.setBrush(colours.at(int(random.bounded(quint32(colours.size())))));
        p.drawRoundedRect(QRectF(-7, -2.5, 14, 5), 2.5, 2.5);
        p.restore();
    }
    // The same colour as the background's lower one, so change both together. The ellipse is a
    // little smaller than the hole in the icing, which leaves some dough visible around it.
    p.setBrush(QColor(179, 229, 252));
    p.drawEllipse(QPointF(256, 250), 40, 32);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The default is relative to the working directory. The folder must exist already, as saving
    // an image does not create it.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets/products");
    // The position in this list gives the file number: smoothie becomes product_01.jpg and donut
    // product_12.jpg. Moving an entry renumbers the pictures, so add new ones at the end.
    const QList<std::function<void(QPainter&)>> pictures{smoothie, lentilSoup, chiaCooler, grilledFish,
        frappe, coconutShrimp, beanStew, biryani, chickenStrips, pancakes, waffle, donut};
    for (int i = 0; i < pictures.size(); ++i) {
        // A new QImage holds undefined pixels; each picture's background call is what fills them.
        QImage image(kSide, kSide, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        pictures.at(i)(painter);
        // Painting has to be finished before the image is saved.
        painter.end();
        const QString path
            = QStringLiteral("%1/product_%2.jpg").arg(folder).arg(i + 1, 2, 10, QLatin1Char('0'));
        // The first failure ends the run with exit code 1, and pictures written before it stay on
        // disk.
        if (!image.save(path, "JPEG", 85)) {
            qCritical("could not write %s", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
