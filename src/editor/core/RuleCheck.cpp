/*
 * Checks the rule library's two files and single rules, collecting each problem as readable text
 * instead of raising. CheckRuleFiles runs the tree check and then the store check, each under its
 * own catch. The store check parses the text block itself to find each line's byte offset. It then
 * walks the table record by record, checking IDs, the content-field list, element selectors
 * through the optional judge, the login password, and the flag and limit sub-keys. RuleRunProblems
 * stands apart: it looks at one rule as the editor holds it and names what would keep a run from
 * collecting anything.
 */
#include "RuleCheck.h"

#include "CommaList.h"
#include "ElementRules.h"
#include "FieldRules.h"
#include "PubPWDUnit.h"
#include "RuleContent.h"
#include "RunLimit.h"
#include "RuleStore.h"
#include "RuleTree.h"
#include "SafeFile.h"
#include "StoreError.h"
#include "TalPubFuncUnit.h"
#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

void CheckTree(const QString &path, QStringList &problems)
{
    const QString name = QFileInfo(path).fileName();
    // Each problem reads as the file name, then the item when its number is positive, then the
    // byte when the offset is not negative, e.g. "name: item 3, byte 40: message".
    for (const ERuleTreeError &problem : TRuleTree::CheckBytes(ReadWholeFile(path))) {
        QString place = name;
        if (problem.Item() > 0)
            place += u": item %1"_s.arg(problem.Item());
        if (problem.ByteOffset() >= 0)
            place += u", byte %1"_s.arg(problem.ByteOffset());
        problems.append(place % u": " % problem.Message());
    }
}

void CheckFlags(const QString &list, const QStringList &names, const QString &place, QStringList &problems)
{
    for (const QString &name : names) {
        const QString value = TSubKeyList::Read(list, name);
        // The comparison is exact and untrimmed, so any value other than "0" or "1" is reported,
        // quoted as read.
        if (value != u"0"_s && value != u"1"_s)
            problems.append(place % u": %1 is \"%2\", not 1 or 0"_s.arg(name, value));
    }
}

TRecordElements RecordElementsOf(const QString &memo2)
{
    // Record spanning is on only when MEMO_RECORDSPAN trims to exactly "1".
    return TRecordElements{TPub::UnEncodeReturnKey(TSubKeyList::Read(memo2, u"MEMO_RECORDSEL"_s)),
                           TrimText(TSubKeyList::Read(memo2, u"MEMO_RECORDSPAN"_s)) == u"1"_s};
}

