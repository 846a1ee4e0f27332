#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// An edit with an ellipsis button at its end, as the editor's identifier fields have: the
// button asks for a helper dialog that may replace the text.
class TButtonEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TButtonEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *Edit() const { return FEdit; }
    QToolButton *Button() const { return FButton; }

signals:
    void ButtonClick();

private:
    QLineEdit *FEdit;
    QToolButton *FButton;
};
