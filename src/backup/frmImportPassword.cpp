/*
 * Asks for the master password a backup was made with, through a small modal dialog.
 * frmImportPassword lays out an explanation, a masked password field, and OK and Cancel with OK as
 * default. askBackupPassword runs it over the active window and returns the typed text only when
 * the dialog was accepted and still exists afterwards; otherwise it returns nullopt.
 */
#include "backup/frmImportPassword.h"

#include "common/FormSupport.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

frmImportPassword::frmImportPassword(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportPassword"));
    setWindowTitle(QStringLiteral("Import"));
    setModal(true);

    auto* explanation = new QLabel(tr("This backup was made with another master password than the one you "
                                      "signed in with. Please enter the master password that was in use "
                                      "when the backup was made."),
        this);
    explanation->setObjectName(QStringLiteral("lblExplanation"));
    explanation->setAccessibleName(explanation->text());
    explanation->setWordWrap(true);

    auto* label = new QLabel(tr("Backup Master Password"), this);
    label->setObjectName(QStringLiteral("lblBackupPassword"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("BackupPasswordText"));
    m_password->setEchoMode(QLineEdit::Password);
    labelFor(label, m_password);

    m_ok = new QPushButton(tr("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setAccessibleName(tr("Ok"));
    // OK is the default, so Enter in the password field accepts; Cancel, not auto-default, does
    // not take over Enter when it has focus.
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_cancel = new QPushButton(tr("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setAccessibleName(tr("Cancel"));
    m_cancel->setAutoDefault(false);

    auto* row = new QGridLayout;
    row->addWidget(label, 0, 0);
    row->addWidget(m_password, 0, 1);
    row->setColumnMinimumWidth(1, TwipsToPixels(2800, this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(240, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(explanation);
    layout->addSpacing(TwipsToPixels(120, this));
    layout->addLayout(row);
    layout->addSpacing(TwipsToPixels(120, this));
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized; the explanation's maximum
    // width makes its text wrap instead of widening the dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    explanation->setMaximumWidth(TwipsToPixels(5400, this));

    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);
    m_password->setFocus();

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString frmImportPassword::password() const
{
    // Returns the text as typed, possibly empty; askBackupPassword reads it only after acceptance.
    return m_password->text();
}

std::optional<QString> ImportPasswordDialog::askBackupPassword()
{
    // The form may be dismissed from outside (a lock closes open dialogs) and is gone then.
    QPointer<frmImportPassword> form = new frmImportPassword(QApplication::activeWindow());
    const int result = form->exec();
    std::optional<QString> typed;
    // Checked before reading: a dialog deleted during exec leaves the pointer null.
    if (form && result == QDialog::Accepted)
        typed = form->password();
    // Deleting a null pointer does nothing, so this holds when the form is already gone.
    delete form.data();
    return typed;
}