void CheckStore(const QString &path, QStringList &problems, const TElementJudge &judge)
{
    const QString name = QFileInfo(path).fileName();
    const QByteArray bytes = ReadWholeFile(path);
    // The first four bytes are the little-endian length of the text block. Checking them before
    // LoadFromFile lets the report point at byte 0 instead of giving the loader's message.
    if (bytes.size() < 4) {
        problems.append(u"%1: byte 0: the file is shorter than its length field"_s.arg(name));
        return;
    }
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData());
    // Widening to qint64 keeps length + 4 from wrapping when the length is near 2^32.
    if (qint64(length) + 4 > bytes.size()) {
        problems.append(u"%1: byte 0: the text block is said to hold %2 bytes, the file has %3 after the length"_s
                            .arg(name).arg(length).arg(bytes.size() - 4));
        return;
    }
    TPelMemoryDataSet table;
    try {
        table.LoadFromFile(path);
    } catch (const TStoreError &e) {
        problems.append(u"%1: %2"_s.arg(name, e.Message()));
        return;
    }

    const TDecodedText decoded = DecodeText(bytes.mid(4, length));
    const QStringList lines = SplitLines(decoded.Text);
    const qsizetype markSize = EncodeText(QString(), decoded.Encoding).size();
    QList<qsizetype> offsets;
    qsizetype offset = 4 + markSize;
    for (const QString &line : lines) {
        offsets.append(offset);
        offset += EncodeText(line + u"\r\n"_s, decoded.Encoding).size() - markSize;
    }
    auto place = [&](int line) {
        // Lines are shown 1-based, and a line past the decoded text gets byte -1 from value().
        return u"%1: line %2, byte %3"_s.arg(name).arg(line + 1).arg(offsets.value(line, -1));
    };
    if (lines.isEmpty()) {
        problems.append(u"%1: byte 4: the text block has no header line"_s.arg(name));
        return;
    }

    QStringList header;
    for (int i = 0; i < table.Fields()->Count(); ++i)
        header.append(table.Fields()->GetField(i)->FieldName);
    for (const QString &field : header)
        if (!TRuleStore::FieldNames.contains(TrimText(field), Qt::CaseInsensitive))
            problems.append(place(0) % u": 不存在的字段名[%1]"_s.arg(field));
    // Each store field the table lacks is reported once, against the header line, not per record.
    for (const QString &field : TRuleStore::FieldNames)
        if (!table.FindField(field))
            problems.append(place(0) % u": the field %1 is missing"_s.arg(field));

    QSet<QString> ids;
    for (int r = 0; r < table.RecordCount(); ++r) {
        const int line = r + 1;
        const qsizetype items = line < lines.size() ? ReadCommaList(lines.at(line)).size() : 0;
        // Only surplus values are reported; a line with fewer values than fields passes.
        if (items > header.size())
            problems.append(place(line) % u": %1 values for %2 fields"_s.arg(items).arg(header.size()));
        table.Go(r);
        const QString id = table.V(u"ID"_s);
        if (id.isEmpty())
            problems.append(place(line) % u": the record has no ID"_s);
        else if (ids.contains(id.toUpper()))
            problems.append(place(line) % u": the ID %1 is used by an earlier record, which hides this one"_s.arg(id));
        // Empty IDs are inserted as well, but they never match, because the empty branch is tested
        // first.
        ids.insert(id.toUpper());
        try {
            // Only the exception matters here: FixedColumns raises for a MEMO column that is not a
            // content-field column.
            RuleContent::FixedColumns(table.V(u"MEMO"_s));
        } catch (const TStoreError &e) {
            problems.append(place(line) % u": MEMO: "_s % e.Message());
        }
        // A MEMO that fails to parse gives no element problems, because ElementRuleProblems
        // returns nothing for an unreadable list.
        for (const QString &problem : ElementRuleProblems(table.V(u"MEMO"_s), RecordElementsOf(table.V(u"MEMO2"_s)), judge))
            problems.append(place(line) % u": "_s % problem);
        const QString key = table.V(u"KEY"_s);
        const QString password = TSubKeyList::Read(key, u"Key_LoginPwd"_s);
        // A blank password is skipped. Otherwise it must unmask with LoginPasswordKey, and any
        // std::exception from that is reported.
        if (!TrimText(password).isEmpty()) {
            try {
                PubPWD::GetPWD(password, LoginPasswordKey());
            } catch (const std::exception &e) {
                problems.append(place(line) % u": Key_LoginPwd: "_s % QString::fromUtf8(e.what()));
            }
        }
        // Flags and limits are checked only when their field exists, so a missing field is
        // reported once in the header check above and not again per record.
        if (table.FindField(u"KEY"_s))
            CheckFlags(key, {u"KEY_LOGIN"_s, u"KEY_NEEDKEY"_s}, place(line), problems);
        if (table.FindField(u"PAGE"_s)) {
            CheckFlags(table.V(u"PAGE"_s), {u"PAGE_NEEDGOPAGE"_s}, place(line), problems);
            for (const QString &limit : {u"PAGE_MAXPAGES"_s, u"PAGE_MAXRECORDS"_s}) {
                const QString value = TSubKeyList::Read(table.V(u"PAGE"_s), limit);
                // ReadRunLimit alone decides validity; the message only words the rejection.
                if (!ReadRunLimit(value).Valid)
                    problems.append(place(line) % u": %1 is \"%2\", not a positive whole number"_s.arg(limit, value));
            }
        }
        if (table.FindField(u"MEMO2"_s)) {
            const QString value = TSubKeyList::Read(table.V(u"MEMO2"_s), u"MEMO_WAITFORMAX"_s);
            if (!ReadRunLimit(value).Valid)
                problems.append(place(line) % u": MEMO_WAITFORMAX is \"%1\", not a positive whole number"_s.arg(value));
        }
    }
}

} // namespace

