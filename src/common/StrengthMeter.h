#pragma once

#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;

// A bar of five steps and a word ("Very weak" to "Very strong") for the password typed in a box,
// rated by RatePassword. Empty for an empty box. Put it under the box and connect the box's
// textChanged to setPassword, so it follows every keystroke.
class StrengthMeter : public QWidget
{
    Q_OBJECT
public:
    explicit StrengthMeter(QWidget* parent = nullptr);

    // Puts a meter under a password box laid out in a grid, in the box's own cell, following the box's
    // every change; the other controls of that row keep to the box's line. Null when the box is in
    // no grid.
    static StrengthMeter* addUnder(QLineEdit* box);

    int score() const { return m_score; } // -1 while the box is empty
    QString word() const;

public slots:
    void setPassword(const QString& password);

private:
    QProgressBar* m_bar = nullptr;
    QLabel* m_word = nullptr;
    int m_score = -1;
};
