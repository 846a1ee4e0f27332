#pragma once

#include <QString>
#include <QStringView>

// A cut-mode field's value expression as the cut dialog writes it:
// "{#start#}" + start text + "{#@#}{#end#}" + end text + "{#@#}". Every part is taken at the
// first occurrence of its marker; a missing marker leaves the whole remaining text, so an
// expression without markers is both the start and the end text.
struct TCutBounds
{
    QString StartText;
    QString EndText;
};

TCutBounds ReadCutBounds(QStringView expression);
