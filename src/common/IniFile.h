#pragma once

#include "TextCodec.h"

#include <QString>
#include <QStringList>

// An initialisation file read and written by the rules of the Windows profile-string
// service, which the language file was made with: "[section]" lines, "key=value" lines,
// sections and keys matched without regard to case, the first of two equal keys wins,
// values trimmed of blanks and one pair of enclosing quotes, at most 2,047 characters
// read. A file without a byte-order mark is in the ANSI code page (GB18030) and is
// written back in the encoding it was read in.
//
// Writes change the text in memory; UpdateFile() writes it out (atomically). Nothing is
// written by the destructor, so a failed write is always seen by the caller.
class TIniFile
{
public:
    // Reads FileName when it exists; a missing or unreadable file reads as empty.
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return FFileName; }

    static constexpr qsizetype MaxValueLength = 2047;

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    bool SectionExists(const QString &section) const;
    // The keys of a section in file order (the first of equal keys only).
    QStringList ReadSection(const QString &section) const;
    QStringList ReadSections() const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);

    // Writes the file; throws TFileError when it cannot.
    void UpdateFile();

private:
    // Index of the "[section]" line, or -1.
    qsizetype FindSection(const QString &section) const;
    // One past the last line of the section that starts at sectionLine.
    qsizetype SectionEnd(qsizetype sectionLine) const;
    // Index of the key's line inside the section, or -1.
    qsizetype FindKey(qsizetype sectionLine, const QString &key) const;

    QString FFileName;
    QStringList FLines;
    TTextEncoding FEncoding = TTextEncoding::Ansi;
};
