/*
 * Stores each registered text in FTextSL and maps its key, compared without regard to case, to
 * that text's index in FKeySL. AddConst turns line breaks into markers and registers the text, and
 * GetConst turns the markers back into carriage returns. LoadFromFile overwrites the texts in
 * place through the map, so the indices stay valid. SaveToFile writes the texts into a language
 * file and then a traditional-character copy of that file beside it.
 */
#include "LangUnit.h"

#include "DelphiFormat.h"
#include "IniFile.h"
#include "PubStringUnit.h"
#include "SafeFile.h"
#include "Simple_TraditionalFontUnit.h"
#include "TextCodec.h"

#include <QFileInfo>
#include <QDir>

TeLanguage::TeLanguage(QObject *)
{
}

void TeLanguage::AddConst(const QString &key, const QString &text)
{
    QString stored = text;
    const QString marker = QString::fromUtf16(LineMarker);
    // CR LF is replaced before a lone CR or LF so that it becomes one marker: "a\r\nb" is stored
    // with one marker between a and b, not two.
    stored.replace(QStringLiteral("\r\n"), marker);
    stored.replace(u'\r', marker);
    stored.replace(u'\n', marker);
    FTextSL.append(stored);
    // The later text stays in FTextSL unreferenced: the first registration stands.
    FKeySL.try_emplace(key, FTextSL.size() - 1);
}

void TeLanguage::AddOneCon(const QString &winName, const QString &conName, const QString &text)
{
    // A caption made only of blanks registers nothing, so GetConst returns the empty text for it.
    if (DelphiTrim(text).isEmpty())
        return;
    AddConst(winName + u'.' + conName, text);
}

QString TeLanguage::GetConst(const QString &key, bool needRep) const
{
    const auto found = FKeySL.find(key);
    if (found == FKeySL.end())
        return {};
    QString text = FTextSL.value(found->second);
    if (needRep)
        text.replace(QString::fromUtf16(LineMarker), QStringLiteral("\r"));
    return text;
}

QString TeLanguage::GetConst(const QString &key, const QVariantList &args, bool needRep) const
{
    // Formatting runs on the text with its markers, and the markers are replaced afterwards, so a
    // marker inside an argument also becomes a carriage return.
    QString text = DelphiFormat(GetConst(key, false), args);
    if (needRep)
        text.replace(QString::fromUtf16(LineMarker), QStringLiteral("\r"));
    return text;
}

void TeLanguage::SaveToFile(const QString &fileName, const QString &secName, bool isLangeTest) const
{
    if (!isLangeTest)
        return;
    TIniFile ini(fileName);
    // Keys are written in the map's order, which is sorted without regard to case.
    for (const auto &[key, index] : FKeySL)
        ini.WriteString(secName, key, FTextSL.value(index));
    ini.UpdateFile();

    // The copy is what a translator starts from: the whole language file, traditional.
    const QString text = DelphiTrim(DecodeText(ReadWholeFile(fileName)).Text);
    WriteFileAtomically(ConvertedCopyPath(fileName), ToAnsi(SimpleToTraditional(text)));
}

void TeLanguage::LoadFromFile(const QString &fileName, const QString &secName)
{
    const TIniFile ini(fileName);
    // Only registered keys are read, so entries in the file that were never registered are
    // ignored.
    for (const auto &[key, index] : FKeySL)
        FTextSL[index] = ini.ReadString(secName, key, QString());
}

QStringList TeLanguage::Keys() const
{
    QStringList keys;
    keys.reserve(qsizetype(FKeySL.size()));
    for (const auto &entry : FKeySL)
        keys.append(entry.first);
    return keys;
}

bool TeLanguage::HasKey(const QString &key) const
{
    return FKeySL.find(key) != FKeySL.end();
}

QString ConvertedCopyPath(const QString &fileName)
{
    const QFileInfo info(fileName);
    // Example: /x/zh.ini gives /x/_zh.ini.
    return info.dir().filePath(u'_' + info.fileName());
}
