/*
 * Draws the interface's glyphs from vector paths. shapeOf describes a glyph on a 24 by 24 grid as
 * strokes and filled spots, and drawGlyph scales that onto a painter. paintGlyph is the way in: it
 * first offers the job to drawCachedGlyph, which copies a pixmap kept in QPixmapCache, and falls
 * back to the paths when the painter does not qualify. glyphIcon wraps the same drawing in a QIcon
 * engine, so icons and directly painted glyphs look alike. The cache is shared between calls, so
 * its key has to name whatever changes the pixels.
 */
#include "core/ui/icons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QThread>
#include <QtMath>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Side of the square the shapes are designed in. Coordinates in shapeOf are in these units, with y
// growing downwards, and drawGlyph scales them to the wanted size.
constexpr qreal kGrid = 24.0;
constexpr qreal kStroke = 2.0;

// The two parts of a glyph are kept apart because they are painted differently: `stroked` with a
// pen and no brush, `filled` with a brush and no pen. Either may stay empty.
struct GlyphShape {
    QPainterPath stroked;
    QPainterPath filled;
};

// Joins the points in order and leaves the path open; a caller that wants an outline closes it.
// Needs at least one point, since the first is read unchecked.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it) {
        path.lineTo(*it);
    }
    return path;
}

QPainterPath dot(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// Head and shoulders: the head circle at `head`, the shoulders from `shoulderTop` down to `bottom`.
QPainterPath personShape(
    QPointF head, qreal headRadius, qreal shoulderHalfWidth, qreal shoulderTop, qreal bottom)
{
    QPainterPath path;
    path.addEllipse(head, headRadius, headRadius);
    const qreal left = head.x() - shoulderHalfWidth;
    const qreal right = head.x() + shoulderHalfWidth;
    // The shoulders are two mirrored curves meeting at the top under the head, with no line along
    // the bottom. For the `person` glyph (head at 12, half width 7.5, top 14, bottom 20.5) the
    // left one starts at (4.5, 20.5), is pulled by (4.5, 16.275) and (7.875, 14), and ends level
    // at (12, 14), so both halves join without a kink.
    path.moveTo(left, bottom);
    path.cubicTo(left, shoulderTop + (bottom - shoulderTop) * 0.35, head.x() - shoulderHalfWidth * 0.55,
        shoulderTop, head.x(), shoulderTop);
    path.cubicTo(head.x() + shoulderHalfWidth * 0.55, shoulderTop, right,
        shoulderTop + (bottom - shoulderTop) * 0.35, right, bottom);
    return path;
}

// A gear of eight teeth around a hub.
QPainterPath gearShape()
{
    static constexpr QPointF kCentre(12.0, 12.0);
    constexpr qreal kOuter = 9.5;
    constexpr qreal kInner = 7.0;
    // A point at the given angle around the centre. As y grows downwards, 0 degrees points right
    // and larger angles go clockwise.
    auto at = [](qreal radius, qreal degrees) {
        const qreal radians = qDegreesToRadians(degrees);
        return QPointF(kCentre.x() + radius * std::cos(radians), kCentre.y() + radius * std::sin(radians));
    };
    QPainterPath path;
    for (int tooth = 0; tooth < 8; ++tooth) {
        // Each tooth takes 45 degrees and is narrower at its tip than at its foot. The first runs
        // from -16 at the inner radius to -9 and 9 at the outer one and back in at 16; the next
        // begins at 29, and the straight line between 16 and 29 forms the gap.
        const qreal middle = tooth * 45.0;
        const QPointF base = at(kInner, middle - 16.0);
        if (tooth == 0) {
            path.moveTo(base);
        } else {
            path.lineTo(base);
        }
        path.lineTo(at(kOuter, middle - 9.0));
        path.lineTo(at(kOuter, middle + 9.0));
        path.lineTo(at(kInner, middle + 16.0));
    }
    // Joins the last tooth to the first. This has to come before the hub is added, which is a
    // subpath of its own.
    path.closeSubpath();
    path.addEllipse(kCentre, 3.0, 3.0);
    return path;
}

QPainterPath sidebarFrame()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(3.5, 4.5, 17.0, 15.0), 2.0, 2.0);
    // The dividing line at x = 9 runs exactly from the top edge of the frame to its bottom edge.
    // Both sidebar glyphs share this frame and differ only in the small arrow to the right of the
    // line.
    path.addPath(polyline({{9.0, 4.5}, {9.0, 19.5}}));
    return path;
}

