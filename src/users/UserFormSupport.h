#pragma once

#include <QLabel>
#include <QList>

class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPushButton;

// A label that acts as a link: a mouse click, or Space or Enter while it has the focus, emits clicked().
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// Makes the box hide what is typed, one "*" for each character.
void showAsStars(QLineEdit* box);

// One row of a user form: a label "lblLabels_<row>" with its caption and the box of that name.
struct LabelledBox
{
    QString caption;
    QString name;
    bool masked = true; // shows "*" for each character
};

// The rows of labelled boxes of a user form, in tab order; the boxes come back in the same order.
QGridLayout* labelledBoxes(QWidget* form, const QList<LabelledBox>& rows, QList<QLineEdit*>* boxes);

// The "&Ok" (default) and "&Cancel" buttons cmdOk and cmdCancel, in one row.
QHBoxLayout* okCancelButtons(QWidget* form, QPushButton** ok, QPushButton** cancel);
