/*
 * Reads, writes and removes resume.txt in a folder as name=value lines for page, address and rows.
 * Reading accepts only a complete, valid set of values. Writing removes line breaks from the
 * address and goes through WriteFileAtomically, so the file only changes once the whole new text
 * is written.
 */
#include "ResumePlace.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

QString PlacePath(const QString &folder)
{
    return QDir(folder).filePath(u"resume.txt"_s);
}

} // namespace

std::optional<TResumePlace> ReadResumePlace(const QString &folder)
{
    QFile file(PlacePath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TResumePlace place;
    bool page = false, rows = false;
    // Lines without '=' and unknown names are skipped, and a repeated name overwrites the earlier
    // value. Trimming drops a trailing '\r', so "page = 3\r" still reads as page 3.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (name == u"page"_s)
            place.Page = value.toInt(&page);
        else if (name == u"rows"_s)
            place.Rows = value.toInt(&rows);
        else if (name == u"address"_s)
            place.Address = value;
    }
    // Every value must parse and be in range: page=0, rows=-1 or an empty address each give no
    // place.
    if (!page || !rows || place.Page < 1 || place.Rows < 0 || place.Address.isEmpty())
        return std::nullopt;
    return place;
}

void WriteResumePlace(const QString &folder, const TResumePlace &place)
{
    QDir().mkpath(folder);
    // An address holds no line break; one that did would only end the value early.
    const QString address = QString(place.Address).remove(u'\r').remove(u'\n');
    const QString text = u"page=%1\naddress=%2\nrows=%3\n"_s.arg(place.Page).arg(address).arg(place.Rows);
    WriteFileAtomically(PlacePath(folder), text.toUtf8());
}

void ForgetResumePlace(const QString &folder)
{
    QFile::remove(PlacePath(folder));
}
