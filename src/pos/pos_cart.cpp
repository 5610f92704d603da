/*
 * Builds cart lines from products and applies the cashier's changes to them. Every change first
 * finds out who owns the line: with an order loaded, additions and line edits go to the café
 * session, which writes them to the order, and otherwise the cart in the shared sale state is
 * replaced with an edited copy. The rules for lines, merging and discounts live in the cart
 * functions, which take the current list and return the new value. Nothing is cached here, so
 * totals and counts are read from that shared state on each call.
 */
#include "pos/pos_cart.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/notify.h"
#include "core/translations.h"
#include "pos/cart_product.h"
#include "pos/pos_cafe_session.h"
#include "pos/pos_sale_state.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QDebug>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString posTitle()
{
    return trKey(u"pos.notify.posTitle"_s);
}

CartProduct cartProductOf(const Product& product)
{
    CartProduct out;
    out.id = product.id;
    out.name = product.name;
    out.barcode = product.barcode;
    out.salePrice = product.salePrice;
    out.costPrice = product.costPrice;
    out.unit = product.unit;
    out.hasVariants = product.hasVariants;
    out.expiryDate = product.expiryDate;
    // Expiry is fixed at the moment of conversion, by the application's clock.
    out.expired = product.isExpiredOn(Clock::current().now());
    return out;
}

std::optional<CartVariant> cartVariantOf(const std::optional<ProductVariant>& variant)
{
    if (!variant) {
        return std::nullopt;
    }
    return CartVariant{variant->id, variant->productId, variant->name, variant->barcode, variant->salePrice,
        variant->costPrice, variant->isActive};
}

} // namespace

PosCart::PosCart(PosSaleState& sale, PosCafeSession& cafe)
    : m_sale(sale)
    , m_cafe(cafe)
{
}

// A line is built completely before anything is touched, so a refused product leaves both cart and
// order unchanged.
void PosCart::addProduct(const Product& product, double qty, const std::optional<ProductVariant>& variant,
    const QList<LineAddon>& addons)
{
    CartLine line;
    try {
        line = cart::buildLine(cartProductOf(product), qty, cartVariantOf(variant), addons);
    } catch (const AppException& refused) {
        notifyError(posTitle(), refused.message());
        return;
    }
    addToCart(product, line);
}

void PosCart::addProductQty1(const Product& product)
{
    addProduct(product, 1);
}

void PosCart::addToCart(const Product& product, const CartLine& line)
{
    // The write to the order runs detached: this call returns before the line is stored, and the
    // local merge and expiry warning below are skipped.
    if (m_sale.currentOrder.value()) {
        runDetached(u"PosController.addToOrder"_s, m_cafe.addToOrder(product, line));
        return;
    }
    const CartAddition added = cart::addToCart(m_sale.cart.value(), line);
    m_sale.cart = added.lines;
    // Warns once per product in the cart: adding a second unit of an expired product stays silent
    // while its first line is there.
    if (added.firstLineOfProduct && product.isExpiredOn(Clock::current().now())) {
        warnIfExpired(product);
    }
}

void PosCart::warnIfExpired(const Product& product)
{
    notifyWarning(trKey(u"pos.notify.expiredTitle"_s), cart::expiredProductMessage(cartProductOf(product)));
}

CartTotals PosCart::totals() const
{
    return m_sale.totals();
}

// Guards the local edits from changing an order's line only on screen. The step methods have
// already offered the line to the session, so the warning marks a line that slipped past it.
std::optional<CartLine> PosCart::localLineAt(qsizetype index, const char* operation) const
{
    const QList<CartLine>& lines = m_sale.cart.value();
    if (index < 0 || index >= lines.size()) {
        return std::nullopt;
    }
    if (m_sale.orderItemIdOf(lines.at(index))) {
        qWarning("PosController.%s: a line of a café order changes through the order", operation);
        return std::nullopt;
    }
    return lines.at(index);
}

// The session is asked first; false leaves either a local line or an index outside the cart, and
// localLineAt tells them apart. The other two line controls follow the same pattern.
void PosCart::incrementLine(qsizetype index)
{
    if (m_cafe.queueOrderLineStep(index, PosCafeSession::OrderLineStep::plus)) {
        return;
    }
    if (localLineAt(index, "incrementLine")) {
        m_sale.cart = cart::incrementLine(m_sale.cart.value(), index);
    }
}

void PosCart::decrementLine(qsizetype index)
{
    if (m_cafe.queueOrderLineStep(index, PosCafeSession::OrderLineStep::minus)) {
        return;
    }
    if (localLineAt(index, "decrementLine")) {
        m_sale.cart = cart::decrementLine(m_sale.cart.value(), index);
    }
}

void PosCart::removeLine(qsizetype index)
{
    if (m_cafe.queueOrderLineStep(index, PosCafeSession::OrderLineStep::remove)) {
        return;
    }
    if (localLineAt(index, "removeLine")) {
        m_sale.cart = cart::removeLine(m_sale.cart.value(), index);
    }
}

qsizetype PosCart::lineCount() const
{
    return cart::lineCount(m_sale.cart.value());
}

double PosCart::unitCount() const
{
    return cart::unitCount(m_sale.cart.value());
}

// The session takes the notes by reference, so they are still intact to be moved into the local
// edit when it declines the line.
void PosCart::updateLine(
    int index, qint64 discount, std::optional<QString> notes, qint64 unitPrice, double qty)
{
    if (m_cafe.queueOrderLineEdit(index, discount, notes, unitPrice, qty)) {
        return;
    }
    m_sale.cart = cart::updateLine(m_sale.cart.value(), index, discount, std::move(notes), unitPrice, qty);
}

// The permission is checked before the value is looked at, and a missing session service counts as
// a refusal.
void PosCart::applySaleDiscount(SaleDiscountMode mode, double value)
{
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::applyDiscount));
    }
    session->requirePermission(Permission::applyDiscount);
    // The amount is worked out from the cart as it is now and stored only once the calculation has
    // succeeded.
    m_sale.saleDiscount = cart::applySaleDiscount(m_sale.cart.value(), mode, value);
}

} // namespace zavod
