#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh program folder for one test: GARNER_HOME points at a temporary folder for the
// life of the object and is restored afterwards. What keeps files open in it (the browser
// profile) is released before the folder is removed, so nothing is left behind.
class TTempHome
{
public:
    TTempHome();
    ~TTempHome();
    TTempHome(const TTempHome &) = delete;
    TTempHome &operator=(const TTempHome &) = delete;

    QString Path() const { return FDir.path(); }
    QString File(const QString &name) const { return FDir.filePath(name); }
    void Write(const QString &name, const QByteArray &bytes) const;
    QByteArray Read(const QString &name) const;

private:
    QTemporaryDir FDir;
    QByteArray FPrevious;
    bool FHadPrevious;
};

// The path of a file under tests/fixtures.
QString FixturePath(const QString &name);
