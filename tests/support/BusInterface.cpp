/*
 * Turns introspection XML into lines of text in a single pass over its tokens. One flag limits the
 * output to the wanted interface, and the latest method or signal is remembered so that the
 * arguments after it can be labelled with it.
 */
#include "support/BusInterface.h"

#include <QXmlStreamReader>

namespace quillamore {

QStringList describedInterface(const QByteArray& xml) {
    QStringList lines;
    QXmlStreamReader reader(xml);
    bool inside = false;
    QString member;
    // atEnd() is also true after a parse error, so malformed XML yields the lines gathered up to
    // that point.
    while (!reader.atEnd()) {
        reader.readNext();
        const auto attribute = [&](const char* name) {
            return reader.attributes().value(QLatin1String(name)).toString();
        };
        if (reader.isStartElement() && reader.name() == QLatin1String("interface"))
            inside = attribute("name") == QStringLiteral("org.quillamore.Quillamore");
        else if (reader.isEndElement() && reader.name() == QLatin1String("interface"))
            inside = false;
        if (!inside || !reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("method") || reader.name() == QLatin1String("signal")) {
            member = reader.name().toString() + QLatin1Char(' ') + attribute("name");
            lines.append(member);
        } else if (reader.name() == QLatin1String("arg")) {
            // A method argument without a direction is written as "in": type s and name id under
            // method Save give "method Save in s id".
            lines.append(
                QStringLiteral("%1 %2 %3 %4")
                    .arg(member,
                         attribute("direction").isEmpty() ? QStringLiteral("in") : attribute("direction"),
                         attribute("type"), attribute("name")));
        } else if (reader.name() == QLatin1String("property")) {
            lines.append(QStringLiteral("property %1 %2 %3")
                             .arg(attribute("name"), attribute("type"), attribute("access")));
        }
    }
    return lines;
}

} // namespace quillamore
