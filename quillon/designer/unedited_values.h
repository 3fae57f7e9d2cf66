// The designer reads a template's lengths into its own units and snaps
// section heights to its grid, so what it writes back differs from the file
// even where the user changed nothing. This puts the file's own values back
// wherever the user left them alone.
#pragma once

#include <QDomElement>

namespace quillon {

// `original`: a part as read from the file; `loaded`: the designer's
// document of it right after loading; `edited`: its document now, changed
// in place. An attribute of `edited` that still equals the one in `loaded`
// takes the file's value again. Elements are matched by their item name or
// section type, otherwise by their place among elements of the same tag.
void KeepUneditedValues(const QDomElement& original, const QDomElement& loaded,
                        QDomElement& edited);

}  // namespace quillon
