#pragma once

#include "common/Outcome.h"

#include <QLabel>
#include <QList>
#include <QWidget>

#include <memory>
#include <utility>

class QCheckBox;
class QCloseEvent;
class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class WorkerTask;
struct OpenVault;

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

// What a change of the vault's form, run off the GUI thread, gives the session: on success the vault
// (null: standard); after a failure half-way (filesChanged), followsFile when the user line's vault
// opened again with a typed password, which comes with it.
struct VaultChange
{
    Outcome outcome;
    std::shared_ptr<OpenVault> vault;
    bool followsFile = false;
    QString password;
};

// What the vault forms say about a forgotten master password.
QString NoRecoveryText();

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

// What sets one user form apart from the others.
struct UserFormLayout
{
    QString objectName;
    QString title;
    QList<LabelledBox> rows;
    // Caution lines above the boxes, one label each (object name, text); the boxes and buttons are
    // centred under them.
    QList<std::pair<QString, QString>> cautionAbove = {};
    // A caution under the buttons (object name, text), wrapped to the form's width.
    std::pair<QString, QString> cautionBelow = {};
    // Check boxes under the labelled boxes (object name, caption with its "&"), in tab order after them.
    QList<std::pair<QString, QString>> checkBoxes = {};
    // Paragraphs above the boxes (object name, text), wrapped to the form's width.
    QList<std::pair<QString, QString>> textAbove = {};
};

// The frame the user forms share: a window of its own, deleted when it closes; the labelled boxes
// in tab order, then "&Ok" (the default, pressed by Enter) and "&Cancel" (pressed by Escape, closes the
// form); the keyboard in the first box. closed() is emitted however the form closes.
class UserForm : public QWidget
{
    Q_OBJECT
public:
    UserForm(const UserFormLayout& layout, QWidget* parent);
    ~UserForm() override;

signals:
    void closed();

protected:
    // The box of that row of the layout.
    QLineEdit* box(int row) const { return m_boxes.at(row); }
    // The check box of that place in the layout's checkBoxes.
    QCheckBox* checkBox(int index) const { return m_checkBoxes.at(index); }
    // Empties the boxes that hide what is typed, so that no password stays in a closed form.
    void clearPasswords();
    // A click on cmdOk (or Enter).
    virtual void cmdOk_Click() = 0;
    // Runs the form's key derivation off the GUI thread; cmdOk_Click starts it and applies its result.
    WorkerTask& work() const { return *m_work; }
    // After an operation's message: a success closes the form, a refusal puts the focus where it says.
    void closeOrFocus(const Outcome& outcome);

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QLineEdit*> m_boxes;
    QList<QCheckBox*> m_checkBoxes;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    WorkerTask* m_work = nullptr;
};
