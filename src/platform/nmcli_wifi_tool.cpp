#include "platform/nmcli_wifi_tool.h"

#include <QStandardPaths>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

QString nmcliActiveSsidLines(const QString& terseOutput)
{
    QString out;
    const QStringList lines = terseOutput.split(u'\n');
    for (const QString& line : lines) {
        // The first unescaped ":" ends the ACTIVE field.
        QStringList fields{QString()};
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (c == u'\\' && i + 1 < line.size()) {
                fields.back().append(line[++i]);
            } else if (c == u':') {
                fields.append(QString());
            } else {
                fields.back().append(c);
            }
        }
        if (fields.size() == 2 && fields[0] == u"yes"_s) {
            out += u"SSID : "_s + fields[1] + u'\n';
        }
    }
    return out;
}

NmcliWifiTool::NmcliWifiTool(WifiToolLimits limits, QString program)
    : m_limits(limits)
    , m_program(std::move(program))
{
}

std::optional<QString> NmcliWifiTool::run()
{
    const QString program = m_program.isEmpty() ? QStandardPaths::findExecutable(u"nmcli"_s) : m_program;
    if (program.isEmpty()) {
        return std::nullopt;
    }
    // Without a rescan the answer is the list NetworkManager already has, at once.
    const std::optional<QString> output = runWifiCommand(program,
        {u"--terse"_s, u"--fields"_s, u"ACTIVE,SSID"_s, u"device"_s, u"wifi"_s, u"list"_s, u"--rescan"_s,
            u"no"_s},
        m_limits);
    if (!output) {
        return std::nullopt;
    }
    return nmcliActiveSsidLines(*output);
}

} // namespace zavod
