/*
 * Turns one shift's figures into the bytes of a printed receipt. Coroutines fetch the stored
 * settings and the current time, then hand plain values to static functions that build a list of
 * text lines. The build step draws that list into a single picture and wraps it in printer
 * commands. Payment methods pass through an ordering step and a labelling step, which share one
 * list of known names.
 */
#include "shifts/shift_report.h"

#include "core/clock.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "printing/escpos_generator.h"
#include "printing/printer_service.h"
#include "printing/raster_receipt.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr double kVarianceScale = 1.3;
constexpr double kTitleScale = 2.0;
// The order here is the order in which payments print. A name in this list is also looked up as
// the translation key "shifts.report.<name>", so a new entry needs that key.
const std::array<QString, 4> kKnownMethods{u"cash"_s, u"card"_s, u"credit"_s, u"other"_s};

LabelRasterLine centred(const QString& text, bool bold = false, double scale = 1.0)
{
    return {text, bold, scale, RasterTextAlign::center, std::nullopt, false};
}

LabelRasterLine heading(const QString& key)
{
    return {trKey(key), true, 1.0, RasterTextAlign::start, std::nullopt, false};
}

LabelRasterLine startText(const QString& text)
{
    return {text, false, 1.0, RasterTextAlign::start, std::nullopt, false};
}

// The label is given as a translation key, but the value must be finished text: it is printed as
// passed.
LabelRasterLine row(const QString& key, const QString& value, bool bold = false, double scale = 1.0)
{
    return {trKey(key), bold, scale, RasterTextAlign::start, value, false};
}

} // namespace

ShiftReport::ShiftReport(PrinterService& printer, SettingsRepository settings)
    : m_printer(printer)
    , m_settings(settings)
{
}

ReportPaper ShiftReport::paperSizeOf(const QString& stored)
{
    return stored.trimmed() == u"58"_s ? ReportPaper::mm58 : ReportPaper::mm80;
}

QCoro::Task<ReportPaper> ShiftReport::paperSize() const
{
    co_return paperSizeOf(co_await m_settings.getOr(u"paper_width"_s, u"80"_s));
}

QCoro::Task<QList<LabelRasterLine>> ShiftReport::lines(ShiftReportInput input) const
{
    const QString storeName = co_await m_settings.getOr(u"store_name"_s, kDefaultStoreName);
    const bool rightToLeft = AppTranslations::instance().currentLanguage() == u"ar"_s;
    // The time is taken once and passed in, so that linesOf depends on no clock and can be called
    // with a fixed time.
    co_return linesOf(storeName, input, Clock::current().now(), rightToLeft);
}

