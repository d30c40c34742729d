#include "users/frmChangePassword.h"

#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/Session.h"
#include "common/StrengthMeter.h"
#include "users/UserFormSupport.h"
#include "users/UserOperations.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

struct frmChangePassword::Ui
{
    QLineEdit* UserIdText = nullptr;
    QLineEdit* OldPasswordText = nullptr;
    QLineEdit* NewPasswordText = nullptr;
    QLineEdit* ReenterNewPasswordText = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
};

frmChangePassword::frmChangePassword(Session& session, MessageService& messages, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("frmChangePassword"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Change Master Password"));

    QList<QLineEdit*> boxes;
    QGridLayout* grid = labelledBoxes(this,
        {{QStringLiteral("User Id"), QStringLiteral("UserIdText"), false},
            {QStringLiteral("Old Master Password"), QStringLiteral("OldPasswordText")},
            {QStringLiteral("New Master Password"), QStringLiteral("NewPasswordText")},
            {QStringLiteral("Re-enter New Master Password"), QStringLiteral("ReenterNewPasswordText")}},
        &boxes);
    ui->UserIdText = boxes[0];
    ui->OldPasswordText = boxes[1];
    ui->NewPasswordText = boxes[2];
    ui->ReenterNewPasswordText = boxes[3];
    ui->UserIdText->setText(m_session.SignedInUser.id);
    ui->UserIdText->setEnabled(false);
    QHBoxLayout* buttons = okCancelButtons(this, &ui->cmdOk, &ui->cmdCancel);

    auto* caution = new QLabel(
        QStringLiteral(
            "Caution : If you have taken Export/Backup in the past,  it is recommended to take new "
            "Export/Backup after changing Master Password.  As your UserId and Master Password has to "
            "match the Backup file."),
        this);
    caution->setObjectName(QStringLiteral("Label1"));
    caution->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(240, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(grid);
    layout->addSpacing(TwipsToPixels(120, this));
    layout->addLayout(buttons);
    layout->addSpacing(TwipsToPixels(120, this));
    layout->addWidget(caution);
    StrengthMeter::addUnder(ui->NewPasswordText);

    setTabOrder(ui->UserIdText, ui->OldPasswordText);
    setTabOrder(ui->OldPasswordText, ui->NewPasswordText);
    setTabOrder(ui->NewPasswordText, ui->ReenterNewPasswordText);
    setTabOrder(ui->ReenterNewPasswordText, ui->cmdOk);
    setTabOrder(ui->cmdOk, ui->cmdCancel);
    ui->OldPasswordText->setFocus();

    connect(ui->cmdOk, &QPushButton::clicked, this, &frmChangePassword::cmdOk_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QWidget::close);
}

frmChangePassword::~frmChangePassword() = default;

void frmChangePassword::keyPressEvent(QKeyEvent* event)
{
    if (!pressFormButton(event, ui->cmdOk, ui->cmdCancel))
        QWidget::keyPressEvent(event);
}

void frmChangePassword::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// SignedInUser keeps the password typed at sign-in; only the stored record changes.
void frmChangePassword::cmdOk_Click()
{
    const Outcome outcome = ChangePassword(m_session.store(), m_session.SignedInUser.id,
        ui->OldPasswordText->text(), ui->NewPasswordText->text(), ui->ReenterNewPasswordText->text());
    m_messages.show(outcome.message);
    if (outcome.succeeded())
        close();
    else
        focusControl(this, outcome.focus);
}
