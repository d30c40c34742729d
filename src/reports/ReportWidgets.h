#pragma once

#include <QSize>
#include <QString>
#include <QTreeWidgetItem>

class QLineEdit;
class QPushButton;
class QWidget;

// What the report windows share in their look: bold captions, buttons that Enter and Escape leave
// alone, the read-only header fields, the size and place they open at, and rows sorted as texts.

void makeBold(QWidget* widget);

// A button that Enter and Escape never press by themselves.
QPushButton* plainButton(const QString& name, const QString& caption, QWidget* parent);

// A bold, read-only header text without a frame, on the window's background.
QLineEdit* headerField(const QString& name, const QString& text, Qt::Alignment alignment, QWidget* parent);

// Sizes the window (fixed, or only its first size) and centres it on its screen.
void sizeAndCentre(QWidget* window, QSize twips, bool fixed);

// Rows compare as texts in every column, dates and numbers included, letter case aside.
class ReportItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};
