/*
 * A QLineEdit that reads its text as a date and offers a calendar popup and day stepping. date()
 * parses the text with TextToDate and range-checks it. Every change made by the widget itself goes
 * through setDate, which writes the text with DateToText: calendar picks, Up and Down, and tidy on
 * editingFinished. focusInEvent and mouseReleaseEvent share m_selectOnRelease so that a click that
 * brings in the focus selects the whole text.
 */
#include "editing/DatePicker.h"

#include "store/DateText.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QWidgetAction>

namespace {

// A small page of a calendar: a coloured top strip over a grid of days.
QIcon calendarIcon(const QPalette& palette)
{
    // Drawn at run time from the widget's palette, so the icon follows the current colours.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(palette.color(QPalette::Text));
    painter.setBrush(palette.color(QPalette::Base));
    painter.drawRect(1, 2, 13, 12);
    painter.fillRect(2, 3, 12, 3, palette.color(QPalette::Highlight));
    // Three rows of four 2×1 ticks at x = 3, 6, 9, 12 and y = 7, 9, 11 stand for the days.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            painter.fillRect(3 + column * 3, 7 + row * 2, 2, 1, palette.color(QPalette::Text));
    }
    return QIcon(pixmap);
}

} // namespace

DatePicker::DatePicker(QWidget* parent)
    : QLineEdit(parent)
{
    // Room for the longest date, 12/31/2026, and no more than a date's characters.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]{0,10}")), this));
    setPlaceholderText(QStringLiteral("M/D/YYYY"));
    // The returned action is kept so that setDisplayOnly can hide the button later.
    m_calendarButton = addAction(calendarIcon(palette()), QLineEdit::TrailingPosition);
    m_calendarButton->setText(tr("Choose a date"));
    m_calendarButton->setToolTip(tr("Choose a date (Alt+Down)"));
    connect(m_calendarButton, &QAction::triggered, this, &DatePicker::showCalendar);
    // Leaving the box or pressing Enter rewrites a valid date in its stored form.
    connect(this, &QLineEdit::editingFinished, this, &DatePicker::tidy);
}

QDate DatePicker::date() const
{
    const QDate date = TextToDate(text());
    // A parsed date outside the range is treated like unparsable text, so callers test only
    // isValid().
    return date.isValid() && date >= minimumDate() && date <= maximumDate() ? date : QDate();
}

void DatePicker::setDate(QDate date)
{
    // An invalid date empties the box rather than writing placeholder text.
    setText(date.isValid() ? DateToText(date) : QString());
}

void DatePicker::setDisplayOnly(bool displayOnly)
{
    QLineEdit::setReadOnly(displayOnly);
    m_calendarButton->setVisible(!displayOnly);
}

void DatePicker::showCalendar()
{
    // Keyboard shortcuts reach this slot too, so read-only is checked here as well as by hiding
    // the button.
    if (isReadOnly())
        return;
    // A fresh menu is made on each opening; WA_DeleteOnClose frees it together with its calendar
    // when it closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* calendar = new QCalendarWidget(menu);
    calendar->setAccessibleName(tr("Calendar"));
    calendar->setDateRange(minimumDate(), maximumDate());
    // With no valid date typed, the calendar opens on today.
    calendar->setSelectedDate(date().isValid() ? date() : QDate::currentDate());
    calendar->setGridVisible(true);
    auto* holder = new QWidgetAction(menu);
    holder->setDefaultWidget(calendar);
    menu->addAction(holder);
    // activated (Enter or double-click) and clicked both write the date and close the popup.
    connect(calendar, &QCalendarWidget::activated, this, [this, menu](QDate picked) {
        setDate(picked);
        menu->close();
    });
    connect(calendar, &QCalendarWidget::clicked, this, [this, menu](QDate picked) {
        setDate(picked);
        menu->close();
    });
    menu->popup(mapToGlobal(rect().bottomLeft()));
    calendar->setFocus(Qt::PopupFocusReason);
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    // Alt+Down opens even with other modifiers held as well; F4 opens only when pressed alone.
    const bool opens = (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))
        || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier);
    if (opens) {
        showCalendar();
        return;
    }
    // Plain Up and Down are always consumed, so the base class never handles them. Up adds a day:
    // 12/31/2026 becomes 1/1/2027. A step past the range leaves the date as it is.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        && event->modifiers() == Qt::NoModifier) {
        const QDate current = date();
        if (!isReadOnly() && current.isValid()) {
            const QDate next = current.addDays(event->key() == Qt::Key_Up ? 1 : -1);
            if (next >= minimumDate() && next <= maximumDate())
                setDate(next);
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// A click that brings the focus into the box selects the date, so that typing replaces it whole (as
// after the Tab key); a second click places the cursor, and a drag selects as usual. The focus comes
// before the press that brought it.
void DatePicker::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_selectOnRelease = event->reason() == Qt::MouseFocusReason;
}

void DatePicker::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A drag that already selected text keeps its selection.
    if (m_selectOnRelease && !hasSelectedText())
        selectAll();
    m_selectOnRelease = false;
}

void DatePicker::tidy()
{
    const QDate current = date();
    // "06/01/2026" is rewritten as "6/1/2026"; text that is not a date is left as typed.
    if (current.isValid() && text() != DateToText(current))
        setDate(current);
}