QStringList ElementRuleProblems(const QString &memo, const TRecordElements &records, const TElementJudge &judge)
{
    TPelMemoryDataSet fields;
    try {
        fields.SetCommaText(memo);
    } catch (const TStoreError &) {
        // A list that cannot be read is reported as such by the check of the store.
        return {};
    }
    const TFieldRules rules = ReadFieldRules(fields, records);
    // A rule that is not an element rule has nothing to check here.
    if (!rules.ElementRule)
        return {};
    QStringList problems = rules.ElementErrors;
    // Settings errors are returned without trying the selectors, and without a judge the selectors
    // are never tried.
    if (!problems.isEmpty() || !judge)
        return problems;
    const TElementAnswer answer = ReadElementAnswer(judge(ElementQueryJson(rules)), rules);
    if (!answer.Error.isEmpty())
        problems.append(answer.Error);
    else if (!answer.Read)
        problems.append(u"浏览器没有回答，未能检查选择器"_s);
    return problems;
}

bool IsElementRule(const TRuleRecord &rule)
{
    TPelMemoryDataSet fields;
    try {
        fields.SetCommaText(rule.Memo);
    } catch (const TStoreError &) {
        return false;
    }
    return ReadFieldRules(fields, TRecordElements{rule.MemoRecordSel, rule.MemoRecordSpan}).ElementRule;
}

bool StoreHasElementRule(const QString &storePath)
{
    try {
        // Because the exists check and the whole scan sit inside the try, any std::exception from
        // the load or from a record's parse ends the scan with false, even when a later record is
        // an element rule.
        if (!QFile::exists(storePath))
            return false;
        TPelMemoryDataSet table;
        table.LoadFromFile(storePath);
        for (int r = 0; r < table.RecordCount(); ++r) {
            table.Go(r);
            TPelMemoryDataSet fields;
            fields.SetCommaText(table.V(u"MEMO"_s));
            if (ReadFieldRules(fields, RecordElementsOf(table.V(u"MEMO2"_s))).ElementRule)
                return true;
        }
    } catch (const std::exception &) {
        // The check itself reports a store it cannot read.
    }
    return false;
}

QStringList CheckRuleFiles(const QString &treePath, const QString &storePath, const TElementJudge &judge)
{
    QStringList problems;
    // Each file has its own try, so an exception while checking the tree still lets the store be
    // checked.
    try {
        if (QFile::exists(treePath))
            CheckTree(treePath, problems);
    } catch (const std::exception &e) {
        problems.append(QString::fromUtf8(e.what()));
    }
    try {
        if (QFile::exists(storePath))
            CheckStore(storePath, problems, judge);
    } catch (const std::exception &e) {
        problems.append(QString::fromUtf8(e.what()));
    }
    return problems;
}

QStringList RuleRunProblems(const TRuleRecord &rule)
{
    QStringList problems;
    if (TrimText(rule.UrlUrl).isEmpty())
        problems.append(u"没有起始网址"_s);
    const QStringList columns = RuleContent::ColumnNames();
    // indexOf gives -1 for an absent column name, and row.value(-1) is then empty.
    const qsizetype number = columns.indexOf(u"NO"_s);
    const qsizetype name = columns.indexOf(u"NAME"_s);
    const qsizetype value = columns.indexOf(u"VALUE"_s);
    // A row the user added has its number; the editor's empty starting row has nothing.
    bool hasField = false;
    QStringList emptyRows;
    try {
        int place = 0;
        // place counts rows from 1, as the user sees them.
        for (const QStringList &row : RuleContent::Rows(rule.Memo)) {
            ++place;
            const bool named = !TrimText(row.value(name)).isEmpty();
            const bool cut = !TrimText(row.value(value)).isEmpty();
            hasField = hasField || named || cut;
            // A row added and never filled collects an empty column in every record.
            if (!named && !cut && !row.value(number).isEmpty())
                emptyRows.append(QString::number(place));
        }
    } catch (const TStoreError &) {
        // A list that cannot be read is the rules check's to report; it holds no usable field.
    }
    // Empty rows are named only when some field exists. Example: rows 2 and 4 empty give "第2、4行…".
    // A rule with no field gets only the no-field message.
    if (!hasField)
        problems.append(u"没有采集内容字段"_s);
    else if (!emptyRows.isEmpty())
        problems.append(u"第%1行字段是空的（没有名称，也没有截取设置）"_s.arg(emptyRows.join(u"、"_s)));
    return problems;
}