// A circular arrow turning clockwise, its head at the top right.
QPainterPath clockwiseArrow()
{
    QPainterPath path;
    const QRectF ring(4.5, 4.5, 15.0, 15.0);
    // Qt counts arc angles counterclockwise from three o'clock. Starting at 60 and sweeping 300
    // ends at three o'clock, which leaves the upper right open for the arrow head.
    path.arcMoveTo(ring, 60.0);
    path.arcTo(ring, 60.0, 300.0);
    path.addPath(polyline({{18.5, 3.5}, {17.3, 7.9}, {12.9, 6.8}}));
    return path;
}

// Builds the shape anew on each call. `p` refers to the stroked part, so assigning to it replaces
// what was there: a case may assign first and add after, not the other way round.
GlyphShape shapeOf(IconGlyph glyph)
{
    GlyphShape s;
    QPainterPath& p = s.stroked;
    // There is no default case: a value without a case of its own would give an empty shape and
    // draw nothing.
    switch (glyph) {
    case IconGlyph::search:
        p.addEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        p.addPath(polyline({{15.4, 15.4}, {20.0, 20.0}}));
        break;
    case IconGlyph::close:
        p.addPath(polyline({{6.5, 6.5}, {17.5, 17.5}}));
        p.addPath(polyline({{17.5, 6.5}, {6.5, 17.5}}));
        break;
    case IconGlyph::chevronLeft:
        p = polyline({{14.5, 5.5}, {8.0, 12.0}, {14.5, 18.5}});
        break;
    case IconGlyph::chevronRight:
        p = polyline({{9.5, 5.5}, {16.0, 12.0}, {9.5, 18.5}});
        break;
    case IconGlyph::chevronDown:
        p = polyline({{5.5, 9.0}, {12.0, 15.5}, {18.5, 9.0}});
        break;
    case IconGlyph::chevronUp:
        p = polyline({{5.5, 15.0}, {12.0, 8.5}, {18.5, 15.0}});
        break;
    case IconGlyph::firstPage:
        p = polyline({{16.5, 5.5}, {10.0, 12.0}, {16.5, 18.5}});
        p.addPath(polyline({{6.5, 5.5}, {6.5, 18.5}}));
        break;
    case IconGlyph::lastPage:
        p = polyline({{7.5, 5.5}, {14.0, 12.0}, {7.5, 18.5}});
        p.addPath(polyline({{17.5, 5.5}, {17.5, 18.5}}));
        break;
    case IconGlyph::inbox:
        p = polyline({{3.0, 13.0}, {5.5, 5.0}, {18.5, 5.0}, {21.0, 13.0}, {21.0, 19.0}, {3.0, 19.0}});
        // closeSubpath closes the subpath drawn last, so it must follow the outline directly.
        // After the inner line is added, it would close that one instead.
        p.closeSubpath();
        p.addPath(
            polyline({{3.0, 13.0}, {8.0, 13.0}, {9.5, 15.5}, {14.5, 15.5}, {16.0, 13.0}, {21.0, 13.0}}));
        break;
    case IconGlyph::warning:
        p = polyline({{12.0, 3.5}, {21.5, 20.0}, {2.5, 20.0}});
        p.closeSubpath();
        p.addPath(polyline({{12.0, 9.5}, {12.0, 13.8}}));
        s.filled = dot({12.0, 17.0}, 1.25);
        break;
    case IconGlyph::help:
        p.addEllipse(QPointF(12.0, 12.0), 9.0, 9.0);
        // moveTo starts a new subpath, so no line joins the circle to the question mark.
        p.moveTo(9.3, 9.4);
        p.cubicTo(9.6, 7.8, 10.7, 7.0, 12.1, 7.0);
        p.cubicTo(13.7, 7.0, 14.9, 8.1, 14.9, 9.5);
        p.cubicTo(14.9, 11.4, 12.0, 11.7, 12.0, 13.6);
        s.filled = dot({12.0, 16.9}, 1.2);
        break;
    case IconGlyph::info:
        p.addEllipse(QPointF(12.0, 12.0), 9.0, 9.0);
        p.addPath(polyline({{12.0, 11.0}, {12.0, 16.5}}));
        s.filled = dot({12.0, 7.7}, 1.2);
        break;
    case IconGlyph::calendar:
        p.addRoundedRect(QRectF(3.5, 5.0, 17.0, 15.5), 2.0, 2.0);
        p.addPath(polyline({{3.5, 10.0}, {20.5, 10.0}}));
        p.addPath(polyline({{8.0, 3.0}, {8.0, 7.0}}));
        p.addPath(polyline({{16.0, 3.0}, {16.0, 7.0}}));
        break;
    case IconGlyph::image:
        p.addRoundedRect(QRectF(3.5, 4.5, 17.0, 15.0), 2.0, 2.0);
        p.addPath(polyline({{4.0, 18.0}, {9.5, 12.5}, {13.5, 16.5}, {16.0, 14.0}, {20.0, 18.0}}));
        s.filled = dot({9.0, 9.3}, 1.6);
        break;
    case IconGlyph::check:
        p = polyline({{5.0, 12.5}, {10.0, 17.5}, {19.0, 7.0}});
        break;
    case IconGlyph::add:
        p.addPath(polyline({{12.0, 5.0}, {12.0, 19.0}}));
        p.addPath(polyline({{5.0, 12.0}, {19.0, 12.0}}));
        break;
    case IconGlyph::dashboard:
        p.addRoundedRect(QRectF(3.5, 3.5, 7.0, 17.0), 1.5, 1.5);
        p.addRoundedRect(QRectF(13.5, 3.5, 7.0, 7.0), 1.5, 1.5);
        p.addRoundedRect(QRectF(13.5, 13.5, 7.0, 7.0), 1.5, 1.5);
        break;
    case IconGlyph::pointOfSale:
        p.addRoundedRect(QRectF(6.0, 3.0, 12.0, 6.0), 1.5, 1.5);
        p.addPath(polyline({{12.0, 9.0}, {12.0, 11.0}}));
        p.addRoundedRect(QRectF(3.5, 11.0, 17.0, 9.5), 2.0, 2.0);
        s.filled = dot({8.0, 15.75}, 1.1);
        s.filled.addPath(dot({12.0, 15.75}, 1.1));
        s.filled.addPath(dot({16.0, 15.75}, 1.1));
        break;
    case IconGlyph::table:
        p.addPath(polyline({{2.5, 6.5}, {21.5, 6.5}}));
        p.addPath(polyline({{5.0, 6.5}, {6.5, 10.0}, {17.5, 10.0}, {19.0, 6.5}}));
        p.addPath(polyline({{12.0, 10.0}, {12.0, 20.5}}));
        p.addPath(polyline({{7.0, 20.5}, {17.0, 20.5}}));
        break;
    case IconGlyph::receipt:
        p = polyline({{6.0, 21.0}, {6.0, 3.0}, {18.0, 3.0}, {18.0, 21.0}, {16.0, 19.5}, {14.0, 21.0},
            {12.0, 19.5}, {10.0, 21.0}, {8.0, 19.5}});
        p.closeSubpath();
        p.addPath(polyline({{9.0, 8.0}, {15.0, 8.0}}));
        p.addPath(polyline({{9.0, 12.0}, {15.0, 12.0}}));
        p.addPath(polyline({{9.0, 16.0}, {13.0, 16.0}}));
        break;
    case IconGlyph::package:
        p = polyline({{12.0, 3.0}, {20.5, 7.5}, {20.5, 16.5}, {12.0, 21.0}, {3.5, 16.5}, {3.5, 7.5}});
        p.closeSubpath();
        p.addPath(polyline({{3.5, 7.5}, {12.0, 12.0}, {20.5, 7.5}}));
        p.addPath(polyline({{12.0, 12.0}, {12.0, 21.0}}));
        break;
    case IconGlyph::warehouse:
        p = polyline({{3.0, 9.5}, {12.0, 4.0}, {21.0, 9.5}});
        p.addPath(polyline({{4.5, 8.8}, {4.5, 20.5}, {19.5, 20.5}, {19.5, 8.8}}));
        // The door reaches from 13 down to 20.5 and so stands on the floor line of the walls.
        p.addRect(QRectF(8.5, 13.0, 7.0, 7.5));
        p.addPath(polyline({{8.5, 16.75}, {15.5, 16.75}}));
        break;
    case IconGlyph::people:
        // The person in front is complete; of the one behind only the head and the right shoulder
        // are drawn, so the two figures do not cross.
        p = personShape({9.0, 8.0}, 3.2, 6.0, 13.8, 20.0);
        p.addEllipse(QPointF(16.5, 7.2), 2.6, 2.6);
        p.moveTo(17.2, 13.2);
        p.cubicTo(19.6, 13.6, 21.0, 15.6, 21.0, 19.0);
        break;
    case IconGlyph::truck:
        p.addRoundedRect(QRectF(2.5, 5.5, 11.5, 10.0), 1.0, 1.0);
        p.addPath(polyline({{14.0, 9.0}, {18.0, 9.0}, {21.5, 12.5}, {21.5, 15.5}, {14.0, 15.5}}));
        p.addEllipse(QPointF(7.0, 18.0), 2.0, 2.0);
        p.addEllipse(QPointF(17.5, 18.0), 2.0, 2.0);
        break;
    case IconGlyph::shoppingBag:
        p = polyline({{5.0, 8.0}, {19.0, 8.0}, {20.0, 20.5}, {4.0, 20.5}});
        p.closeSubpath();
        p.moveTo(8.5, 10.5);
        p.lineTo(8.5, 7.0);
        p.cubicTo(8.5, 4.8, 10.1, 3.5, 12.0, 3.5);
        p.cubicTo(13.9, 3.5, 15.5, 4.8, 15.5, 7.0);
        p.lineTo(15.5, 10.5);
        break;
    case IconGlyph::wallet:
        p.addRoundedRect(QRectF(3.0, 6.5, 18.0, 13.0), 2.5, 2.5);
        p.addPath(polyline({{6.0, 6.5}, {15.5, 3.5}, {16.5, 6.5}}));
        p.addRoundedRect(QRectF(14.5, 10.5, 6.5, 5.0), 1.5, 1.5);
        s.filled = dot({17.3, 13.0}, 1.0);
        break;
    case IconGlyph::clock:
        p.addEllipse(QPointF(12.0, 12.0), 9.0, 9.0);
        p.addPath(polyline({{12.0, 7.0}, {12.0, 12.0}, {15.5, 14.0}}));
        break;
    case IconGlyph::barChart:
        p.addPath(polyline({{3.5, 20.5}, {20.5, 20.5}}));
        p.addPath(polyline({{7.0, 17.0}, {7.0, 12.0}}));
        p.addPath(polyline({{12.0, 17.0}, {12.0, 5.0}}));
        p.addPath(polyline({{17.0, 17.0}, {17.0, 9.0}}));
        break;
    case IconGlyph::clipboard:
        p.addRoundedRect(QRectF(5.0, 4.5, 14.0, 17.0), 2.0, 2.0);
        p.addRoundedRect(QRectF(9.0, 2.5, 6.0, 4.0), 1.0, 1.0);
        p.addPath(polyline({{8.5, 11.0}, {15.5, 11.0}}));
        p.addPath(polyline({{8.5, 15.0}, {13.5, 15.0}}));
        break;
    case IconGlyph::badge:
        p.addRoundedRect(QRectF(2.5, 5.0, 19.0, 14.0), 2.0, 2.0);
        p.addPath(personShape({8.5, 10.0}, 2.0, 3.2, 13.4, 15.8));
        p.addPath(polyline({{14.0, 10.0}, {18.0, 10.0}}));
        p.addPath(polyline({{14.0, 14.0}, {17.0, 14.0}}));
        break;
    case IconGlyph::serviceBell:
        p.moveTo(4.0, 17.0);
        p.cubicTo(4.0, 11.6, 7.6, 8.0, 12.0, 8.0);
        p.cubicTo(16.4, 8.0, 20.0, 11.6, 20.0, 17.0);
        p.addPath(polyline({{2.5, 17.5}, {21.5, 17.5}}));
        p.addPath(polyline({{12.0, 8.0}, {12.0, 6.5}}));
        p.addPath(polyline({{5.0, 20.5}, {19.0, 20.5}}));
        s.filled = dot({12.0, 5.2}, 1.4);
        break;
    case IconGlyph::cloudUpload:
        p.moveTo(7.0, 18.0);
        p.cubicTo(4.2, 18.0, 2.5, 16.0, 2.5, 13.7);
        p.cubicTo(2.5, 11.5, 4.2, 9.7, 6.4, 9.6);
        p.cubicTo(7.2, 6.6, 9.4, 5.0, 12.0, 5.0);
        p.cubicTo(15.3, 5.0, 17.8, 7.4, 18.0, 10.3);
        p.cubicTo(20.0, 10.6, 21.5, 12.2, 21.5, 14.2);
        p.cubicTo(21.5, 16.4, 19.8, 18.0, 17.5, 18.0);
        p.addPath(polyline({{12.0, 20.0}, {12.0, 11.5}}));
        p.addPath(polyline({{9.0, 14.5}, {12.0, 11.5}, {15.0, 14.5}}));
        break;
    case IconGlyph::settings:
        p = gearShape();
        break;
    case IconGlyph::storefront:
        p = polyline({{3.5, 9.5}, {5.0, 4.0}, {19.0, 4.0}, {20.5, 9.5}});
        p.closeSubpath();
        p.addPath(polyline({{5.0, 9.5}, {5.0, 20.0}, {19.0, 20.0}, {19.0, 9.5}}));
        p.addPath(polyline({{10.0, 20.0}, {10.0, 14.5}, {14.0, 14.5}, {14.0, 20.0}}));
        break;
    case IconGlyph::sidebarCollapse:
        p = sidebarFrame();
        p.addPath(polyline({{15.5, 9.0}, {12.8, 12.0}, {15.5, 15.0}}));
        break;
    case IconGlyph::sidebarExpand:
        p = sidebarFrame();
        p.addPath(polyline({{13.0, 9.0}, {15.7, 12.0}, {13.0, 15.0}}));
        break;
    case IconGlyph::person:
        p = personShape({12.0, 8.0}, 3.8, 7.5, 14.0, 20.5);
        break;
    case IconGlyph::logout:
        p = polyline({{10.0, 4.0}, {5.5, 4.0}, {5.5, 20.0}, {10.0, 20.0}});
        p.addPath(polyline({{10.0, 12.0}, {20.0, 12.0}}));
        p.addPath(polyline({{16.5, 8.5}, {20.0, 12.0}, {16.5, 15.5}}));
        break;
    case IconGlyph::backspace:
        p = polyline({{8.5, 5.0}, {20.5, 5.0}, {20.5, 19.0}, {8.5, 19.0}, {2.5, 12.0}});
        p.closeSubpath();
        p.addPath(polyline({{11.5, 9.0}, {17.0, 15.0}}));
        p.addPath(polyline({{17.0, 9.0}, {11.5, 15.0}}));
        break;
    case IconGlyph::barcode:
        // The bars stand at uneven distances (3.5, 2.5, 3.5, 2.5 and 4) to look like a barcode;
        // their lines are all equally wide.
        for (const qreal x : {4.0, 7.5, 10.0, 13.5, 16.0, 20.0}) {
            p.addPath(polyline({{x, 5.0}, {x, 19.0}}));
        }
        break;
    case IconGlyph::bolt:
        p = polyline({{13.5, 2.5}, {5.0, 13.5}, {11.5, 13.5}, {10.5, 21.5}, {19.0, 10.5}, {12.5, 10.5}});
        p.closeSubpath();
        break;
    case IconGlyph::chart:
        p.addPath(polyline({{3.5, 20.5}, {20.5, 20.5}}));
        p.addPath(polyline({{7.0, 17.0}, {7.0, 12.5}}));
        p.addPath(polyline({{12.0, 17.0}, {12.0, 7.5}}));
        p.addPath(polyline({{17.0, 17.0}, {17.0, 4.0}}));
        break;
    case IconGlyph::dialpad:
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Columns fall on 6, 12 and 18, rows on 4, 9.5 and 15. The single dot below the
                // loops sits at 20.5, one more row step of 5.5 down in the middle column.
                s.filled.addPath(dot({6.0 + 6.0 * column, 4.0 + 5.5 * row}, 1.6));
            }
        }
        s.filled.addPath(dot({12.0, 20.5}, 1.6));
        break;
    case IconGlyph::eye:
    case IconGlyph::eyeOff:
        p.moveTo(2.5, 12.0);
        p.cubicTo(5.0, 7.3, 8.3, 5.0, 12.0, 5.0);
        p.cubicTo(15.7, 5.0, 19.0, 7.3, 21.5, 12.0);
        p.cubicTo(19.0, 16.7, 15.7, 19.0, 12.0, 19.0);
        p.cubicTo(8.3, 19.0, 5.0, 16.7, 2.5, 12.0);
        p.closeSubpath();
        p.addEllipse(QPointF(12.0, 12.0), 3.0, 3.0);
        // Both glyphs share the eye; only `eyeOff` gets the slash, added after the outline has
        // been closed.
        if (glyph == IconGlyph::eyeOff) {
            p.addPath(polyline({{4.0, 3.5}, {20.0, 20.5}}));
        }
        break;
    case IconGlyph::lock:
        p.addRoundedRect(QRectF(4.5, 10.5, 15.0, 10.5), 2.0, 2.0);
        p.moveTo(8.0, 10.5);
        p.lineTo(8.0, 7.5);
        p.cubicTo(8.0, 5.2, 9.8, 3.5, 12.0, 3.5);
        p.cubicTo(14.2, 3.5, 16.0, 5.2, 16.0, 7.5);
        p.lineTo(16.0, 10.5);
        s.filled = dot({12.0, 15.7}, 1.5);
        break;
    case IconGlyph::signIn:
        p = polyline({{13.5, 4.0}, {19.0, 4.0}, {19.0, 20.0}, {13.5, 20.0}});
        p.addPath(polyline({{3.5, 12.0}, {14.5, 12.0}}));
        p.addPath(polyline({{10.5, 8.0}, {14.5, 12.0}, {10.5, 16.0}}));
        break;
    case IconGlyph::moreVertical:
        s.filled = dot({12.0, 5.5}, 1.7);
        s.filled.addPath(dot({12.0, 12.0}, 1.7));
        s.filled.addPath(dot({12.0, 18.5}, 1.7));
        break;
    case IconGlyph::edit:
        p = polyline({{4.5, 19.5}, {5.0, 15.5}, {15.5, 5.0}, {19.0, 8.5}, {8.5, 19.0}});
        p.closeSubpath();
        p.addPath(polyline({{13.0, 7.5}, {16.5, 11.0}}));
        break;
    case IconGlyph::key:
        p.addEllipse(QPointF(8.0, 16.0), 4.0, 4.0);
        p.addPath(polyline({{10.9, 13.1}, {20.0, 4.0}}));
        p.addPath(polyline({{17.0, 7.0}, {19.5, 9.5}}));
        p.addPath(polyline({{14.5, 9.5}, {16.5, 11.5}}));
        break;
    case IconGlyph::block:
        p.addEllipse(QPointF(12.0, 12.0), 8.5, 8.5);
        p.addPath(polyline({{6.0, 6.0}, {18.0, 18.0}}));
        break;
    // The transform maps x to 24 - x and leaves y alone: the tip of the arrow head moves from 17.3
    // to 6.7, and the arrow then turns counterclockwise.
    case IconGlyph::restore:
        // The refresh arrow turned the other way: it goes back.
        p = QTransform(-1, 0, 0, 1, kGrid, 0).map(clockwiseArrow());
        break;
    case IconGlyph::refresh:
        p = clockwiseArrow();
        break;
    case IconGlyph::copy:
        p.addRoundedRect(QRectF(8.5, 8.5, 11.5, 11.5), 2.0, 2.0);
        p.addPath(polyline({{15.5, 5.5}, {15.5, 4.0}, {4.0, 4.0}, {4.0, 15.5}, {5.5, 15.5}}));
        break;
    case IconGlyph::history:
        p.addEllipse(QPointF(12.0, 12.0), 8.5, 8.5);
        p.addPath(polyline({{12.0, 7.0}, {12.0, 12.0}, {15.5, 14.5}}));
        break;
    case IconGlyph::filterOff:
        p = polyline({{4.0, 5.0}, {20.0, 5.0}, {14.0, 12.0}, {14.0, 18.5}, {10.0, 20.0}, {10.0, 12.0}});
        p.closeSubpath();
        p.addPath(polyline({{3.5, 3.5}, {20.5, 20.5}}));
        break;
    case IconGlyph::minus:
        // Same bar as the horizontal one of `add`, so a minus and a plus of equal size line up
        // side by side.
        p = polyline({{5.0, 12.0}, {19.0, 12.0}});
        break;
    case IconGlyph::cart:
        p = polyline({{2.5, 4.0}, {5.0, 4.0}, {7.5, 15.0}, {18.0, 15.0}, {20.5, 7.5}, {6.2, 7.5}});
        s.filled.addPath(dot({9.0, 19.0}, 1.6));
        s.filled.addPath(dot({16.5, 19.0}, 1.6));
        break;
    case IconGlyph::trash:
        p = polyline({{4.0, 6.5}, {20.0, 6.5}});
        p.addPath(polyline({{9.5, 6.5}, {9.5, 4.0}, {14.5, 4.0}, {14.5, 6.5}}));
        p.addPath(polyline({{6.0, 6.5}, {7.0, 20.0}, {17.0, 20.0}, {18.0, 6.5}}));
        p.addPath(polyline({{10.0, 10.5}, {10.0, 16.5}}));
        p.addPath(polyline({{14.0, 10.5}, {14.0, 16.5}}));
        break;
    case IconGlyph::tag:
        p = polyline({{3.5, 3.5}, {11.5, 3.5}, {20.5, 12.5}, {12.5, 20.5}, {3.5, 11.5}});
        p.closeSubpath();
        s.filled.addPath(dot({8.0, 8.0}, 1.6));
        break;
    case IconGlyph::tune:
        p = polyline({{4.0, 7.0}, {20.0, 7.0}});
        p.addPath(polyline({{4.0, 17.0}, {20.0, 17.0}}));
        s.filled.addPath(dot({9.0, 7.0}, 2.6));
        s.filled.addPath(dot({15.0, 17.0}, 2.6));
        break;
    case IconGlyph::note:
        p = polyline({{5.0, 3.5}, {14.5, 3.5}, {19.0, 8.0}, {19.0, 20.5}, {5.0, 20.5}});
        p.closeSubpath();
        p.addPath(polyline({{8.5, 11.0}, {15.5, 11.0}}));
        p.addPath(polyline({{8.5, 15.0}, {13.5, 15.0}}));
        break;
    }
    return s;
}

