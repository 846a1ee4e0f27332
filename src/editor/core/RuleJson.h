#pragma once

#include "RuleStore.h"

#include <QJsonObject>
#include <QString>
#include <stdexcept>

// A rule in JSON, for scripts: the fifteen fields by their names; URL, KEY, MEMO2 and PAGE
// as objects of their sub-keys with decoded values, as the editor shows them; MEMO as an
// array of objects over the content-field columns.
namespace RuleJson {

// The text a shown password is replaced with.
inline constexpr char16_t HiddenPassword[] = u"******";

class EJsonError : public std::runtime_error
{
public:
    explicit EJsonError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// A text as a JSON string, quotes included.
QString Quoted(const QString &text);
// A JSON array of texts on one line: ["a", "b"].
QString QuotedList(const QStringList &texts);

// Keys in field order, indented by two blanks, ending with a line break.
QString ToJson(const QString &id, const TRuleRecord &rule, bool showPassword);

struct TParsed
{
    QString ID;
    QString AName;
    bool HasAName = false;
    TRuleRecord Rule;
    bool PasswordHidden = false; // Key_LoginPwd was "******": keep the stored one
    bool ProxyPasswordHidden = false; // URL_PROXYPWD was "******": keep the stored one
};

// Reads the JSON of ToJson. Every key must be one ToJson writes (letter case of sub-keys and
// columns aside); MEMO rows get the editor's numbering, a new row id where they have none,
// the defaults of a new row, and the clean-ups of a save.
TParsed FromJson(const QByteArray &json);

} // namespace RuleJson