QList<LabelRasterLine> ShiftReport::linesOf(
    const QString& storeName, const ShiftReportInput& input, const QDateTime& printedAt, bool rightToLeft)
{
    const Shift& shift = input.shift;
    const ShiftSummary& summary = input.summary;
    // `money` formats a plain value; `amount` takes text that is already formatted, which is why
    // the deductions and the signed variance go through it directly.
    const auto amount = [rightToLeft](const QString& text) { return rightToLeft ? ltrIsolate(text) : text; };
    const auto money = [&amount](qint64 value) { return amount(formatMoney(value)); };
    // The repository hands out shift times in UTC, so they are turned into local time before they
    // are printed.
    const auto time = [](const QDateTime& at) { return formatDateTime(at.toLocalTime()); };

    QList<LabelRasterLine> out;
    out << centred(storeName, true, kTitleScale);
    out << centred(trKey(input.isFinal ? u"shifts.report.zTitle"_s : u"shifts.report.xTitle"_s), true);
    out << LabelRasterLine::rule();
    // The first eight characters identify the shift on paper; a shorter id prints whole.
    out << row(u"shifts.report.shift"_s, shift.id.left(8));
    out << row(u"shifts.report.cashier"_s, input.cashierName);
    out << row(u"shifts.report.opened"_s, time(shift.openedAt));
    if (input.isFinal && shift.closedAt) {
        out << row(u"shifts.report.closed"_s, time(*shift.closedAt));
    }
    out << row(u"shifts.report.printed"_s, time(printedAt));
    out << LabelRasterLine::rule();

    out << heading(u"shifts.report.salesSummary"_s);
    out << row(u"shifts.report.transactions"_s, QString::number(summary.salesCount));
    out << row(u"shifts.report.grossSales"_s, money(summary.salesTotal));
    out << row(u"shifts.report.returns"_s, amount(formatDeduction(summary.returnsTotal)));
    out << row(u"shifts.report.expenses"_s, amount(formatDeduction(summary.expensesTotal)));
    out << LabelRasterLine::rule();
    out << row(u"shifts.report.net"_s, money(summary.net()), true);
    out << LabelRasterLine::rule();

    out << heading(u"shifts.report.paymentsByMethod"_s);
    const QList<std::pair<QString, qint64>> payments = orderedPayments(summary);
    if (payments.isEmpty()) {
        out << startText(trKey(u"shifts.report.noPayments"_s));
    }
    for (const auto& [method, paid] : payments) {
        // Built by hand instead of through row(), which would translate the finished label a
        // second time as if it were a key.
        out << LabelRasterLine{methodLabel(method), false, 1.0, RasterTextAlign::start, money(paid), false};
    }
    out << LabelRasterLine::rule();

    out << heading(u"shifts.report.cashDrawer"_s);
    out << row(u"shifts.report.openingFloat"_s, money(summary.openingCash));
    // This row and the float need not add up to the expected cash, which is also reduced by cash
    // refunds and cash expenses. With a float of 10000, cash payments of 5000 and cash refunds of
    // 1000, the next row shows 14000.
    out << row(u"shifts.report.cashPayments"_s, money(summary.paymentsOf(u"cash"_s)));
    out << row(u"shifts.report.expectedCash"_s, money(summary.expectedCash));
    if (input.isFinal && shift.closingCash) {
        // Figures stored at closing come first; the fallbacks serve a shift record that lacks
        // them. Expected 15000 and counted 14800 give -200, a short drawer.
        const qint64 expected = shift.expectedCash.value_or(summary.expectedCash);
        const qint64 difference = shift.cashDifference.value_or(*shift.closingCash - expected);
        out << row(u"shifts.report.countedCash"_s, money(*shift.closingCash));
        out << LabelRasterLine::rule();
        // The plus is joined to the digits before the text is isolated, so both stay together in a
        // right-to-left report.
        out << row(u"shifts.report.variance"_s,
            amount((difference > 0 ? u"+"_s : QString()) + formatMoney(difference)), true, kVarianceScale);
        const QString status = difference == 0 ? u"shifts.report.drawerBalanced"_s
            : difference < 0                   ? u"shifts.report.drawerShort"_s
                                               : u"shifts.report.drawerOver"_s;
        out << centred(trKey(status));
        // Notes made only of blanks trim to nothing and print neither the rule nor the line.
        const QString notes = shift.closingNotes.value_or(QString()).trimmed();
        if (!notes.isEmpty()) {
            out << LabelRasterLine::rule();
            out << startText(trKey(u"shifts.report.notes"_s) + u": "_s + notes);
        }
    }
    out << centred(u" "_s);
    out << centred(trKey(input.isFinal ? u"shifts.report.endOfShift"_s : u"shifts.report.notFinal"_s));
    return out;
}

QCoro::Task<QByteArray> ShiftReport::build(ShiftReportInput input) const
{
    const ReportPaper paper = co_await paperSize();
    // `input` is moved from here, so nothing below may read it.
    const QList<LabelRasterLine> reportLines = co_await lines(std::move(input));
    const EscPosCapabilityProfile profile = co_await m_printer.loadCapabilityProfile();
    const bool rightToLeft = AppTranslations::instance().currentLanguage() == u"ar"_s;

    // The generator takes the width in millimetres and the picture takes it in dots; both must
    // come from the same `paper` value.
    EscPosGenerator generator(profile, paper == ReportPaper::mm58 ? 58 : 80);
    generator.reset();
    appendRasterPicture(generator, rasterizeTextLines(reportLines, dotsOf(paper), rightToLeft));
    generator.feed(2);
    if (m_printer.config().autoCut) {
        generator.cut();
    }
    co_return generator.bytes();
}

QList<std::pair<QString, qint64>> ShiftReport::orderedPayments(const ShiftSummary& summary)
{
    QList<std::pair<QString, qint64>> ordered;
    // The outer loop runs over the known names, so they set the order: other, voucher, cash comes
    // out as cash, other, voucher.
    for (const QString& method : kKnownMethods) {
        for (const auto& payment : summary.paymentsByMethod) {
            if (payment.first == method) {
                ordered.append(payment);
            }
        }
    }
    for (const auto& payment : summary.paymentsByMethod) {
        // Without this second pass a payment under an unlisted method would be missing from the
        // report.
        if (std::find(kKnownMethods.begin(), kKnownMethods.end(), payment.first) == kKnownMethods.end()) {
            ordered.append(payment);
        }
    }
    return ordered;
}

QString ShiftReport::methodLabel(const QString& method)
{
    // "cash" becomes the key "shifts.report.cash", while an unlisted "voucher" prints as it is.
    if (std::find(kKnownMethods.begin(), kKnownMethods.end(), method) == kKnownMethods.end()) {
        return method;
    }
    return trKey(u"shifts.report."_s + method);
}

} // namespace zavod