// Lets a QIcon draw a glyph at whatever size is asked for, rather than scaling a stored picture.
// The colour is fixed when the engine is made, so an icon that should follow a change of theme has
// to be made again.
class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(IconGlyph glyph, QColor color, bool mirrored)
        : m_glyph(glyph)
        , m_color(color)
        , m_mirrored(mirrored)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled) {
            // Multiplies the existing alpha instead of setting it, so a colour that is already
            // translucent fades further: 0.5 becomes 0.19.
            color.setAlphaF(color.alphaF() * 0.38f);
        }
        paintGlyph(*painter, rect, m_glyph, color, m_mirrored);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap holds size times scale real pixels, while the ratio set below lets the
        // painter work in the unscaled size. A size of 16 at scale 2 gives 32 by 32 pixels,
        // painted as a 16 by 16 rectangle.
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        // The ratio must be set before the painter opens, as the painter takes its coordinates
        // from it.
        pixmap.setDevicePixelRatio(scale);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The copy carries all three values; the caller owns it.
    QIconEngine* clone() const override { return new GlyphIconEngine(m_glyph, m_color, m_mirrored); }

private:
    IconGlyph m_glyph;
    QColor m_color;
    bool m_mirrored;
};

} // namespace

namespace {

// Paints the paths themselves, centred in `rect` with the given side. The painter's state is saved
// and restored, so callers keep their own pen, brush and transform.
void drawGlyph(
    QPainter& painter, const QRectF& rect, qreal side, IconGlyph glyph, const QColor& color, bool mirrored)
{
    const GlyphShape shape = shapeOf(glyph);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    // The transforms apply to a point from the last one up: the grid's middle (12, 12) moves to
    // the origin, is scaled and perhaps flipped there, and then moves to the centre of the
    // rectangle. Flipping around the origin is what keeps a mirrored glyph in place. With a side
    // of 48 the scale is 2, so a point at x = 20 lands 16 right of the centre, or 16 left of it
    // when mirrored.
    painter.scale(side / kGrid * (mirrored ? -1.0 : 1.0), side / kGrid);
    painter.translate(-kGrid / 2, -kGrid / 2);
    // The pen width is in grid units and passes through the scale above, so it needs no adjusting
    // here.
    QPen pen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape.stroked);
    if (!shape.filled.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(shape.filled);
    }
    painter.restore();
}

