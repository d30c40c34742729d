/*
 * Shows a password's strength as a coloured bar and a word under a line edit. addUnder wraps the
 * box and a new meter in one vertical layout in the box's grid cell and connects the box's text to
 * setPassword. setPassword rates each change and updates the bar, colour, word and accessible
 * description; -1 stands for an empty password.
 */
#include "common/StrengthMeter.h"

#include "common/PasswordStrength.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Red to green, by score.
QColor scoreColour(int score)
{
    static const QColor colours[] = {QColor(0xc0, 0x1c, 0x28), QColor(0xe0, 0x6c, 0x00),
        QColor(0xc8, 0xa0, 0x00), QColor(0x4c, 0x9a, 0x2a), QColor(0x26, 0x7a, 0x1e)};
    // qBound keeps every score inside the table: the -1 of an empty password takes the first
    // colour, though its bar is empty.
    return colours[qBound(0, score, kStrongestScore)];
}

// The grid holding widget directly, looked for from layout down.
QGridLayout* gridHolding(QLayout* layout, QWidget* widget)
{
    // Items that are widgets or spacers have a null sub-layout, which ends the search down that
    // branch.
    if (!layout)
        return nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout); grid && grid->indexOf(widget) >= 0)
        return grid;
    for (int i = 0; i < layout->count(); ++i) {
        if (QGridLayout* found = gridHolding(layout->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

} // namespace

StrengthMeter* StrengthMeter::addUnder(QLineEdit* box)
{
    QWidget* form = box->parentWidget();
    QGridLayout* grid = form ? gridHolding(form->layout(), box) : nullptr;
    // The box must sit in a grid within its parent's layout; otherwise no meter is made and null
    // is returned.
    if (!grid)
        return nullptr;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(box), &row, &column, &rowSpan, &columnSpan);
    // takeAt removes only the layout item; deleting that item leaves the box alive, and the box
    // goes into the new cell at the same row, column and spans.
    delete grid->takeAt(grid->indexOf(box));
    auto* meter = new StrengthMeter(form);
    auto* cell = new QVBoxLayout;
    cell->setSpacing(2);
    cell->addWidget(box);
    cell->addWidget(meter);
    grid->addLayout(cell, row, column, rowSpan, columnSpan);
    // The row's caption stays level with the box, not with the box and meter together.
    for (int c = 0; c < grid->columnCount(); ++c) {
        // The other widgets of the row are top-aligned and made as tall as the box, so they stay
        // level with it instead of centring on the taller cell.
        QLayoutItem* item = c == column ? nullptr : grid->itemAtPosition(row, c);
        if (!item || !item->widget())
            continue;
        item->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        item->widget()->setMinimumHeight(box->sizeHint().height());
    }
    grid->invalidate();
    connect(box, &QLineEdit::textChanged, meter, &StrengthMeter::setPassword);
    // Rates the current text at once; textChanged fires only on later edits.
    meter->setPassword(box->text());
    return meter;
}

StrengthMeter::StrengthMeter(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StrengthMeter"));
    setAccessibleName(tr("Password strength"));

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("StrengthBar"));
    m_bar->setAccessibleName(tr("Password strength"));
    // A range of 0 to 5 with a value of score + 1: an empty password shows an empty bar, and score
    // 4 shows a full one.
    m_bar->setRange(0, kStrongestScore + 1);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(m_bar->fontMetrics().height() / 2 + 2);
    m_bar->setFocusPolicy(Qt::NoFocus);

    m_word = new QLabel(this);
    m_word->setObjectName(QStringLiteral("StrengthWord"));
    m_word->setAccessibleName(tr("Password strength"));
    // Room for the longest word, so the bar does not jump as the word changes.
    m_word->setMinimumWidth(m_word->fontMetrics().horizontalAdvance(StrengthWord(kStrongestScore)) + 4);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_word);
    setFocusPolicy(Qt::NoFocus);
}

QString StrengthMeter::word() const
{
    return m_word->text();
}

void StrengthMeter::setPassword(const QString& password)
{
    m_score = password.isEmpty() ? -1 : RatePassword(password).score;
    const QString text = m_score < 0 ? QString() : StrengthWord(m_score);
    m_bar->setValue(m_score + 1);
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Highlight, scoreColour(m_score));
    m_bar->setPalette(palette);
    m_word->setText(text);
    m_bar->setAccessibleDescription(text);
    setAccessibleDescription(text);
}
