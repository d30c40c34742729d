/*
 * Widget helpers shared by the report forms: a bold font, buttons that are never default,
 * read-only header fields, sizing in twips with centring, and a tree item that sorts each column
 * as case-insensitive text.
 */
#include "reports/ReportWidgets.h"

#include "common/FormSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

void makeBold(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

QPushButton* plainButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Neither autoDefault nor default, so Enter in the days box does not press Run.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLineEdit* headerField(const QString& name, const QString& text, Qt::Alignment alignment, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(alignment);
    // The cursor is set to 0, so a text longer than the field shows its start.
    field->setCursorPosition(0);
    field->setBackgroundRole(QPalette::Window);
    QPalette palette = field->palette();
    // The Base colour is set to the Window colour, so the field blends into the form.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field->setPalette(palette);
    makeBold(field);
    return field;
}

void sizeAndCentre(QWidget* window, QSize twips, bool fixed)
{
    const QSize pixels(TwipsToPixels(twips.width(), window), TwipsToPixels(twips.height(), window));
    if (fixed)
        window->setFixedSize(pixels);
    else
        window->resize(pixels);
    // With no screen, the window is sized but not moved.
    if (const QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - QPoint(pixels.width() / 2, pixels.height() / 2));
}

bool ReportItem::operator<(const QTreeWidgetItem& other) const
{
    // With no tree widget, column 0 is compared. Numbers compare as text, so "10" sorts before
    // "9".
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return QString::compare(text(column), other.text(column), Qt::CaseInsensitive) < 0;
}
