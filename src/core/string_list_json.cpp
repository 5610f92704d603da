/*
 * Converts string lists to and from JSON array text. Decoding is lenient: input that is not a JSON
 * array gives an empty list, while encoding writes every element as a JSON string.
 */
#include "core/string_list_json.h"

#include <nlohmann/json.hpp>

#include <string>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::json;

namespace {

QString elementText(const Json& element)
{
    if (element.is_string()) {
        return QString::fromStdString(element.get_ref<const std::string&>());
    }
    // Other values keep their JSON text: true becomes "true", and a nested array stays in
    // brackets.
    std::string text = element.dump();
    // A whole number written as a real ("2.0") reads as the number itself.
    if (element.is_number_float() && text.size() > 2 && text.ends_with(".0")) {
        text.resize(text.size() - 2);
    }
    return QString::fromStdString(text);
}

} // namespace

QStringList decodeStringList(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) {
        return {};
    }
    return decodeStringList(value.toString());
}

QStringList decodeStringList(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    // With exceptions off, malformed text yields a discarded value, which fails the array check
    // below.
    const Json decoded = Json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!decoded.is_array()) {
        return {};
    }
    QStringList out;
    for (const Json& element : decoded) {
        // Nulls are skipped, so ["a", null, 2.0] gives "a" and "2".
        if (!element.is_null()) {
            out << elementText(element);
        }
    }
    return out;
}

QString encodeStringList(const QStringList& values)
{
    Json array = Json::array();
    for (const QString& value : values) {
        array.push_back(value.toStdString());
    }
    return QString::fromStdString(array.dump());
}

} // namespace zavod
