#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Where a run that failed leaves what it saw: <the rule's result folder>/evidence/, one
// piece per failure, named <time>-<reason> with a .png (the browser view) and a .html (the
// page's source). Names sort by time, so the newest pieces are the last ones.
class TEvidenceFolder
{
public:
    static constexpr int Kept = 20;

    explicit TEvidenceFolder(const QString &resultFolder);
    QString Path() const { return FPath; }

    // The path of a new piece without its extension, <time>-<reason>; creates the folder.
    // Two pieces in the same millisecond get distinct names.
    QString NewPiece(const QString &reason, const QDateTime &when) const;
    // Keeps the newest keep pieces (every file of a piece shares its name) and deletes the rest.
    void Prune(int keep = Kept) const;
    // The names of the pieces, oldest first.
    QStringList Pieces() const;

private:
    QString FPath;
};
