#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>

class QObject;

// A window's table of texts looked up by key: its messages, registered under short keys,
// and the captions of its components, registered as WindowName.ComponentName so that a
// language file can replace them. Keys ignore case and the first registration of a key
// stands. Line breaks are stored as "#*#" so every text fits on one line of the file.
class TeLanguage
{
public:
    // selfObject is not used; windows pass themselves.
    explicit TeLanguage(QObject *selfObject = nullptr);

    static constexpr char16_t LineMarker[] = u"#*#";

    void AddConst(const QString &key, const QString &text);
    // Registers text under winName + "." + conName unless it is blank; the text is kept
    // untrimmed.
    void AddOneCon(const QString &winName, const QString &conName, const QString &text);

    // The text of key, or the empty text; with needRep every "#*#" becomes a carriage return.
    QString GetConst(const QString &key, bool needRep = true) const;
    // The text of key used as a Format pattern for args. A pattern that does not fit its
    // arguments throws (the callers pass matching arguments).
    QString GetConst(const QString &key, const QVariantList &args, bool needRep = true) const;

    // Test mode only: writes every key=text (markers kept) into section secName of
    // fileName, then the converted copy "_" + name beside it, in the traditional characters.
    void SaveToFile(const QString &fileName, const QString &secName, bool isLangeTest) const;
    // Replaces the text of every registered key with its value in section secName of
    // fileName; a key missing there gets the empty text.
    void LoadFromFile(const QString &fileName, const QString &secName);

    // The registered keys in key order (sorted, ignoring case), spelt as first registered.
    QStringList Keys() const;
    bool HasKey(const QString &key) const;

private:
    struct TCaseInsensitiveLess
    {
        bool operator()(const QString &a, const QString &b) const
        {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };

    std::map<QString, qsizetype, TCaseInsensitiveLess> FKeySL; // key -> index into FTextSL
    QStringList FTextSL;
};

// The name of the converted copy of a language file: "_" + its name, in the same folder.
QString ConvertedCopyPath(const QString &fileName);