// A glyph drawn once into a pixmap and copied from there afterwards: a till repaints the same
// few glyphs over and over, and stroking their paths was most of what its buttons cost to paint.
// The copy is made at the glyph's place within a device pixel, so that it lands on the very
// pixels the paths would have covered. Only plain copies onto a raster device of the GUI thread
// qualify: a transformed, translucent or blended painter, a fractional pixel ratio, a worker's
// image and a vector device (a PDF) get the paths.
bool drawCachedGlyph(
    QPainter& painter, const QRectF& rect, qreal side, IconGlyph glyph, const QColor& color, bool mirrored)
{
    const QPaintEngine* engine = painter.paintEngine();
    // Null when there is no application object or it is not a GUI one; pixmaps are not used then.
    const QGuiApplication* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The null check of the engine must stay in front of the call on it. Returning false has drawn
    // nothing yet, so paintGlyph can safely draw the paths instead.
    if (!engine || engine->type() != QPaintEngine::Raster || !painter.device()
        || painter.worldTransform().type() > QTransform::TxTranslate || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || !gui
        || QThread::currentThread() != gui->thread()) {
        return false;
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    // At a fractional ratio the copy would not land on whole device pixels.
    if (ratio != std::floor(ratio)) {
        return false;
    }
    // The stroke's round caps and the antialiasing reach past the glyph's square.
    const qreal margin = side / kGrid * kStroke + 2.0;
    // Top left corner of the pixmap in device pixels, split below into a whole pixel and the rest.
    // With a side of 24, a centre at 50.25 and a ratio of 2, the corner is (50.25 - 16) * 2 =
    // 68.5, so the copy goes to pixel 68 and the glyph is drawn 0.5 further inside it.
    const QPointF corner
        = painter.worldTransform().map(rect.center() - QPointF(side / 2 + margin, side / 2 + margin)) * ratio;
    // Rounds down rather than towards zero, so the rest stays between 0 and 1 for negative
    // positions too.
    const QPoint whole(qFloor(corner.x()), qFloor(corner.y()));
    const QPointF within = corner - QPointF(whole);
    // The extra pixel makes room for that shift of less than one pixel: 32 * 2 + 1 = 65 in the
    // example.
    const int extent = qCeil((side + 2 * margin) * ratio) + 1;
    // Whatever changes the pixels belongs in the key; a new drawing option left out of it would
    // bring back a pixmap drawn with another value. The 17 digits tell apart doubles that differ
    // only slightly. The pixmap's extent follows from side and ratio and needs no entry.
    const QString key = u"zavod-glyph:%1:%2:%3:%4:%5:%6:%7"_s.arg(static_cast<int>(glyph))
                            .arg(color.rgba64(), 0, 16)
                            .arg(mirrored ? 1 : 0)
                            .arg(side, 0, 'g', 17)
                            .arg(ratio, 0, 'g', 17)
                            .arg(within.x(), 0, 'g', 17)
                            .arg(within.y(), 0, 'g', 17);
    QPixmap drawn;
    // QPixmapCache may drop entries when it is full, so a miss is normal at any time and just
    // draws the glyph again.
    if (!QPixmapCache::find(key, &drawn)) {
        drawn = QPixmap(extent, extent);
        drawn.fill(Qt::transparent);
        QPainter into(&drawn);
        // The shift is in device pixels, so it has to come before the scale; after it, the ratio
        // would multiply it.
        into.translate(within);
        into.scale(ratio, ratio);
        drawGlyph(into, QRectF(margin, margin, side, side), side, glyph, color, mirrored);
        // Painting has to end before the pixmap is shared with the cache and copied below.
        into.end();
        QPixmapCache::insert(key, drawn);
    }
    painter.save();
    // `whole` already contains the painter's translation and the pixel ratio. Dropping the
    // transform and scaling by 1 / ratio makes one unit one device pixel, so the pixmap is copied
    // without any resampling.
    painter.resetTransform();
    painter.scale(1 / ratio, 1 / ratio);
    painter.drawPixmap(whole, drawn);
    painter.restore();
    return true;
}

} // namespace

void paintGlyph(QPainter& painter, const QRectF& rect, IconGlyph glyph, const QColor& color, bool mirrored)
{
    // The glyph stays square: in a rectangle of 40 by 24 it is drawn at 24, in the middle.
    const qreal side = qMin(rect.width(), rect.height());
    // An empty or inverted rectangle draws nothing.
    if (side <= 0) {
        return;
    }
    if (!drawCachedGlyph(painter, rect, side, glyph, color, mirrored)) {
        drawGlyph(painter, rect, side, glyph, color, mirrored);
    }
}

QIcon glyphIcon(IconGlyph glyph, const QColor& color, bool mirrored)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(glyph, color, mirrored));
}

} // namespace zavod
