#pragma once

#include <QString>
#include <stdexcept>

// Every failure raised by the record store. what() carries the message in UTF-8, so callers
// that only know std::exception still show the user's text; Message() gives it back as text.
class TStoreError : public std::runtime_error
{
public:
    explicit TStoreError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// A value read or written at a position outside a field's value list.
class EIndexOutBands : public TStoreError
{
public:
    EIndexOutBands() : TStoreError(QStringLiteral(u"下标值越界，请检查")) {}
};

// A blob operation on a field that is not a blob field.
class ENotBlobError : public TStoreError
{
public:
    ENotBlobError() : TStoreError(QStringLiteral(u"非Bolob数据类型字段,不能进行该操作")) {}
};

// A text setter used on a blob field.
class EBlobError : public TStoreError
{
public:
    EBlobError() : TStoreError(QStringLiteral(u"Bolob数据类型字段,不能进行该操作")) {}
};

// A stored form that ends before the length it announces, or cannot be read at all.
class EReadError : public TStoreError
{
public:
    using TStoreError::TStoreError;
};
