#pragma once

#include <QDate>
#include <QLineEdit>

class QAction;

// A date box that takes a whole date typed as month/day/year ("06/01/2026" or "6/1/2026") and offers
// a calendar to pick one from (its button, Alt+Down or F4). Up and Down step a day.
//
// Only digits and "/" can be typed. Text that is not a date is not taken: date() is then invalid and
// the form refuses it. Leaving the box writes a date the way it is stored (6/1/2026).
class DatePicker : public QLineEdit
{
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    // The date typed or picked; invalid while the text is not a date of the allowed range.
    QDate date() const;
    void setDate(QDate date);

    // Shows the date only: nothing can be typed or picked.
    void setDisplayOnly(bool displayOnly);

    // Every date that date text can hold: a four-digit year from 1.
    static QDate minimumDate() { return QDate(1, 1, 1); }
    static QDate maximumDate() { return QDate(9999, 12, 31); }

public slots:
    void showCalendar();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void tidy();

    QAction* m_calendarButton = nullptr;
    bool m_selectOnRelease = false;
};
