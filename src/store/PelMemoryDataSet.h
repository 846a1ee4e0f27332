#pragma once

#include "MemoryField.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "TextCodec.h"

class QIODevice;
class TByteSource;
class TDataTable;

// The system's own small table: named fields of text values, one current record, a text
// form (CommaText) and a stored form (SaveToFile / LoadFromFile). Every table Garner keeps
// goes through it, and every user walks it as First / while not Eof / Next, which visits
// each record exactly once.
class TPelMemoryDataSet : public QObject
{
    Q_OBJECT

public:
    explicit TPelMemoryDataSet(QObject *owner = nullptr);
    ~TPelMemoryDataSet() override;

    bool NeedProcessBlob = true;
    bool NeedSQLScript = false;
    bool NeedSingleQuotes = false;
    QString TableName;
    QString AliasName;
    QString Hint;
    QString DataString;
    QString About;

    TMFields *Fields() { return &FFields; }
    const TMFields *Fields() const { return &FFields; }
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }

    void Clear();
    void ClearData();
    TMField *FieldByName(const QString &fieldName) const;
    TMField *FindField(const QString &fieldName) const { return FFields.FindField(fieldName); }
    QString V(const QString &fieldName) const;
    void S(const QString &fieldName, const QString &value);

    void Append();
    void Insert();
    void Insert(int pos);
    void Delete();
    void Delete(int pos);
    void First();
    void Last();
    void Next();
    void Prior();
    void Go(int pos);
    int CurRecordPos() const;
    void SetCurRecordPos(int pos) { Go(pos); }
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() <= 0; }
    TMFields *Items(int index);
    TMFields *GetItems(int index) { return Items(index); }
    QString Records(int index, const QString &fieldName) const;
    QString GetRecords(int index, const QString &fieldName) const { return Records(index, fieldName); }

    QString CommaText() const;
    void SetCommaText(const QString &text);
    QString CommaTextEx() const;
    void SetCommaTextEx(const QString &value);

    // The stored form: length, text block, script block, blob records.
    void SaveToFile(const QString &fileName);
    void LoadFromFile(const QString &fileName);
    void SaveToStream(QIODevice &stream);
    void LoadFromStream(QIODevice &stream);
    QByteArray Data();
    void SetData(const QByteArray &bytes);
    QByteArray StoredForm();
    void LoadStoredForm(const QByteArray &bytes, const QString &source);

    // Created on first use.
    QStringList &ScriptLines();
    // The encoding the next stored form is written in: the one last read, else GB18030.
    TTextEncoding StoredEncoding() const { return FStoredEncoding; }
    void SetStoredEncoding(TTextEncoding encoding) { FStoredEncoding = encoding; }

    // The bridge to a dataset of the windowing side (the result table). Not owned; a
    // dataset that is destroyed is forgotten.
    TDataTable *DataSet() const;
    void SetDataSet(TDataTable *dataSet);
    void OpenFields();
    void Open();
    void OpenData();
    void AddCurRow(QIODevice *memoryStream = nullptr);
    void Post();
    void CopyOneRecord(const TPelMemoryDataSet &sourMds);
    void CopyOneRecord(const TDataTable &sourCds);
    void CopyToOneRecord(TDataTable &targetCds) const;

private:
    // Appends the text block to out; spill (when given) takes out's bytes after each piece.
    void AppendTextBlock(QByteArray &out, const std::function<void(QByteArray &)> &spill = {}) const;
    void AppendScriptAndBlobs(QByteArray &out) const;
    void WriteStoredForm(QIODevice &device, const QString &target) const;
    void ApplyTextBlock(TByteSource &source, TTextEncoding encoding);
    void LoadFromDevice(QIODevice &device, const QString &source);
    void ReadScriptAndBlobs(const QByteArray &bytes, const QString &source, qint64 base);
    void AppendRowFromDataSet(const TDataTable &table, int row, bool byName);

    TMFields FFields;
    bool FBof = true;
    bool FEof = true;
    std::unique_ptr<QStringList> FScriptLines;
    TTextEncoding FStoredEncoding = TTextEncoding::Ansi;
    QPointer<TDataTable> FDataSet;
};
