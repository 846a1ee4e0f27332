#pragma once

#include <QString>
#include <QStringView>

// Decodes the character reference of HTML that starts at text[at] (an "&" there) onto out
// and returns its length; 0 when none starts there (out is then unchanged). Numeric ones
// ("&#39;", "&#x27;") and every named one ("&eacute;", "&hellip;") count, each only when it
// ends with ";". A number that names no character gives U+FFFD and one from 128 to 159 the
// character windows-1252 has there, as a browser reads them; a non-breaking space gives a
// plain blank, as the cleaning does with "&nbsp;".
qsizetype DecodeReferenceAt(QStringView text, qsizetype at, QString &out);
