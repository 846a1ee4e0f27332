#include "DatabaseLogins.h"

#include "DatabaseAddress.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "PubPWDUnit.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString Section = u"passwords"_s;

QString LoginsFile()
{
    return ProgramFile(u"DatabaseLogins.ini"_s);
}

// The ini file's keys end at "=" and its sections at "]": the address goes in percent-encoded.
QString KeyOf(const TDatabaseAddress &address)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(address.Login()));
}

} // namespace

QString StoredDatabasePassword(const TDatabaseAddress &address)
{
    const QString masked = TIniFile(LoginsFile()).ReadString(Section, KeyOf(address), QString());
    if (masked.isEmpty())
        return QString();
    try {
        return QString::fromUtf8(QByteArray::fromHex(PubPWD::GetPWD(masked, LoginPasswordKey()).toLatin1()));
    } catch (const std::exception &) {
        // A damaged entry is no password: the server then says that the login was refused.
        return QString();
    }
}

void StoreDatabasePassword(const TDatabaseAddress &address, const QString &password)
{
    TIniFile file(LoginsFile());
    if (password.isEmpty())
        file.DeleteKey(Section, KeyOf(address));
    else
        // Masking keeps 8 bits a character and trims control characters at both ends: the
        // password goes through it as the hexadecimal digits of its UTF-8 bytes.
        file.WriteString(Section, KeyOf(address), PubPWD::SetPWD(QString::fromLatin1(password.toUtf8().toHex()), LoginPasswordKey()));
    file.UpdateFile();
}
