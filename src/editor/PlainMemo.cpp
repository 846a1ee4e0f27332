/*
 * Reads an edit's raw document text and turns its paragraph separators into CR LF.
 */
#include "PlainMemo.h"

#include <QPlainTextEdit>
#include <QTextDocument>

using namespace Qt::StringLiterals;

QString MemoText(const QPlainTextEdit *memo)
{
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u"\r\n"_s);
    return text;
}
