#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// A bar of five steps and a word ("Very weak" to "Very strong") for the password typed in a box,
// rated by RatePassword. Empty for an empty box. Put it under the box and connect the box's
// textChanged to setPassword, so it follows every keystroke.
class StrengthMeter : public QWidget
{
    Q_OBJECT
public:
    explicit StrengthMeter(QWidget* parent = nullptr);

    int score() const { return m_score; } // -1 while the box is empty
    QString word() const;

public slots:
    void setPassword(const QString& password);

private:
    QProgressBar* m_bar = nullptr;
    QLabel* m_word = nullptr;
    int m_score = -1;
};
