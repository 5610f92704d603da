/*
 * Builds the single notifier on first use and returns it afterwards.
 */
#include "core/money_format_notifier.h"

namespace zavod {

MoneyFormatNotifier& MoneyFormatNotifier::instance()
{
    static MoneyFormatNotifier notifier;
    return notifier;
}

} // namespace zavod
