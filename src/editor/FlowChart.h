#pragma once

#include <QStringList>
#include <QWidget>

// The editor's step chart: five boxes joined by arrows. Each box carries a number (its
// page); clicking a box selects it, and the editor shows that page.
class TFlowChart : public QWidget
{
    Q_OBJECT
public:
    explicit TFlowChart(QWidget *parent = nullptr);

    void SetBoxes(const QStringList &captions);
    int BoxCount() const { return int(FCaptions.size()); }
    QString BoxCaption(int index) const { return FCaptions.value(index); }
    int Selected() const { return FSelected; }
    void Select(int index);
    QRect BoxRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The number the selected box carries.
    void BoxSelected(int number);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QStringList FCaptions;
    int FSelected = -1;
};
