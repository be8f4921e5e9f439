#pragma once

#include <QByteArray>
#include <QStringList>

namespace quillamore {

// The methods and signals of org.quillamore.Quillamore in introspection XML, each argument with its
// direction, type and name, and its properties, one line each in the document's order.
QStringList describedInterface(const QByteArray& xml);

} // namespace quillamore
