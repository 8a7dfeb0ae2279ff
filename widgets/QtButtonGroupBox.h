#pragma once
// A titled box that arranges the controls added to it in strips: with
// horizontal orientation the strips are columns filled row by row (one strip
// stacks the controls in one column), with vertical orientation they are rows
// filled column by column (one strip places them side by side in one row).
// Buttons added with addButton get consecutive ids in a QButtonGroup, not
// exclusive unless asked; clicked(id) reports which one the user clicked.
#include <QGroupBox>

class QAbstractButton;
class QButtonGroup;
class QGridLayout;

class QtButtonGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    QtButtonGroupBox(int strips, Qt::Orientation orientation, const QString& title, QWidget* parent);

    // Places w in the next cell.
    void add(QWidget* w);
    // Places b in the next cell and gives it the next id (0, 1, ...).
    int addButton(QAbstractButton* b);
    void setExclusive(bool exclusive);

    QGridLayout* grid;
    QButtonGroup* buttons;

signals:
    void clicked(int id);

private:
    int strips;
    Qt::Orientation orientation;
    int cells = 0;
};
