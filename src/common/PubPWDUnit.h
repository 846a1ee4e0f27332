#pragma once

#include <QString>

// Masks a rule's login password so that the rule store does not hold it in plain sight.
// This is obfuscation, not encryption: anyone with Garner (or this file) gets the
// password back. The key is a fixed prefix, the caller's key and a fixed suffix.
class PubPWD
{
public:
    static QString MaskText(const QString &text, const QString &key);
    // The unmasked text with blanks and control characters removed at both ends.
    static QString UnMaskText(const QString &text, const QString &key);
    // What the rule store keeps: the masked text in hexadecimal form.
    static QString SetPWD(const QString &text, const QString &key);
    // The password back from SetPWD's text; throws EConvertError on a text that is not
    // hexadecimal.
    static QString GetPWD(const QString &text, const QString &key);
    // Whether GetPWD gives back what was masked: a text masked with other keys (another
    // installation's) unmasks to control characters where the password or its padding was.
    static bool IsReadablePWD(const QString &text, const QString &key);
    // The digest of SetPWD's text.
    static QString SetPWDEx(const QString &text, const QString &key);

    // The composite key: prefix + key + suffix.
    static QString CompositeKey(const QString &key);
};

// The key the rule editor and the run window pass for a rule's login password.
QString LoginPasswordKey();

// The fixed parts of the composite key. Built-in defaults, each replaceable through an
// environment variable read once (GARNER_PWD_PREFIX, GARNER_PWD_SUFFIX,
// GARNER_LOGIN_PWD_KEY; printable ASCII only, otherwise the default stands). A store
// written with other values does not give back its passwords.
QString PasswordKeyPrefix();
QString PasswordKeySuffix();
